// HeadlessHost: the real dispatcher behind a window-less shell, speaking the page-host
// channel as JSON lines. Used by the end-to-end tests and scripts that drive the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "shell/headless_application.hpp"
#include "shell/invocation.hpp"

namespace pairloom {

class HeadlessHost {
 public:
  using LineWriter = std::function<void(const std::string& line)>;

  explicit HeadlessHost(LineWriter write_line);
  ~HeadlessHost();

  // One request line; answers (now or from a task) through the line writer.
  void handle_line(std::string_view line);

  // Waits until every task command in flight has answered.
  void finish();

  shell::Application& app() { return *app_; }

 private:
  void answer(const nlohmann::json& id, bool ok, std::string_view body);
  void emit_event(std::string_view event, std::string_view payload_json);
  shell::Responder responder_for(const std::optional<nlohmann::json>& id);
  void refuse(const std::optional<nlohmann::json>& id, std::string_view error);
  // True when the name is a shell operation; then it has been answered.
  bool handle_shell_operation(shell::Responder& responder, const std::string& cmd,
                              const nlohmann::json& args);

  LineWriter write_line_;
  std::mutex write_mutex_;
  std::mutex listeners_mutex_;
  std::map<std::string, std::set<std::uint64_t>, std::less<>> listeners_;
  std::uint64_t next_listener_ = 1;
  std::shared_ptr<shell::HeadlessApplication> app_;
  // A mount table of a test's own that get_disks lists instead of the process's.
  std::optional<std::filesystem::path> mount_table_;
};

}  // namespace pairloom
