// ShellBuilder: assembles the desktop application (managed state, plugins, the setup hook
// and the invocation handler) and runs it on GTK and WebKitGTK. This header is free of GTK
// so that the program's start-up can use it.
#pragma once

#include <functional>
#include <memory>

#include "config/app_context.hpp"
#include "platform/result.hpp"
#include "shell/application.hpp"
#include "shell/gtk/plugin.hpp"
#include "shell/invocation.hpp"
#include "shell/page_router.hpp"

namespace pairloom::shell::gtk {

class DesktopApplication;

// Runs once on the main loop after the configured windows exist.
using SetupHook = std::function<Result<void>(Application&)>;

class ShellBuilder {
 public:
  ShellBuilder();
  ~ShellBuilder();
  ShellBuilder(const ShellBuilder&) = delete;
  ShellBuilder& operator=(const ShellBuilder&) = delete;

  // Managed state is registered on the application being built, so that it exists before
  // any window or command does.
  StateRegistry& state();

  ShellBuilder& plugin(Plugin plugin);
  ShellBuilder& setup(SetupHook hook);
  ShellBuilder& invoke_handler(InvokeHandler handler);

  // Builds the application from the context, creates the configured windows, calls the
  // setup hook and runs the window event loop on the calling thread. When the loop ends
  // the process ends with status 0; the call returns only with a failure (no display, a
  // failed setup hook).
  Result<void> run(config::AppContext context);

 private:
  std::shared_ptr<DesktopApplication> app_;
};

}  // namespace pairloom::shell::gtk
