// The progress an action reports while it runs: action_progress {done, total}.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../support/temp_tree.hpp"
#include "invoke_helpers.hpp"

namespace pairloom {
namespace {

// The events of a headless application with their payloads.
struct EventLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, std::string>> events;

  // A scan's thread may still be emitting when the test ends: the sink shares the log.
  static shell::HeadlessApplication::EventSink sink(const std::shared_ptr<EventLog>& log) {
    return [log](std::string_view event, std::string_view payload) {
      {
        std::lock_guard lock(log->mutex);
        log->events.emplace_back(event, payload);
      }
      log->changed.notify_all();
    };
  }
  bool wait_for(std::string_view event) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] {
      return std::any_of(events.begin(), events.end(),
                         [&](const auto& seen) { return seen.first == event; });
    });
  }
  // The payloads of one event, in order.
  std::vector<nlohmann::json> payloads(std::string_view event) {
    std::lock_guard lock(mutex);
    std::vector<nlohmann::json> found;
    for (const auto& [name, payload] : events) {
      if (name == event) found.push_back(nlohmann::json::parse(payload));
    }
    return found;
  }
};

// Every copy of the results of the application's first scan, generation 1.
const char* const kDeleteEveryCopy =
    R"({"selection":{"generation":1,"fileTypes":["all"]},"action":"delete","destDir":null,"fileTypes":["all"]})";

TEST(ActionProgress, ARemovalReportsHowManyOfItsFilesAreDoneEndingAtAllOfThem) {
  // Forty copies in twenty groups: more than one unit of work, so that the count grows.
  testing::TempTree tree;
  for (int group = 0; group < 20; ++group) {
    for (int copy = 0; copy < 3; ++copy) {
      tree.write("g" + std::to_string(group) + "/c" + std::to_string(copy) + ".txt",
                 "content of group " + std::to_string(group));
    }
  }
  auto log = std::make_shared<EventLog>();
  auto app = testing::make_test_app(EventLog::sink(log));
  const nlohmann::json scan = {{"path", tree.root()},
                               {"mode", "deep"},
                               {"exclusions", nlohmann::json::array()},
                               {"fileTypes", {"all"}}};
  ASSERT_TRUE(testing::invoke(app, "advanced_scan", scan));
  ASSERT_TRUE(log->wait_for("scan_complete"));

  const auto reply = testing::invoke_json(app, "handle_duplicates", kDeleteEveryCopy);
  ASSERT_TRUE(reply && reply->ok) << (reply ? reply->body : "unknown command");
  EXPECT_EQ(nlohmann::json::parse(reply->body).at("failedPaths").size(), 0u);

  const auto reports = log->payloads("action_progress");
  ASSERT_FALSE(reports.empty());
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].at("total"), 40) << reports[i].dump();
    if (i > 0) {
      EXPECT_GE(reports[i].at("done"), reports[i - 1].at("done")) << i;
    }
  }
  // The last, sent before the reply, has every file done.
  EXPECT_EQ(reports.back(), (nlohmann::json{{"done", 40}, {"total", 40}}));
}

TEST(ActionProgress, AnActionThatFindsNoResultsReportsNothing) {
  auto log = std::make_shared<EventLog>();
  auto app = testing::make_test_app(EventLog::sink(log));
  const auto reply = testing::invoke_json(app, "handle_duplicates", kDeleteEveryCopy);
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_TRUE(log->payloads("action_progress").empty());
}

}  // namespace
}  // namespace pairloom
