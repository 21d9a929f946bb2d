// The opener plugin: reveals a file in the file manager and opens web, mail and phone URLs
// with the system's default handler. Nothing here waits for the program it starts.
#include <gio/gio.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "config/app_context.hpp"
#include "platform/file_manager.hpp"
#include "platform/os_error.hpp"
#include "shell/gtk/operation_arguments.hpp"
#include "shell/gtk/page_messages.hpp"
#include "shell/gtk/plugin.hpp"
#include "shell/path_argument.hpp"

namespace pairloom::shell::gtk {
namespace {

void launch_uri(const std::string& uri) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

bool reveal_item(PluginCall& call) {
  const std::string* given = text_argument(call.args, "path");
  if (given == nullptr) {
    call.responder.reject("opener.revealItemInDir needs a path");
    return true;
  }
  if (path_holds_nul(*given)) {
    call.responder.reject(std::string(kPathHoldsNulText));
    return true;
  }
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(*given, error);
  if (error || !std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
    call.responder.reject(os_error_text(error ? error.value() : ENOENT));
    return true;
  }
  // Finding the file manager talks to the session bus: not on the window's thread.
  call.app.tasks().spawn([path, responder = std::move(call.responder)]() mutable {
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
  if (url == nullptr || !call.context.permissions.url_in_scope(*url)) {
    call.responder.reject("opener.openUrl not allowed: the URL is outside the opener's scope");
    return true;
  }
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
