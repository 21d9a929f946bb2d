// The file manager on Linux: org.freedesktop.FileManager1.ShowItems on the session bus
// when a file manager offers it, else the parent folder opened with the default handler.
#include "platform/file_manager.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/linux/desktop_entry_names.hpp"
#include "platform/linux/gio_ptr.hpp"

namespace pairloom::platform {
namespace {

constexpr const char* kFileManager = "org.freedesktop.FileManager1";

// The session bus address, without GLib's fallback of launching a bus of its own.
std::string session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
      address != nullptr && address[0] != '\0') {
    return address;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && runtime[0] == '/') {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return "unix:path=" + socket;
  }
  return {};
}

GVariantPtr call_bus(GDBusConnection* bus, const char* method, GVariant* parameters,
                     const GVariantType* reply_type) {
  GErrorSlot error;
  return GVariantPtr(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      parameters, reply_type, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, error.out()));
}

bool file_manager_available(GDBusConnection* bus) {
  if (const auto owned = call_bus(bus, "NameHasOwner", g_variant_new("(s)", kFileManager),
                                  G_VARIANT_TYPE("(b)"))) {
    gboolean has_owner = FALSE;
    g_variant_get(owned.get(), "(b)", &has_owner);
    if (has_owner) return true;
  }
  // A file manager that the bus starts on demand.
  const auto names = call_bus(bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"));
  if (!names) return false;
  GVariantPtr list(g_variant_get_child_value(names.get(), 0));
  const gsize count = g_variant_n_children(list.get());
  for (gsize i = 0; i < count; ++i) {
    const char* name = nullptr;
    g_variant_get_child(list.get(), i, "&s", &name);
    if (g_strcmp0(name, kFileManager) == 0) return true;
  }
  return false;
}

bool show_on_bus(GFile* file) {
  const std::string address = session_bus_address();
  if (address.empty()) return false;
  GErrorSlot error;
  const GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error.out()));
  if (!bus || !file_manager_available(bus.get())) return false;

  const GCharPtr uri(g_file_get_uri(file));
  const char* uris[] = {uri.get(), nullptr};
  // No callback: the call expects no reply, so nothing waits for the file manager.
  g_dbus_connection_call(bus.get(), kFileManager, "/org/freedesktop/FileManager1", kFileManager,
                         "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  // The message must leave before the connection closes with its last reference.
  return g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr) != FALSE;
}

bool is_own_folder_entry(GAppInfo* handler) {
  return g_strcmp0(g_app_info_get_id(handler), kFolderMenuEntryId) == 0;
}

// The folder handler, passing over the program's own folder entry: where that entry is the
// default (no file manager claims folders), it would start the program on the folder
// instead of showing it.
GObjectPtr<GAppInfo> folder_handler() {
  GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_type("inode/directory", FALSE));
  if (handler && !is_own_folder_entry(handler.get())) return handler;
  handler.reset();
  GList* all = g_app_info_get_all_for_type("inode/directory");
  for (GList* item = all; item != nullptr && !handler; item = item->next) {
    auto* candidate = static_cast<GAppInfo*>(item->data);
    if (!is_own_folder_entry(candidate)) handler.reset(G_APP_INFO(g_object_ref(candidate)));
  }
  g_list_free_full(all, g_object_unref);
  return handler;
}

}  // namespace

Result<void> reveal_in_file_manager(const std::filesystem::path& path) {
  const GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  if (show_on_bus(file.get())) return {};

  GObjectPtr<GFile> parent(g_file_get_parent(file.get()));
  GFile* folder = parent ? parent.get() : file.get();
  const GObjectPtr<GAppInfo> handler = folder_handler();
  if (!handler) return Failure{"No application is registered as handling this file"};
  GList folders{folder, nullptr, nullptr};
  GErrorSlot error;
  // GLib starts the handler detached from this process and does not wait for it.
  if (!g_app_info_launch(handler.get(), &folders, nullptr, error.out())) {
    return Failure{error.message()};
  }
  return {};
}

}  // namespace pairloom::platform
