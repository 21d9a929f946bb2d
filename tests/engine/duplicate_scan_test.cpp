/*
 * Tests the duplicate scan engine: the progress throttle, the sort of groups by wasted size, and
 * start_duplicate_scan run to its end on temporary trees. Most tests pass run_here as the thread
 * starter, so the scan has finished when start_duplicate_scan returns, and a SteppingClock, so the
 * time each reading gives is fixed. A ScanRecorder supplies the scan's context and keeps the
 * events, their payloads and the stored groups for the checks. Cancel and supersede tests either
 * hold the scan task back or act inside a chosen clock reading, so that a cancel or a second start
 * lands at a known point. The last test keeps the default thread and waits for scan_complete.
 */
#include "engine/duplicate_scan.hpp"
#include "engine/scan_queries.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../support/recording_scan.hpp"
#include "../support/temp_tree.hpp"
#include "platform/os_error.hpp"

namespace pairloom::engine {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::pattern_bytes;
using testing::ScanRecorder;
using testing::TempTree;
using ::testing::UnorderedElementsAre;

// Only whole milliseconds count: 250.9 ms is 250 and not yet due, while 251 ms is due. A reading
// 500 ms before the start is not due either.
TEST(ProgressThrottleTest, IsDueOnlyAfterMoreThan250WholeMilliseconds) {
  // Far enough past the clock's zero that start minus 500 ms is still a later point than zero.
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
    // Each case builds a fresh throttle from the same start, so the cases cannot affect each
    // other.
    EXPECT_EQ(ProgressThrottle(start).due(start + c.elapsed), c.due)
        << std::chrono::duration_cast<std::chrono::microseconds>(c.elapsed).count();
  }
  ProgressThrottle throttle(start);
  // restart moves the point the wait counts from. 400 ms is only 140 ms after it, but 520 ms is
  // 260 ms after it and so is due.
  throttle.restart(start + milliseconds(260));
  EXPECT_FALSE(throttle.due(start + milliseconds(400)));
  EXPECT_TRUE(throttle.due(start + milliseconds(520)));
}

TEST(SortGroupsByWasteTest, PutsTheLargestFirstAndKeepsTheMergeOrderOfEqualSizes) {
  constexpr std::uint64_t kMB = 1048576;
  // Listed in merge order. "first" and "second" tie at 5 MiB, so the expected order also checks
  // that the sort keeps equal sizes in the order they came.
  std::vector<StoredGroup> groups = {{"first", 5 * kMB, 5 * kMB, "5.0 MB", {0, 1}},
                                     {"small", kMB, kMB, "1024.0 KB", {2, 3}},
                                     {"second", 5 * kMB, 5 * kMB, "5.0 MB", {4, 5}}};
  sort_groups_by_waste(groups);
  std::vector<std::string> keys;
  for (const auto& group : groups) keys.push_back(group.hash_or_name);
  EXPECT_THAT(keys, ElementsAre("first", "second", "small"));
}

// Runs the scan thread's body on the calling thread, so the scan is over on return.
Result<void> run_here(Task task) {
  // The whole scan runs inside this call, and the empty Result tells start_duplicate_scan that its
  // thread started.
  task();
  return {};
}

// A clock that moves on by `step` on every reading and may act on a given reading.
struct SteppingClock {
  // With the default step of zero every reading gives the same time, so the throttle never becomes
  // due and no progress follows a batch.
  milliseconds step{0};
  // Shared so that every copy of the clock counts the same readings. options() and ScanOptions
  // each take the clock by value.
  std::shared_ptr<int> readings = std::make_shared<int>(0);
  // Called with the 1-based number of the reading before the time is returned. Tests use it to
  // cancel, or to start another scan, at that exact reading.
  std::function<void(int)> on_reading;

  steady_clock::time_point operator()() const {
    const int reading = ++*readings;
    if (on_reading) on_reading(reading);
    // Reading n gives n steps after zero: with a 300 ms step, the readings give 300, 600, 900 ms
    // and so on.
    return steady_clock::time_point{} + step * reading;
  }
};

