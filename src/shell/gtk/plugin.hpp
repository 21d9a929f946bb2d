// Plugins of the desktop shell: the effects behind the page router's "<plugin>.<operation>"
// operations, run once the router has checked the permission table and the arguments, with
// an optional script that the plugin adds to every page.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/invocation.hpp"

namespace pairloom::config {
struct AppContext;
}

namespace pairloom::shell::gtk {

class ShellWindow;

struct PluginCall {
  std::string_view operation;  // the part after "<plugin>."
  const nlohmann::json& args;  // an object
  ShellWindow& window;         // the window whose page called
  Application& app;
  const config::AppContext& context;
  Responder responder;
};

struct Plugin {
  std::string name;
  std::string page_script;
  // Runs on the main loop; answers through the responder. False: no such operation.
  std::function<bool(PluginCall&)> handle;
};

// The native dialogs: "dialog.open", the file or folder picker.
Plugin dialog_plugin();

// The opener: "opener.revealItemInDir" and "opener.openUrl", plus the link-click script.
Plugin opener_plugin();

}  // namespace pairloom::shell::gtk
