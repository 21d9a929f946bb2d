#include "shell/gtk/shell_builder.hpp"

#include <cstdio>
#include <cstdlib>

#include "shell/gtk/desktop_application.hpp"

namespace pairloom::shell::gtk {

ShellBuilder::ShellBuilder() : app_(std::make_shared<DesktopApplication>()) {}

ShellBuilder::~ShellBuilder() = default;

StateRegistry& ShellBuilder::state() {
  return app_->state();
}

ShellBuilder& ShellBuilder::plugin(Plugin plugin) {
  app_->add_plugin(std::move(plugin));
  return *this;
}

ShellBuilder& ShellBuilder::setup(SetupHook hook) {
  app_->set_setup_hook(std::move(hook));
  return *this;
}

ShellBuilder& ShellBuilder::invoke_handler(InvokeHandler handler) {
  app_->set_invoke_handler(std::move(handler));
  return *this;
}

Result<void> ShellBuilder::run(config::AppContext context) {
  if (auto result = app_->run(std::move(context)); !result) return result;
  // The loop has ended: the process ends with it, together with any scan or task that is
  // still running.
  std::fflush(nullptr);
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace pairloom::shell::gtk