ScanOptions options(SteppingClock clock = {}) {
  return ScanOptions{clock, run_here};
}

ScanArguments arguments(std::string path, std::string_view mode = "deep",
                        std::vector<std::string> types = {"all"},
                        std::vector<std::string> exclusions = {}) {
  // ScanArguments takes exclusions before types, which is the reverse of this helper's parameter
  // order.
  return ScanArguments{std::move(path), scan_mode_of(mode), std::move(exclusions),
                       std::move(types)};
}

// What the page reloads its results on: scan_progress that says groups changed, and
// scan_complete. The reports of counts alone come at the start and the end, and from a
// ticker in between whose timing no test fixes.
std::vector<std::string> result_events(const ScanRecorder& recorder) {
  const auto events = recorder.events();
  const auto payloads = recorder.payloads();
  std::vector<std::string> kept;
  // events and payloads are parallel lists, so index i pairs an event with its payload. Only
  // scan_progress payloads are parsed; every other event is kept as it is.
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i] == "scan_progress" &&
        !nlohmann::json::parse(payloads[i]).at("groupsChanged").get<bool>()) {
      continue;
    }
    kept.push_back(events[i]);
  }
  return kept;
}

std::vector<std::uint64_t> wasted_sizes(const std::vector<DuplicateGroup>& groups) {
  std::vector<std::uint64_t> sizes;
  // Keeps the group order, so one assertion checks both the sizes and the largest-first sort.
  for (const auto& group : groups) sizes.push_back(group.total_wasted_size);
  return sizes;
}

// Three sets of duplicates (wasting 5,000, 2,000 and 150 bytes), files that are alone in
// their size, files of 0 bytes, and links to duplicates.
struct ScanTree {
  TempTree tree;
  ScanTree() {
    // Two 5,000-byte copies make the group that wastes 5,000 bytes.
    tree.write("big/one.bin", pattern_bytes(5000, 1));
    tree.write("big/nested/two.bin", pattern_bytes(5000, 1));
    // Three equal 1,000-byte files waste two of their sizes, 2,000 bytes, even though one of them
    // sits in another folder.
    for (const char* name : {"mid/a.txt", "mid/b.txt", "other/c.txt"}) {
      tree.write(name, pattern_bytes(1000, 2));
    }
    tree.write("small/x.dat", pattern_bytes(150, 3));
    tree.write("small/y.dat", pattern_bytes(150, 3));
    // z.dat shares its 150-byte size with x and y but not their content, so it is compared but
    // stays out of the group.
    tree.write("small/z.dat", pattern_bytes(150, 4));
    tree.write("alone/unique", pattern_bytes(777, 5));
    // The three empty files match each other, yet no test expects a group for them.
    for (const char* name : {"empty/1", "empty/2", "empty/3"}) tree.write(name, "");
    // A link to a file and a link to a folder. The expected groups hold two files for "big", so
    // neither link adds a name.
    tree.link(tree.path("big/one.bin"), "links/one-link.bin");
    tree.link(tree.path("big"), "links/big-folder");
  }
  std::string root() const { return tree.root(); }
};

TEST(DuplicateScanTest, FindsTheDuplicatesAndSortsThemByWastedSizeLargestFirst) {
  for (const char* mode : {"deep", "fast"}) {
    ScanTree fixture;
    auto recorder = std::make_shared<ScanRecorder>();
    ASSERT_TRUE(
        start_duplicate_scan(recorder->context(), arguments(fixture.root(), mode), options()).ok());

    // With the step-zero clock no progress says that groups changed, so only scan_complete is
    // left.
    EXPECT_THAT(result_events(*recorder), ElementsAre("scan_complete")) << mode;
    // scan_complete carries the JSON null payload.
    EXPECT_EQ(recorder->payloads().back(), "null");
    const auto groups = recorder->groups();
    EXPECT_THAT(wasted_sizes(groups), ElementsAre(5000, 2000, 150)) << mode;
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].files.size(), 2u);
    EXPECT_EQ(groups[1].files.size(), 3u);
    EXPECT_THAT(groups[2].files, UnorderedElementsAre(fixture.tree.path("small/x.dat"),
                                                      fixture.tree.path("small/y.dat")));
    // 2,000 bytes is 1.95 KB, which is shown as "2.0 KB".
    EXPECT_EQ(groups[1].sizeStr, "2.0 KB");
  }
}

