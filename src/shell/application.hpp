// Application: what commands and tasks see of the application shell: managed state by
// type, the task executor, events to the windows, and windows by label. A backend (the
// GTK shell, the headless host) implements the window side.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "shell/state_registry.hpp"
#include "shell/task_executor.hpp"

namespace pairloom::shell {

// A window addressed by its label; a handle stays valid to hold after the window is gone,
// and then its requests fail.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> set_focus() = 0;
  virtual Result<void> close() = 0;
};

class Application {
 public:
  explicit Application(std::size_t task_threads, int task_niceness = 0);
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  StateRegistry& state() { return state_; }
  TaskExecutor& tasks() { return tasks_; }

  // Sends an event with a JSON payload to every window that listens for it.
  virtual Result<void> emit(std::string_view event, std::string_view payload_json) = 0;

  // The window with this label, or null.
  virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;

 private:
  StateRegistry state_;
  TaskExecutor tasks_;
};

using AppHandle = std::shared_ptr<Application>;

}  // namespace pairloom::shell
