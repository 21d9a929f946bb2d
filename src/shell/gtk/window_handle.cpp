/*
 * Each request checks at once, on the caller's thread, that the application is alive and holds the
 * labelled window, then posts the member call to the main loop.
 */
#include "shell/gtk/window_handle.hpp"

#include "shell/gtk/desktop_application.hpp"
#include "shell/gtk/shell_window.hpp"
#include "shell/gtk/ui_thread.hpp"

namespace pairloom::shell::gtk {

WindowHandle::WindowHandle(std::string label, std::weak_ptr<DesktopApplication> app)
    : label_(std::move(label)), app_(std::move(app)) {}

Result<void> WindowHandle::show() {
  return request(&ShellWindow::show);
}

Result<void> WindowHandle::set_focus() {
  return request(&ShellWindow::focus);
}

Result<void> WindowHandle::close() {
  return request(&ShellWindow::close);
}

Result<void> WindowHandle::request(void (ShellWindow::*operation)()) {
  const auto app = app_.lock();
  if (!app || !app->window_exists(label_)) {
    return Failure{"window \"" + label_ + "\" does not exist"};
  }
  // Captures the weak pointer and the label, not the window: the window is found again when the
  // work runs, and one closed in between is skipped without error.
  post_to_ui([app = app_, label = label_, operation] {
    if (const auto live = app.lock()) {
      if (ShellWindow* window = live->find_window(label)) (window->*operation)();
    }
  });
  return {};
}

}  // namespace pairloom::shell::gtk
