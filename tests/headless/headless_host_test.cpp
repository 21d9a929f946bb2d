/*
 * Drives a headless host through its JSON line protocol and checks the answers. HostLines owns the
 * host and hands it a callback that parses each answer line into a list under a mutex. Its call
 * method sends one command line, calls finish(), then looks up the answer by its id. The tests
 * cover the app's name and version, a refused permission, and get_disks reading a mount table
 * named by an environment variable.
 */
#include "headless_host.hpp"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../support/hermetic_environment.hpp"
#include "config/app_config.hpp"

namespace pairloom {
namespace {

// The host's answers, by the id they carry.
class HostLines {
 public:
  HostLines()
      : host_([this](const std::string& line) {
          std::lock_guard lock(mutex_);
          lines_.push_back(nlohmann::json::parse(line));
        }) {}

  // Sends {"id", "cmd", "args"} as one line and returns the first collected answer whose id
  // matches, or a JSON null if none does; an answer without an id reads as -1, so it never matches
  // an id the tests use.
  nlohmann::json call(int id, const char* cmd, nlohmann::json args = nlohmann::json::object()) {
    host_.handle_line(nlohmann::json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump());
    host_.finish();
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
      if (line.value("id", -1) == id) return line;
    }
    return nullptr;
  }

 private:
  std::mutex mutex_;
  std::vector<nlohmann::json> lines_;
  // Declared last, so it is built after, and destroyed before, the mutex and list its callback
  // uses.
  HeadlessHost host_;
};

TEST(HeadlessHost, AnswersTheAppsNameAndVersionAsTheProgramDoes) {
  const auto identity = config::make_app_config()->identity;
  HostLines host;
  EXPECT_EQ(host.call(1, "app.name"),
            (nlohmann::json{{"id", 1}, {"ok", true}, {"value", identity.product_name}}));
  EXPECT_EQ(host.call(2, "app.version"),
            (nlohmann::json{{"id", 2}, {"ok", true}, {"value", identity.version}}));
}

TEST(HeadlessHost, RefusesWhatThePermissionTableDoesNotGrant) {
  HostLines host;
  EXPECT_EQ(host.call(1, "window.setSize")["error"],
            "window.setSize not allowed: no permission grants this operation");
}

// The mount table given to the host is what the program's own get_disks command lists.
TEST(HeadlessHost, GetDisksListsTheMountTableGiven) {
  testing::ScratchFolder scratch;
  const auto table = scratch.file("mountinfo", "71 69 0:70 / /run/fixture rw - tmpfs tmpfs rw\n");
  // Set before HostLines is built and removed once the answer is back, so only this host sees the
  // one-line tmpfs table.
  ASSERT_EQ(::setenv("PAIRLOOM_HEADLESS_MOUNT_TABLE", table.c_str(), 1), 0);
  HostLines host;
  const auto answer = host.call(1, "get_disks");
  ::unsetenv("PAIRLOOM_HEADLESS_MOUNT_TABLE");
  ASSERT_EQ(answer["ok"], true) << answer;
  // Not a block device's mount: "/" alone, which leads every list.
  ASSERT_EQ(answer["value"].size(), 1u) << answer;
  EXPECT_EQ(answer["value"][0]["id"], "/");
}

}  // namespace
}  // namespace pairloom
