// The opener plugin: reveals a file in the file manager and opens web, mail and phone URLs
// with the system's default handler, once the page router has checked what the page asked
// for. Nothing here waits for the program it starts.
#include <gio/gio.h>

#include <filesystem>
#include <string>

#include "platform/file_manager.hpp"
#include "shell/gtk/page_messages.hpp"
#include "shell/gtk/plugin.hpp"
#include "shell/operation_arguments.hpp"

namespace pairloom::shell::gtk {
namespace {

void launch_uri(const std::string& uri) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

// The page router has checked the arguments: the path names an item that exists, and the URL
// is within the opener's scope.
bool reveal_item(PluginCall& call) {
  const std::string* path = text_argument(call.args, "path");
  if (path == nullptr) return false;
  // Finding the file manager talks to the session bus: not on the window's thread.
  call.app.tasks().spawn(
      [path = std::filesystem::path(*path), responder = std::move(call.responder)]() mutable {
        if (auto shown = platform::reveal_in_file_manager(path)) {
          responder.resolve("null");
        } else {
          responder.reject(shown.error());
        }
      });
  return true;
}

bool open_url(PluginCall& call) {
  const std::string* url = text_argument(call.args, "url");
  if (url == nullptr) return false;
  launch_uri(*url);
  call.responder.resolve("null");
  return true;
}

}  // namespace

Plugin opener_plugin() {
  return Plugin{"opener", link_click_script(), [](PluginCall& call) {
                  if (call.operation == "revealItemInDir") return reveal_item(call);
                  if (call.operation == "openUrl") return open_url(call);
                  return false;
                }};
}

}  // namespace pairloom::shell::gtk
