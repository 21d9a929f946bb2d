#include "shell/headless_application.hpp"

namespace pairloom::shell {

HeadlessApplication::HeadlessApplication(std::size_t task_threads, EventSink sink)
    : Application(task_threads), sink_(std::move(sink)) {}

// Tasks may still emit: they must end while this object is whole.
HeadlessApplication::~HeadlessApplication() {
  tasks().join();
}

Result<void> HeadlessApplication::emit(std::string_view event, std::string_view payload_json) {
  if (sink_) sink_(event, payload_json);
  return {};
}

std::shared_ptr<Window> HeadlessApplication::get_window(std::string_view) {
  return nullptr;
}

}  // namespace pairloom::shell
