#include "engine/duplicate_scan.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/recording_application.hpp"
#include "../support/temp_tree.hpp"
#include "platform/os_error.hpp"

namespace pairloom::engine {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::pattern_bytes;
using testing::RecordingApplication;
using testing::TempTree;
using ::testing::UnorderedElementsAre;

TEST(ProgressThrottleTest, IsDueOnlyAfterMoreThan250WholeMilliseconds) {
  const steady_clock::time_point start{std::chrono::seconds(1000)};
  struct Case {
    steady_clock::duration elapsed;
    bool due;
  };
  for (const Case c :
       {Case{milliseconds(100), false}, Case{milliseconds(200), false},
        Case{milliseconds(250), false}, Case{std::chrono::microseconds(250900), false},
        Case{milliseconds(251), true}, Case{milliseconds(260), true},
        Case{-milliseconds(500), false}}) {
    EXPECT_EQ(ProgressThrottle(start).due(start + c.elapsed), c.due)
        << std::chrono::duration_cast<std::chrono::microseconds>(c.elapsed).count();
  }
  ProgressThrottle throttle(start);
  throttle.restart(start + milliseconds(260));
  EXPECT_FALSE(throttle.due(start + milliseconds(400)));
  EXPECT_TRUE(throttle.due(start + milliseconds(520)));
}

TEST(SortGroupsByWasteTest, PutsTheLargestFirstAndKeepsTheMergeOrderOfEqualSizes) {
  constexpr std::uint64_t kMB = 1048576;
  std::vector<DuplicateGroup> groups = {{"first", 5 * kMB, 5 * kMB, "5.0 MB", {"a", "b"}, {}},
                                        {"small", kMB, kMB, "1024.0 KB", {"c", "d"}, {}},
                                        {"second", 5 * kMB, 5 * kMB, "5.0 MB", {"e", "f"}, {}}};
  sort_groups_by_waste(groups);
  std::vector<std::string> keys;
  for (const auto& group : groups) keys.push_back(group.hash_or_name);
  EXPECT_THAT(keys, ElementsAre("first", "second", "small"));
}

// Runs the scan thread's body on the calling thread, so the scan is over on return.
Result<void> run_here(shell::Task task) {
  task();
  return {};
}

// A clock that moves on by `step` on every reading and may act on a given reading.
struct SteppingClock {
  milliseconds step{0};
  std::shared_ptr<int> readings = std::make_shared<int>(0);
  std::function<void(int)> on_reading;

  steady_clock::time_point operator()() const {
    const int reading = ++*readings;
    if (on_reading) on_reading(reading);
    return steady_clock::time_point{} + step * reading;
  }
};

ScanOptions options(SteppingClock clock = {}) {
  return ScanOptions{clock, run_here};
}

ScanArguments arguments(std::string path, std::string mode = "deep",
                        std::vector<std::string> types = {"all"},
                        std::vector<std::string> exclusions = {}) {
  return ScanArguments{std::move(path), std::move(mode), std::move(exclusions), std::move(types)};
}

std::vector<std::uint64_t> wasted_sizes(const std::vector<DuplicateGroup>& groups) {
  std::vector<std::uint64_t> sizes;
  for (const auto& group : groups) sizes.push_back(group.total_wasted_size);
  return sizes;
}

// Three sets of duplicates (wasting 5,000, 2,000 and 150 bytes), files that are alone in
// their size, files of 0 bytes, and links to duplicates.
struct ScanTree {
  TempTree tree;
  ScanTree() {
    tree.write("big/one.bin", pattern_bytes(5000, 1));
    tree.write("big/nested/two.bin", pattern_bytes(5000, 1));
    for (const char* name : {"mid/a.txt", "mid/b.txt", "other/c.txt"}) {
      tree.write(name, pattern_bytes(1000, 2));
    }
    tree.write("small/x.dat", pattern_bytes(150, 3));
    tree.write("small/y.dat", pattern_bytes(150, 3));
    tree.write("small/z.dat", pattern_bytes(150, 4));
    tree.write("alone/unique", pattern_bytes(777, 5));
    for (const char* name : {"empty/1", "empty/2", "empty/3"}) tree.write(name, "");
    tree.link(tree.path("big/one.bin"), "links/one-link.bin");
    tree.link(tree.path("big"), "links/big-folder");
  }
  std::string root() const { return tree.root(); }
};

TEST(DuplicateScanTest, FindsTheDuplicatesAndSortsThemByWastedSizeLargestFirst) {
  for (const char* mode : {"deep", "fast"}) {
    ScanTree fixture;
    auto app = std::make_shared<RecordingApplication>();
    ASSERT_TRUE(start_duplicate_scan(app, arguments(fixture.root(), mode), options()).ok());

    EXPECT_THAT(app->events(), ElementsAre("scan_complete")) << mode;
    EXPECT_THAT(app->payloads(), ElementsAre("null"));
    const auto groups = app->groups();
    EXPECT_THAT(wasted_sizes(groups), ElementsAre(5000, 2000, 150)) << mode;
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].files.size(), 2u);
    EXPECT_EQ(groups[1].files.size(), 3u);
    EXPECT_THAT(groups[2].files, UnorderedElementsAre(fixture.tree.path("small/x.dat"),
                                                      fixture.tree.path("small/y.dat")));
    EXPECT_EQ(groups[1].sizeStr, "2.0 KB");
  }
}

