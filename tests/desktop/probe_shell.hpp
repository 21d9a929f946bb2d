// What the desktop probes share: the shell as the program assembles it, plus a script of
// the probe's own in every page and a handler that sees each command first.
#pragma once

#include <iostream>
#include <string>
#include <utility>

#include "config/app_context.hpp"
#include "config/embedded_assets.hpp"
#include "lib/app_setup.hpp"
#include "lib/splash_handoff.hpp"
#include "shell/gtk/shell_builder.hpp"

namespace pairloom::desktop_test {

// Runs the windows until the program ends; the status of a program that could not start.
inline int run_probe_shell(std::string page_script, shell::InvokeHandler handler) {
  shell::gtk::ShellBuilder builder;
  register_managed_state(builder.state());
  builder.plugin(shell::gtk::dialog_plugin());
  builder.plugin(shell::gtk::opener_plugin());
  builder.plugin({"probe", std::move(page_script), [](shell::gtk::PluginCall&) { return false; }});
  builder.setup(setup_splash_handoff);
  builder.invoke_handler(std::move(handler));
  auto context = config::build_app_context(config::embedded_asset_table());
  if (!context) {
    std::cerr << context.error() << '\n';
    return 1;
  }
  const auto result = builder.run(std::move(*context));
  std::cerr << result.error() << '\n';
  return 1;
}

}  // namespace pairloom::desktop_test
