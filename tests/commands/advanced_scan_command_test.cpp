/*
 * Drives the advanced_scan command through a headless test application. A refused argument must
 * leave the shared cancel flag and the scanner's results as they were. A good argument gets its
 * reply at once, and the scan then finishes in the background. The EventLog sink collects the
 * names of emitted events, so a test can block until scan_complete arrives and then read the new
 * results through get_scan_page.
 */
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../support/results_builder.hpp"
#include "../support/temp_tree.hpp"
#include "engine/scan_results.hpp"
#include "invoke_helpers.hpp"

namespace pairloom {
namespace {

using testing::invoke;
using testing::invoke_json;

// Collects the events of a headless application.
struct EventLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;

  // The scan thread may still be emitting when the test ends: the sink shares the log.
  static shell::HeadlessApplication::EventSink sink(const std::shared_ptr<EventLog>& log) {
    return [log](std::string_view event, std::string_view) {
      {
        std::lock_guard lock(log->mutex);
        log->events.emplace_back(event);
      }
      log->changed.notify_all();
    };
  }
  // Waits up to thirty seconds. False means scan_complete was never emitted, and the caller
  // asserts on that instead of hanging.
  bool wait_for_completion() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] {
      return std::find(events.begin(), events.end(), "scan_complete") != events.end();
    });
  }
};

TEST(AdvancedScanCommand, RefusesABadArgumentAndLeavesTheStoreAndTheFlagAlone) {
  const std::string prefix = "invalid args ";
  // Each reply is "invalid args " followed by the key in backticks, the command and the parser's
  // reason, for example a missing path or a mode given as the integer 1.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"mode":"deep","exclusions":[],"fileTypes":["all"]})",
       "`path` for command `advanced_scan`: command advanced_scan missing required key path"},
      {R"({"path":"/x","mode":1,"exclusions":[],"fileTypes":["all"]})",
       "`mode` for command `advanced_scan`: invalid type: integer 1, expected a string"},
      {R"({"path":"/x","mode":"deep","exclusions":"/y","fileTypes":["all"]})",
       "`exclusions` for command `advanced_scan`: invalid type: string \"/y\", expected a "
       "sequence of strings"},
      {R"({"path":"/x","mode":"deep","exclusions":[],"fileTypes":[1]})",
       "`fileTypes` for command `advanced_scan`: invalid type: integer 1, expected a string"},
  };
  for (const auto& [args, expected] : cases) {
    auto app = testing::make_test_app();
    auto cancel = app->state().get<engine::CancelFlag>();
    auto state = app->state().get<engine::ScannerState>();
    ASSERT_TRUE(cancel && state);
    // The flag is set before the call, so finding it still true afterwards shows that a refused
    // call leaves the flag as it was.
    cancel->value.store(true);
    auto reply = invoke_json(app, "advanced_scan", args);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->body, prefix + expected);
    EXPECT_TRUE(cancel->value.load());
    EXPECT_FALSE(state->results.has_value());
  }
}

TEST(AdvancedScanCommand, RepliesNullReplacesTheOldResultsAndCompletesTheScanLater) {
  pairloom::testing::TempTree tree;
  tree.write("a/one.txt", "same words");
  tree.write("b/two.txt", "same words");
  auto log = std::make_shared<EventLog>();
  auto app = testing::make_test_app(EventLog::sink(log));
  {
    auto state = app->state().get<engine::ScannerState>();
    ASSERT_TRUE(state);
    std::lock_guard lock(state->mutex);
    // These seeded results must be replaced by the new scan, not merged with it: the page read
    // afterwards holds only the new group.
    state->results = testing::results_from_records({{"old", 1, 1, "0.0 KB", {"x", "y"}, {}}});
  }

  nlohmann::json args = {{"path", tree.root()},
                         {"mode", "fast"},
                         {"exclusions", nlohmann::json::array()},
                         {"fileTypes", {"all"}}};
  auto reply = invoke(app, "advanced_scan", args);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
  // The command replies null at once, but the groups exist only after scan_complete, so the page
  // is read after that wait.
  EXPECT_EQ(reply->body, "null");
  ASSERT_TRUE(log->wait_for_completion());

  reply = invoke_json(app, "get_scan_page", R"({"page":1,"pageSize":50,"fileTypes":["all"]})");
  ASSERT_TRUE(reply && reply->ok);
  const auto groups = nlohmann::json::parse(reply->body);
  ASSERT_EQ(groups.size(), 1u);
  // Two copies of the ten-byte text "same words" make one group whose waste is one copy: 10 bytes.
  EXPECT_EQ(groups[0]["total_wasted_size"], 10);
  EXPECT_EQ(groups[0]["files"].size(), 2u);
}

}  // namespace
}  // namespace pairloom