TEST(DuplicateScanTest, KeepsEachFilesIdentityBesideItsPathAndTheScansRootAndMode) {
  for (const char* mode : {"deep", "fast"}) {
    ScanTree fixture;
    auto recorder = std::make_shared<ScanRecorder>();
    // The root is given with a trailing slash. The listed paths are that text plus the relative
    // name, with no second slash.
    const std::string root = fixture.root() + "/";
    ASSERT_TRUE(start_duplicate_scan(recorder->context(), arguments(root, mode), options()).ok());

    const auto records = recorder->group_records();
    ASSERT_EQ(records.size(), 3u) << mode;
    EXPECT_THAT(records[2].group.files,
                UnorderedElementsAre(root + "small/x.dat", root + "small/y.dat"));
    // group_records pairs each group with one identity per file, in the same order as its paths.
    for (const auto& [group, identities] : records) {
      ASSERT_EQ(identities.size(), group.files.size()) << mode;
      for (std::size_t i = 0; i < group.files.size(); ++i) {
        struct stat info {};
        ASSERT_EQ(::lstat(group.files[i].c_str(), &info), 0);
        // The identity is device, inode, the group's file size and the modification time in
        // nanoseconds. It is taken with lstat, so a link's own entry is what counts.
        const FileIdentity listed{
            info.st_dev, info.st_ino, group.file_size,
            platform::nanoseconds_since_epoch(info.st_mtim.tv_sec, info.st_mtim.tv_nsec)};
        EXPECT_EQ(identities[i], listed) << group.files[i];
      }
    }
    // The stored results are read under the scanner's mutex.
    std::lock_guard lock(recorder->scanner().mutex);
    const auto& results = *recorder->scanner().results;
    EXPECT_EQ(results.root, root);
    EXPECT_EQ(results.fast_mode, std::string_view(mode) == "fast");
    // And the folder that held each file, as the walk listed it.
    for (const auto& group : results.groups) {
      // In the stored groups, files are handles into results.files. Each handle resolves to its
      // folder and its path.
      for (const auto file : group.files) {
        const auto folder = results.files->folder_of(file);
        struct stat info {};
        // stat of the folder must give the device and inode that the walk recorded for that
        // folder.
        ASSERT_EQ(::stat(results.files->folder_path(folder).c_str(), &info), 0);
        EXPECT_EQ(results.files->folder_identity(folder),
                  (platform::FolderIdentity{info.st_dev, info.st_ino}))
            << results.path(file);
      }
    }
  }
}

