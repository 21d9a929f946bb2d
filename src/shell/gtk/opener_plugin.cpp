// The opener plugin: reveals a file in the file manager and opens web, mail and phone URLs
// with the system's default handler. Nothing here waits for the program it starts.
#include <gio/gio.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "config/app_context.hpp"
#include "platform/os_error.hpp"
#include "shell/gtk/operation_arguments.hpp"
#include "shell/gtk/page_messages.hpp"
#include "shell/gtk/plugin.hpp"

namespace pairloom::shell::gtk {
namespace {

void launch_uri(const std::string& uri) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

// The file manager's D-Bus interface selects the item in its folder; without one, the
// folder itself is opened.
void on_show_items_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::string> parent_uri(static_cast<std::string*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return;
  }
  g_clear_error(&error);
  launch_uri(*parent_uri);
}

struct RevealRequest {
  std::string file_uri;
  std::string parent_uri;
};

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    launch_uri(request->parent_uri);
    return;
  }
  const char* uris[] = {request->file_uri.c_str(), nullptr};
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, on_show_items_done,
                         std::make_unique<std::string>(request->parent_uri).release());
  g_object_unref(bus);
}

std::string file_uri(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri != nullptr ? uri : "";
  g_free(uri);
  return text;
}

bool reveal_item(PluginCall& call) {
  const std::string* given = text_argument(call.args, "path");
  if (given == nullptr) {
    call.responder.reject("opener.revealItemInDir needs a path");
    return true;
  }
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(*given, error);
  if (error || !std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
    call.responder.reject(os_error_text(error ? error.value() : ENOENT));
    return true;
  }
  auto request =
      std::make_unique<RevealRequest>(RevealRequest{file_uri(path), file_uri(path.parent_path())});
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, request.release());
  call.responder.resolve("null");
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
