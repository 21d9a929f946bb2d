// HeadlessHost: the program's page router and dispatcher behind a window-less shell,
// speaking the page-host channel as JSON lines. Used by the end-to-end tests and scripts that
// drive the program.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/page_permissions.hpp"
#include "shell/headless_application.hpp"
#include "shell/page_router.hpp"

namespace pairloom {

class HeadlessHost {
 public:
  using LineWriter = std::function<void(const std::string& line)>;

  // Its page is that of the window "main", of the app's own origin.
  static constexpr const char* kWindowLabel = "main";

  explicit HeadlessHost(LineWriter write_line);
  ~HeadlessHost();

  // One request line; answers (now or from a task) through the line writer.
  void handle_line(std::string_view line);

  // Waits until every task command in flight has answered.
  void finish();

  shell::Application& app() { return *app_; }

 private:
  class Backend;

  std::shared_ptr<Backend> backend_;
  config::PagePermissions permissions_;
  std::shared_ptr<shell::HeadlessApplication> app_;
  std::unique_ptr<shell::PageRouter> router_;
};

}  // namespace pairloom