// Deleting one name of a file frees nothing, so further names of a file are no copies: a
// file with three names and one real copy wastes its size once, and the names of one file
// alone are no group. The store and the summary the page reads say the same.
// One inode is one file: its names are listed together, each further one right below the
// one before and marked so, and the sizes count files, not names. A file whose only
// "copies" are its own names is no group.
TEST(DuplicateScanTest, ListsTheNamesOfOneFileTogetherAndCountsThemAsOneFile) {
  for (const char* mode : {"deep", "fast"}) {
    TempTree tree;
    // kept will end up with three names; b/photo.jpg is the one real copy of it.
    const std::string kept = tree.write("a/photo.jpg", pattern_bytes(3000, 7));
    tree.write("b/photo.jpg", pattern_bytes(3000, 7));
    const std::string alone = tree.write("a/notes.txt", pattern_bytes(500, 8));
    for (const char* name : {"b/photo-1.jpg", "a/photo-2.jpg"}) {
      ASSERT_EQ(::link(kept.c_str(), tree.path(name).c_str()), 0);
    }
    // notes.txt gets two names but has no copy, so it must form no group.
    ASSERT_EQ(::link(alone.c_str(), tree.path("b/notes-link.txt").c_str()), 0);
    auto recorder = std::make_shared<ScanRecorder>();
    ASSERT_TRUE(
        start_duplicate_scan(recorder->context(), arguments(tree.root(), mode), options()).ok());

    const auto groups = recorder->groups();
    // A single group: the names of notes.txt alone do not make one.
    ASSERT_EQ(groups.size(), 1u) << mode;
    const auto& group = groups[0];
    ASSERT_EQ(group.files.size(), 4u) << mode;
    // 3,000 bytes and not 9,000: only the one real copy is wasted, however many names the kept
    // file has.
    EXPECT_EQ(group.total_wasted_size, 3000u) << mode;
    EXPECT_EQ(group.same_file_rows.size(), 2u) << mode;
    std::vector<ino_t> inodes;
    for (const auto& path : group.files) {
      struct stat info {};
      ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
      inodes.push_back(info.st_ino);
    }
    // A marked row must repeat the inode of the row above it. An unmarked row must bring an inode
    // that no earlier row had.
    for (std::size_t row = 1; row < inodes.size(); ++row) {
      const bool marked = std::find(group.same_file_rows.begin(), group.same_file_rows.end(),
                                    row) != group.same_file_rows.end();
      if (marked) {
        EXPECT_EQ(inodes[row], inodes[row - 1]) << mode << " row " << row;
      } else {
        EXPECT_EQ(std::count(inodes.begin(), inodes.begin() + static_cast<std::ptrdiff_t>(row),
                             inodes[row]),
                  0)
            << mode << " row " << row << " is a file listed before";
      }
    }
    const ScanSummary summary =
        get_scan_summary(recorder->scanner(), std::vector<std::string>{"all"});
    EXPECT_EQ(summary.totalWastedBytes, 3000u) << mode;
    EXPECT_EQ(summary.totalGroups, 1u) << mode;
    // Every name of the copy, and none of the file kept.
    const auto copies = get_all_duplicates(recorder->scanner(), std::vector<std::string>{"all"});
    // The file listed first is the one kept. If rows 0 and 1 share an inode, the kept file is the
    // one with three names and only the copy's single name remains. Otherwise the copy is kept,
    // and the three names remain.
    const std::size_t kept_names = inodes[1] == inodes[0] ? 3 : 1;
    EXPECT_EQ(copies.size(), 4 - kept_names) << mode;
    // The count agrees with the length of the list.
    EXPECT_EQ(count_duplicates(recorder->scanner(), std::vector<std::string>{"all"}),
              copies.size());
  }
}

// Folders nested below `root` until their path is longer than the system takes in one
// call, made and removed one name at a time.
class DeepFolder {
 public:
  // Each level is a 200-character name, made and opened relative to its parent's descriptor, so no
  // call ever gets the whole path. The loop stops once the path passes 4,200 characters; each
  // level adds 201.
  explicit DeepFolder(const std::string& root) : path_(root) {
    const std::string name(200, 'n');
    int parent = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) throw std::runtime_error("cannot open " + root);
    while (path_.size() <= 4200) {
      if (::mkdirat(parent, name.c_str(), 0755) != 0) throw std::runtime_error("mkdirat failed");
      // The parent is closed only after the child is open, so one descriptor is held at each step.
      const int child = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(parent);
      if (child < 0) throw std::runtime_error("openat failed");
      parent = child;
      path_ += "/" + name;
      ++levels_;
    }
    // The deepest folder stays open, for write and for the destructor.
    bottom_ = parent;
  }
  // Removes the files at the bottom, then climbs through ".." one level at a time and removes the
  // folder just left by its name. If a ".." cannot be opened, the levels above stay.
  ~DeepFolder() {
    // The whole path is too long for the system, so the tree goes from the bottom up.
    for (const std::string& file : files_) ::unlinkat(bottom_, file.c_str(), 0);
    int folder = bottom_;
    for (std::size_t level = 0; level < levels_; ++level) {
      const int parent = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(folder);
      if (parent < 0) return;
      ::unlinkat(parent, std::string(200, 'n').c_str(), AT_REMOVEDIR);
      folder = parent;
    }
    ::close(folder);
  }
  // Copying is deleted because the object owns the bottom descriptor, which a copy would close a
  // second time.
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

  const std::string& path() const { return path_; }

  // The file is made relative to the bottom descriptor. The full path returned is longer than one
  // call takes, but it is what the scan is expected to list.
  std::string write(const std::string& name, const std::string& content) {
    const int fd = ::openat(bottom_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + name);
    const bool written =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot write " + name);
    // Remembered so the destructor can unlink it before it removes the folders.
    files_.push_back(name);
    return path_ + "/" + name;
  }

 private:
  std::string path_;
  // The number of ".." steps the destructor must climb.
  std::size_t levels_ = 0;
  int bottom_ = -1;
  std::vector<std::string> files_;
};