TEST(DuplicateScanTest, WhatTheWalkAndTheFiltersLetThrough) {
  ScanTree fixture;
  fixture.tree.write("photos/IMG_0001.JPG", pattern_bytes(400, 9));
  fixture.tree.write("photos/copy/IMG_0001.JPG", pattern_bytes(400, 9));
  struct Case {
    const char* name;
    std::string root;
    std::vector<std::string> types;
    std::vector<std::string> exclusions;
    std::vector<std::uint64_t> wasted;
  };
  const std::vector<Case> cases = {
      {"missing root", fixture.tree.path("missing"), {"all"}, {}, {}},
      {"no type", fixture.root(), {}, {}, {}},
      {"capitalised All", fixture.root(), {"All"}, {}, {}},
      {"Images", fixture.root(), {"Images"}, {}, {400}},
      {"images in lower case", fixture.root(), {"images"}, {}, {}},
      {"Images and Documents", fixture.root(), {"Documents", "Images"}, {}, {2000, 400}},
      {"excluded folders",
       fixture.root(),
       {"all"},
       {fixture.tree.path("BIG"), fixture.tree.path("photos")},
       {2000, 150}},
      {"excluded root", fixture.root(), {"all"}, {fixture.root()}, {}},
  };
  for (const Case& c : cases) {
    auto app = std::make_shared<RecordingApplication>();
    ASSERT_TRUE(
        start_duplicate_scan(app, arguments(c.root, "deep", c.types, c.exclusions), options())
            .ok());
    EXPECT_THAT(app->events(), ElementsAre("scan_complete")) << c.name;
    EXPECT_TRUE(app->has_results()) << c.name;
    EXPECT_EQ(wasted_sizes(app->groups()), c.wasted) << c.name;
  }
}

TEST(DuplicateScanTest, ProgressFollowsABatchOnlyOnceMoreThan250MillisecondsHavePassed) {
  struct Case {
    milliseconds step;
    std::vector<std::string> events;
  };
  // Three buckets give three batches. The clock is read at the hand-off and after each
  // merged batch, and once more after each progress event.
  for (const Case& c :
       {Case{milliseconds(0), {"scan_complete"}},
        Case{milliseconds(100), {"scan_progress", "scan_complete"}},
        Case{milliseconds(300),
             {"scan_progress", "scan_progress", "scan_progress", "scan_complete"}}}) {
    ScanTree fixture;
    auto app = std::make_shared<RecordingApplication>();
    SteppingClock clock;
    clock.step = c.step;
    ASSERT_TRUE(start_duplicate_scan(app, arguments(fixture.root()), options(clock)).ok());
    EXPECT_EQ(app->events(), c.events) << c.step.count();
    EXPECT_EQ(app->groups().size(), 3u);
  }
}

