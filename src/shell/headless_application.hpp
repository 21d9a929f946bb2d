// HeadlessApplication: an application without windows, for the headless host, the
// benchmark and tests. Events go to a callback; window requests find no window.
#pragma once

#include <functional>
#include <string_view>

#include "shell/application.hpp"

namespace pairloom::shell {

class HeadlessApplication final : public Application {
 public:
  using EventSink = std::function<void(std::string_view event, std::string_view payload_json)>;

  HeadlessApplication(std::size_t task_threads, EventSink sink);
  ~HeadlessApplication() override;

  Result<void> emit(std::string_view event, std::string_view payload_json) override;
  std::shared_ptr<Window> get_window(std::string_view label) override;

 private:
  EventSink sink_;
};

}  // namespace pairloom::shell