TEST(DuplicateScanTest, GroupsCopiesBelowAPathLongerThanTheSystemTakesInOneCall) {
  for (const char* mode : {"deep", "fast"}) {
    TempTree tree;
    DeepFolder deep(tree.root());
    ASSERT_GT(deep.path().size(), 4096u);
    // Over one 1 MiB range, so that the deep mode opens each file more than once.
    const std::string content = pattern_bytes(1048576 + 5000, 60);
    const std::string a = deep.write("a.bin", content);
    const std::string b = deep.write("b.bin", content);
    // A third copy near the top, so one group spans a short path and two long ones.
    const std::string near_top = tree.write("top.bin", content);
    auto recorder = std::make_shared<ScanRecorder>();
    ASSERT_TRUE(
        start_duplicate_scan(recorder->context(), arguments(tree.root(), mode), options()).ok());
    const auto groups = recorder->groups();
    ASSERT_EQ(groups.size(), 1u) << mode;
    EXPECT_THAT(groups[0].files, UnorderedElementsAre(a, b, near_top)) << mode;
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
    auto recorder = std::make_shared<ScanRecorder>();
    ASSERT_TRUE(start_duplicate_scan(recorder->context(),
                                     arguments(c.root, "deep", c.types, c.exclusions), options())
                    .ok());
    EXPECT_THAT(result_events(*recorder), ElementsAre("scan_complete")) << c.name;
    EXPECT_TRUE(recorder->has_results()) << c.name;
    EXPECT_EQ(wasted_sizes(recorder->groups()), c.wasted) << c.name;
  }
}

TEST(DuplicateScanTest, ProgressFollowsABatchOnlyOnceMoreThan250MillisecondsHavePassed) {
  // The throttle starts at the hand-off reading. With a 100 ms step, the batch readings come 100,
  // 200 and 300 ms after it, so only the third is due: one progress. With 300 ms each batch is
  // due, which gives three. With 0 none is.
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
    auto recorder = std::make_shared<ScanRecorder>();
    SteppingClock clock;
    clock.step = c.step;
    ASSERT_TRUE(
        start_duplicate_scan(recorder->context(), arguments(fixture.root()), options(clock)).ok());
    EXPECT_EQ(result_events(*recorder), c.events) << c.step.count();
    // The step changes only the reports; the groups stay the same.
    EXPECT_EQ(recorder->groups().size(), 3u);
  }
}

// What scan_progress told, with how many groups the store held as it went.
struct Report {
  std::uint64_t found = 0;
  std::uint64_t compared = 0;
  std::uint64_t bytes = 0;
  std::string bytes_text;
  bool groups_changed = false;
  // How many groups the recorder saw in the store when the event arrived.
  std::size_t groups_held = 0;

  // Compares all six fields, so one expectation checks a whole report.
  bool operator==(const Report&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << r.found << " found, " << r.compared << " compared, " << r.bytes << " ("
               << r.bytes_text << ") read, changed " << r.groups_changed << ", held "
               << r.groups_held;
  }
};