TEST(DuplicateScanTest, ACancelDuringTheWalkEndsTheScanWithoutAnyEvent) {
  ScanTree fixture;
  auto app = std::make_shared<RecordingApplication>();
  shell::Task scan;
  ScanOptions held = options();
  held.start_thread = [&](shell::Task task) {
    scan = std::move(task);
    return Result<void>{};
  };
  ASSERT_TRUE(start_duplicate_scan(app, arguments(fixture.root()), held).ok());
  app->cancel().value.store(true);
  scan();

  EXPECT_THAT(app->events(), IsEmpty());
  EXPECT_TRUE(app->has_results());
  EXPECT_THAT(app->groups(), IsEmpty());
}

TEST(DuplicateScanTest, ACancelWhileBatchesArriveKeepsWhatWasMergedAndCompletes) {
  ScanTree fixture;
  auto app = std::make_shared<RecordingApplication>();
  SteppingClock clock;
  // The second reading follows the first merged batch.
  clock.on_reading = [&](int reading) {
    if (reading == 2) app->cancel().value.store(true);
  };
  ASSERT_TRUE(start_duplicate_scan(app, arguments(fixture.root()), options(clock)).ok());

  EXPECT_THAT(app->events(), ElementsAre("scan_complete"));
  EXPECT_EQ(app->groups().size(), 1u);
}

TEST(DuplicateScanTest, AScanSupersededWhileBatchesArriveLeavesNoTrace) {
  ScanTree first;
  TempTree second;
  second.write("p", "same content");
  second.write("q", "same content");
  auto app = std::make_shared<RecordingApplication>();

  SteppingClock clock;
  clock.step = milliseconds(300);  // every batch of the first scan would report progress
  clock.on_reading = [&](int reading) {
    // At the first scan's hand-off, a second scan starts and runs to its end.
    if (reading == 1) {
      ASSERT_TRUE(start_duplicate_scan(app, arguments(second.root()), options()).ok());
    }
  };
  ASSERT_TRUE(start_duplicate_scan(app, arguments(first.root()), options(clock)).ok());

  EXPECT_THAT(app->events(), ElementsAre("scan_complete"));
  const auto groups = app->groups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_THAT(groups[0].files, UnorderedElementsAre(second.path("p"), second.path("q")));
}

TEST(DuplicateScanTest, AScanSupersededDuringItsWalkStopsSilently) {
  ScanTree first;
  TempTree second;
  second.write("p", "same content");
  second.write("q", "same content");
  auto app = std::make_shared<RecordingApplication>();
  shell::Task first_scan;
  ScanOptions held = options();
  held.start_thread = [&](shell::Task task) {
    first_scan = std::move(task);
    return Result<void>{};
  };
  ASSERT_TRUE(start_duplicate_scan(app, arguments(first.root()), held).ok());
  // The second start clears the cancel request, which alone would not stop the first scan.
  ASSERT_TRUE(start_duplicate_scan(app, arguments(second.root()), options()).ok());
  first_scan();

  EXPECT_THAT(app->events(), ElementsAre("scan_complete"));
  EXPECT_EQ(app->groups().size(), 1u);
}

TEST(DuplicateScanTest, AThreadThatCannotStartGivesTheSystemsTextAfterTheStoreWasReset) {
  auto app = std::make_shared<RecordingApplication>();
  {
    std::lock_guard lock(app->scanner().mutex);
    app->scanner().results.emplace();
    app->scanner().results->groups.push_back(DuplicateGroup{"old", 1, 1, "0.0 KB", {"a", "b"}, {}});
  }
  app->cancel().value.store(true);
  ScanOptions failing = options();
  failing.start_thread = [](shell::Task) -> Result<void> { return os_failure(EAGAIN); };

  const Result<void> started = start_duplicate_scan(app, arguments("/"), failing);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Resource temporarily unavailable (os error 11)");
  EXPECT_TRUE(app->has_results());
  EXPECT_THAT(app->groups(), IsEmpty());
  EXPECT_FALSE(app->cancel().value.load());
}

TEST(DuplicateScanTest, RunsOnADetachedThreadOfItsOwn) {
  ScanTree fixture;
  auto app = std::make_shared<RecordingApplication>();
  ASSERT_TRUE(start_duplicate_scan(app, arguments(fixture.root(), "fast")).ok());
  ASSERT_TRUE(app->wait_for("scan_complete"));
  EXPECT_THAT(wasted_sizes(app->groups()), ElementsAre(5000, 2000, 150));
}

}  // namespace
}  // namespace pairloom::engine
