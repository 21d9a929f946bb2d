/*
 * Checks reveal_in_file_manager against a bus the test starts itself. PrivateBus launches
 * dbus-daemon and stops it at the end. SessionBusAddress points DBUS_SESSION_BUS_ADDRESS at that
 * bus while in scope. FakeFileManager claims the org.freedesktop.FileManager1 name and records the
 * URIs of a ShowItems call, served from its own main context. With the name taken, the file must
 * arrive as a file URI; without it, the folder must show up in the hermetic environment's revealed
 * file instead.
 */
#include "platform/file_manager.hpp"

#include <signal.h>
#include <stdio.h>

#include <chrono>
#include <thread>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"

namespace pairloom::platform {
namespace {

using testing::HermeticEnvironment;
using testing::read_text_file;
using testing::ScratchFolder;
namespace fs = std::filesystem;

// A session bus of the test's own, ended with the test.
class PrivateBus {
 public:
  PrivateBus() {
    // dbus-daemon forks and prints its address, then its pid, one per line; if either is missing,
    // running() is false and the tests skip.
    FILE* out =
        ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (out == nullptr) return;
    char line[512];
    if (std::fgets(line, sizeof line, out) != nullptr) {
      address_ = line;
      if (!address_.empty() && address_.back() == '\n') address_.pop_back();
    }
    if (std::fgets(line, sizeof line, out) != nullptr) pid_ = std::atoi(line);
    ::pclose(out);
  }
  ~PrivateBus() {
    // SIGTERM goes out only when a pid was read.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool running() const { return pid_ > 0 && !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

// Stands in for a file manager on the bus and notes the items it is asked to show.
class FakeFileManager {
 public:
  explicit FakeFileManager(const std::string& address) {
    // context_ is the thread default while the connection is made and the object registered, so
    // calls to the object are dispatched on context_, which only wait_for_items runs.
    g_main_context_push_thread_default(context_);
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (connection_ != nullptr) {
      // Describes one method, ShowItems, taking a string array and a string.
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
          "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
          "<arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
          "</interface></node>",
          nullptr);
      static const GDBusInterfaceVTable vtable{&FakeFileManager::on_call, nullptr, nullptr, {}};
      // The registration lasts until the connection is released in the destructor.
      g_dbus_connection_register_object(connection_, "/org/freedesktop/FileManager1",
                                        node->interfaces[0], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
    }
    g_main_context_pop_thread_default(context_);
  }
  ~FakeFileManager() {
    if (connection_ != nullptr) g_object_unref(connection_);
    g_main_context_unref(context_);
  }
  FakeFileManager(const FakeFileManager&) = delete;
  FakeFileManager& operator=(const FakeFileManager&) = delete;

  bool take_name() {
    if (connection_ == nullptr) return false;
    // Asks the bus for the file manager's name with no flags; true means only that the bus
    // answered.
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 0u),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
  }

  // Waits up to five seconds for a call; its items, or nothing.
  std::vector<std::string> wait_for_items() {
    // At most 500 rounds of 10 ms; each round handles every pending event without blocking.
    for (int i = 0; i < 500 && !called_; ++i) {
      while (g_main_context_iteration(context_, FALSE)) {
      }
      if (!called_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return items_;
  }

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* manager = static_cast<FakeFileManager*>(self);
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    // &s borrows the startup string; each URI is copied into items_ before the iterator is freed.
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    const gchar* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) manager->items_.emplace_back(uri);
    g_variant_iter_free(uris);
    manager->called_ = true;
    // Returns an empty reply, so the caller's call completes.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  GMainContext* context_ = g_main_context_new();
  GDBusConnection* connection_ = nullptr;
  std::vector<std::string> items_;
  bool called_ = false;
};

class SessionBusAddress {
 public:
  explicit SessionBusAddress(const std::string& address)
      : saved_(std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
  // Puts the saved address back when the test ends.
  ~SessionBusAddress() { ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

std::string wait_for_revealed_folder() {
  const fs::path revealed = HermeticEnvironment::get().revealed_file();
  std::string noted;
  // Up to 100 tries 50 ms apart, about five seconds, until the file has text; an empty string
  // means it never did.
  for (int i = 0; i < 100 && noted.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    noted = read_text_file(revealed);
  }
  return noted;
}

TEST(FileManager, AsksTheFileManagerOnTheSessionBusToShowTheFile) {
  PrivateBus bus;
  if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
  ScratchFolder scratch;
  const fs::path file = scratch.file("shown/it is.txt", "x");
  const SessionBusAddress address(bus.address());
  // Removed first, so a file left by an earlier test cannot count.
  fs::remove(HermeticEnvironment::get().revealed_file());

  FakeFileManager manager(bus.address());
  ASSERT_TRUE(manager.take_name());
  ASSERT_TRUE(reveal_in_file_manager(file).ok());
  // The space in the file name arrives as %20.
  EXPECT_EQ(manager.wait_for_items(),
            std::vector<std::string>{"file://" + scratch.path().string() + "/shown/it%20is.txt"});
  // The folder fallback was not used.
  EXPECT_FALSE(fs::exists(HermeticEnvironment::get().revealed_file()));
}

TEST(FileManager, OpensTheFolderWhenTheBusHasNoFileManager) {
  PrivateBus bus;
  if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
  ScratchFolder scratch;
  const fs::path file = scratch.file("shown/file.txt", "x");
  const SessionBusAddress address(bus.address());
  fs::remove(HermeticEnvironment::get().revealed_file());

  ASSERT_TRUE(reveal_in_file_manager(file).ok());
  // With nothing owning the file manager name, the file's folder is written, ending in a newline.
  EXPECT_EQ(wait_for_revealed_folder(), (scratch.path() / "shown").string() + "\n");
}

}  // namespace
}  // namespace pairloom::platform