// A recorder that also reads every scan_progress as it comes.
class ReportingRecorder : public ScanRecorder {
 public:
  // Wraps emit so that each scan_progress is parsed first and then passed on to the recorder's own
  // emit, with the event order kept.
  ScanContext context() {
    ScanContext context = ScanRecorder::context();
    context.emit = [this, recorded = std::move(context.emit)](std::string_view event,
                                                              std::string_view payload_json) {
      if (event == "scan_progress") {
        const auto payload = nlohmann::json::parse(payload_json);
        // emit can run on the scan's thread while the test reads reports.
        std::lock_guard lock(mutex_);
        reports_.push_back({payload.at("filesFound").get<std::uint64_t>(),
                            payload.at("filesCompared").get<std::uint64_t>(),
                            payload.at("bytesRead").get<std::uint64_t>(),
                            payload.at("bytesReadStr").get<std::string>(),
                            payload.at("groupsChanged").get<bool>(), groups().size()});
      }
      recorded(event, payload_json);
    };
    return context;
  }

  std::vector<Report> reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Report> reports_;
};

TEST(DuplicateScanTest, ReportsWhatItHasDoneFromItsStartToItsEnd) {
  for (const char* mode : {"deep", "fast"}) {
    ScanTree fixture;
    auto recorder = std::make_shared<ReportingRecorder>();
    ASSERT_TRUE(
        start_duplicate_scan(recorder->context(), arguments(fixture.root(), mode), options()).ok());

    const auto reports = recorder->reports();
    ASSERT_GE(reports.size(), 2u) << mode;
    // The first report goes before the walk begins, long before any group.
    EXPECT_EQ(reports.front(), (Report{0, 0, 0, "0.0 KB", false, 0})) << mode;
    for (std::size_t i = 1; i < reports.size(); ++i) {
      EXPECT_GE(reports[i].found, reports[i - 1].found) << mode << " " << i;
      EXPECT_GE(reports[i].compared, reports[i - 1].compared) << mode << " " << i;
      EXPECT_GE(reports[i].bytes, reports[i - 1].bytes) << mode << " " << i;
    }
    // The last, right before scan_complete: twelve regular files (links are none, files of
    // 0 bytes are), the eight that share their size with another, and all their bytes.
    EXPECT_EQ(reports.back(), (Report{12, 8, 13450, "13.1 KB", false, 3})) << mode;
    const auto events = recorder->events();
    ASSERT_GE(events.size(), 2u);
    // The closing count report comes directly before scan_complete.
    EXPECT_EQ(events[events.size() - 2], "scan_progress") << mode;
    EXPECT_EQ(events.back(), "scan_complete") << mode;
  }
}

TEST(DuplicateScanTest, ACancelDuringTheWalkEndsTheScanWithoutAnyEvent) {
  ScanTree fixture;
  auto recorder = std::make_shared<ScanRecorder>();
  Task scan;
  ScanOptions held = options();
  // Keeps the scan body instead of running it, so start_duplicate_scan returns first and the
  // cancel can land before the walk.
  held.start_thread = [&](Task task) {
    scan = std::move(task);
    return Result<void>{};
  };
  ASSERT_TRUE(start_duplicate_scan(recorder->context(), arguments(fixture.root()), held).ok());
  recorder->cancel().value.store(true);
  scan();

  EXPECT_THAT(recorder->events(), IsEmpty());
  // The start reset the store, so results exist but hold no groups. Nothing is emitted, not even
  // scan_complete.
  EXPECT_TRUE(recorder->has_results());
  EXPECT_THAT(recorder->groups(), IsEmpty());
}

TEST(DuplicateScanTest, ACancelWhileBatchesArriveKeepsWhatWasMergedAndCompletes) {
  ScanTree fixture;
  auto recorder = std::make_shared<ScanRecorder>();
  SteppingClock clock;
  // The second reading follows the first merged batch.
  clock.on_reading = [&](int reading) {
    if (reading == 2) recorder->cancel().value.store(true);
  };
  ASSERT_TRUE(
      start_duplicate_scan(recorder->context(), arguments(fixture.root()), options(clock)).ok());

  EXPECT_THAT(result_events(*recorder), ElementsAre("scan_complete"));
  // The group from the first batch was merged before the cancel, and it stays in the store.
  EXPECT_EQ(recorder->groups().size(), 1u);
}

