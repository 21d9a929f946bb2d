// WindowHandle: the shell::Window that commands and tasks hold. Its requests travel to the
// main loop in the order sent; they fail at once when the window is already gone.
#pragma once

#include <memory>
#include <string>

#include "shell/application.hpp"

namespace pairloom::shell::gtk {

class DesktopApplication;
class ShellWindow;

class WindowHandle final : public Window {
 public:
  WindowHandle(std::string label, std::weak_ptr<DesktopApplication> app);

  const std::string& label() const override { return label_; }
  Result<void> show() override;
  Result<void> set_focus() override;
  Result<void> close() override;

 private:
  Result<void> request(void (ShellWindow::*operation)());

  std::string label_;
  std::weak_ptr<DesktopApplication> app_;
};

}  // namespace pairloom::shell::gtk