TEST(DuplicateScanTest, AScanSupersededWhileBatchesArriveLeavesNoTrace) {
  ScanTree first;
  TempTree second;
  second.write("p", "same content");
  second.write("q", "same content");
  auto recorder = std::make_shared<ScanRecorder>();

  SteppingClock clock;
  clock.step = milliseconds(300);  // every batch of the first scan would report progress
  clock.on_reading = [&](int reading) {
    // At the first scan's hand-off, a second scan starts and runs to its end.
    if (reading == 1) {
      ASSERT_TRUE(
          start_duplicate_scan(recorder->context(), arguments(second.root()), options()).ok());
    }
  };
  ASSERT_TRUE(
      start_duplicate_scan(recorder->context(), arguments(first.root()), options(clock)).ok());

  // None of the first scan's progress is seen, and the only scan_complete is the second's.
  EXPECT_THAT(result_events(*recorder), ElementsAre("scan_complete"));
  EXPECT_EQ(recorder->events().back(), "scan_complete");
  const auto groups = recorder->groups();
  ASSERT_EQ(groups.size(), 1u);
  // The store holds only the second scan's pair.
  EXPECT_THAT(groups[0].files, UnorderedElementsAre(second.path("p"), second.path("q")));
}

TEST(DuplicateScanTest, AScanSupersededDuringItsWalkStopsSilently) {
  ScanTree first;
  TempTree second;
  second.write("p", "same content");
  second.write("q", "same content");
  auto recorder = std::make_shared<ScanRecorder>();
  Task first_scan;
  ScanOptions held = options();
  held.start_thread = [&](Task task) {
    first_scan = std::move(task);
    return Result<void>{};
  };
  ASSERT_TRUE(start_duplicate_scan(recorder->context(), arguments(first.root()), held).ok());
  // The second start clears the cancel request, which alone would not stop the first scan.
  ASSERT_TRUE(start_duplicate_scan(recorder->context(), arguments(second.root()), options()).ok());
  // Runs the first scan only after the second has completed; it must emit nothing and leave the
  // store alone.
  first_scan();

  EXPECT_THAT(result_events(*recorder), ElementsAre("scan_complete"));
  EXPECT_EQ(recorder->groups().size(), 1u);
}

TEST(DuplicateScanTest, AThreadThatCannotStartGivesTheSystemsTextAfterTheStoreWasReset) {
  auto recorder = std::make_shared<ScanRecorder>();
  {
    std::lock_guard lock(recorder->scanner().mutex);
    // The store starts with an old group and a pending cancel, to show what a failed start clears.
    recorder->scanner().results =
        testing::results_from_records({DuplicateGroup{"old", 1, 1, "0.0 KB", {"a", "b"}, {}}});
  }
  recorder->cancel().value.store(true);
  ScanOptions failing = options();
  // The thread cannot be started, failing with EAGAIN.
  failing.start_thread = [](Task) -> Result<void> { return os_failure(EAGAIN); };

  const Result<void> started = start_duplicate_scan(recorder->context(), arguments("/"), failing);
  ASSERT_FALSE(started.ok());
  // The error is the system's text followed by the error code.
  EXPECT_EQ(started.error(), "Resource temporarily unavailable (os error 11)");
  // The store was reset and the cancel cleared even though the thread never started, so both
  // happen before the thread is started.
  EXPECT_TRUE(recorder->has_results());
  EXPECT_THAT(recorder->groups(), IsEmpty());
  EXPECT_FALSE(recorder->cancel().value.load());
}

TEST(DuplicateScanTest, RunsOnADetachedThreadOfItsOwn) {
  ScanTree fixture;
  auto recorder = std::make_shared<ScanRecorder>();
  // Default options start a real thread, so the test blocks until scan_complete arrives, and the
  // assertion fails if wait_for returns false.
  ASSERT_TRUE(start_duplicate_scan(recorder->context(), arguments(fixture.root(), "fast")).ok());
  ASSERT_TRUE(recorder->wait_for("scan_complete"));
  EXPECT_THAT(wasted_sizes(recorder->groups()), ElementsAre(5000, 2000, 150));
}

}  // namespace
}  // namespace pairloom::engine
