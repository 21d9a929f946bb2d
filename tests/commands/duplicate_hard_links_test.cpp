// A file with several names (hard links) is one file: a removal takes every name the scan
// listed, so that it frees the file's space, and never a name of the file that stays.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "../support/recording_scan.hpp"
#include "duplicate_store.hpp"
#include "engine/duplicate_scan.hpp"
#include "engine/format_size.hpp"
#include "engine/scan_queries.hpp"
#include "removal/handle_duplicates.hpp"

namespace pairloom {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;
const std::vector<std::string> kAll{"all"};

engine::FileIdentity identity_of(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino, static_cast<std::uint64_t>(info.st_size),
          platform::nanoseconds_since_epoch(info.st_mtim.tv_sec, info.st_mtim.tv_nsec)};
}

std::uint64_t link_count(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_nlink : 0;
}

// `a/P.txt` with its second name `b/P2.txt`, and `a/F.txt`, a copy of it.
class HardLinkedCopies : public ::testing::Test {
 protected:
  HardLinkedCopies()
      : p_(scratch_.file("a/P.txt", std::string(1000, 'x')).string()),
        p2_((scratch_.folder("b") / "P2.txt").string()),
        f_(scratch_.file("a/F.txt", std::string(1000, 'x')).string()) {
    fs::create_hard_link(p_, p2_);
  }

  // The group as a scan lists it: each file's names together, the further ones marked.
  void store(const Paths& files, std::vector<std::uint32_t> same_file_rows) {
    std::vector<engine::FileIdentity> identities;
    for (const auto& path : files) identities.push_back(identity_of(path));
    testing::GroupRecord group{{"h", 1000, 1000, format_size(1000), files}, identities};
    group.group.same_file_rows = std::move(same_file_rows);
    state_.results = testing::store_as_walked({group}, scratch_.path().string());
  }

  HandledDuplicates handle(Paths paths, const std::string& action,
                           std::optional<std::string> destination = std::nullopt,
                           std::optional<EveryDuplicate> every = std::nullopt) {
    auto handled =
        handle_duplicates(state_, DuplicateRequest{std::move(paths), file_action_named(action),
                                                   std::move(destination), kAll, std::move(every)});
    EXPECT_TRUE(handled.ok()) << handled.error();
    return handled.ok() ? *handled : HandledDuplicates{};
  }

  testing::ScratchFolder scratch_;
  engine::ScannerState state_;
  const std::string p_, p2_, f_;
};

// The linked file as the copy, selected by all its names, by one of them, or as one of
// every duplicate: each way every name goes, and the kept file stays.
TEST_F(HardLinkedCopies, ARemovalOfTheLinkedCopyTakesEveryNameItHas) {
  const EveryDuplicate every{kAll, {}, std::nullopt};
  struct Case {
    const char* action;
    Paths paths;
    bool every;
  };
  for (const auto& [action, paths, as_every] : std::vector<Case>{{"delete", {p2_, p_}, false},
                                                                 {"delete", {p_}, false},
                                                                 {"trash", {p2_}, false},
                                                                 {"delete", {}, true},
                                                                 {"trash", {}, true}}) {
    SCOPED_TRACE(std::string(action) + (as_every ? " every duplicate" : " " + paths.front()));
    store({f_, p2_, p_}, {2});
    ASSERT_EQ(engine::summarize_results(state_.results, kAll).totalWastedBytes, 1000u);
    const auto reply =
        handle(paths, action, std::nullopt, as_every ? std::optional(every) : std::nullopt);
    EXPECT_EQ(reply.failures, std::vector<FailedFile>{});
    EXPECT_FALSE(fs::exists(p_));
    EXPECT_FALSE(fs::exists(p2_));
    EXPECT_EQ(link_count(f_), 1u);
    EXPECT_EQ(reply.summary.totalGroups, 0u);
    EXPECT_TRUE(state_.results->groups.empty());
    // The fixture again.
    scratch_.file("a/P.txt", std::string(1000, 'x'));
    fs::create_hard_link(p_, p2_);
  }
}

// The linked file first, kept: every duplicate is the copy alone, and the kept file's
// names are never touched, even when one of them is all the page names.
TEST_F(HardLinkedCopies, TheNamesOfTheFileThatStaysAreNeverTouched) {
  store({p_, p2_, f_}, {1});
  EXPECT_EQ(engine::count_duplicates(*state_.results, kAll), 1u);
  const auto reply = handle({}, "delete", std::nullopt, EveryDuplicate{kAll, {}, std::nullopt});
  EXPECT_EQ(reply.failures, std::vector<FailedFile>{});
  EXPECT_FALSE(fs::exists(f_));
  EXPECT_EQ(link_count(p_), 2u);
  EXPECT_TRUE(fs::exists(p2_));
  EXPECT_TRUE(state_.results->groups.empty());
}

// A file that keeps a name it was not listed under still frees nothing: its names go only
// where its first one went, and a failed removal keeps each of them listed.
TEST_F(HardLinkedCopies, ANameStaysWhereItsFileStayed) {
  store({f_, p2_, p_}, {2});
  // The copy that stays no longer holds the bytes: no name of the linked file goes.
  { std::ofstream(f_, std::ios::binary | std::ios::in) << "changed"; }
  const auto reply = handle({p2_, p_}, "delete");
  ASSERT_EQ(reply.failures.size(), 2u);
  EXPECT_EQ(reply.failures[1].reason, reply.failures[0].reason);
  EXPECT_EQ(link_count(p_), 2u);
  EXPECT_EQ(state_.results->groups.at(0).files.size(), 3u);
  EXPECT_EQ(state_.results->groups.at(0).total_wasted_size, 1000u);
}

// A move takes the listed name to the destination and removes the file's other names only
// once it is there; a move that fails leaves every name.
TEST_F(HardLinkedCopies, AMoveTakesOneNameAndRemovesTheOthersOnceItMoved) {
  store({f_, p2_, p_}, {2});
  const auto missing = (scratch_.path() / "nowhere").string();
  auto reply = handle({p2_, p_}, "move", missing);
  ASSERT_EQ(reply.failures.size(), 2u);
  EXPECT_EQ(link_count(p_), 2u);
  EXPECT_EQ(state_.results->groups.at(0).files.size(), 3u);

  const auto dest = scratch_.folder("dest").string();
  reply = handle({p2_, p_}, "move", dest);
  EXPECT_EQ(reply.failures, std::vector<FailedFile>{});
  EXPECT_FALSE(fs::exists(p_));
  EXPECT_FALSE(fs::exists(p2_));
  EXPECT_EQ(link_count(dest + "/P2.txt"), 1u) << "the file moved holds no other name";
  EXPECT_TRUE(state_.results->groups.empty());
}

// After a removal of every copy the group is gone for good: a new scan finds nothing, and
// the space the summary counted is the space freed.
TEST(HardLinkedScan, ARemovalOfEveryCopyLeavesNothingForTheNextScan) {
  for (const char* mode : {"deep", "fast"}) {
    SCOPED_TRACE(mode);
    testing::ScratchFolder scratch;
    const auto root = scratch.folder("tree").string();
    // One file with two names and a copy of it, twice: the file's names in the folder the
    // walk enters first, then in the other. Either way round, the two sets are listed in
    // opposite orders. A third set as the names lie in backup trees.
    const std::string kCopyIn[] = {"y", "x"};
    for (const std::string set : {"1", "2"}) {
      const std::string content(100 * std::stoi(set), set[0]);
      const std::string copy = kCopyIn[set == "2"];
      const std::string names = copy == "x" ? "y" : "x";
      scratch.folder("tree/" + set + "/x");
      scratch.folder("tree/" + set + "/y");
      const auto p = scratch.file("tree/" + set + "/" + names + "/P.txt", content).string();
      fs::create_hard_link(p, root + "/" + set + "/" + names + "/P2.txt");
      scratch.file("tree/" + set + "/" + copy + "/F.txt", content);
    }
    const auto p = scratch.file("tree/3/a/P.txt", std::string(300, '3')).string();
    scratch.file("tree/3/a/F.txt", std::string(300, '3'));
    fs::create_directories(root + "/3/b");
    fs::create_hard_link(p, root + "/3/b/P2.txt");
    const auto inodes_now = [&] {
      std::map<ino_t, std::uint64_t> sizes;
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        if (entry.is_regular_file() && ::lstat(entry.path().c_str(), &info) == 0) {
          sizes[info.st_ino] = static_cast<std::uint64_t>(info.st_size);
        }
      }
      return sizes;
    };
    const auto before = inodes_now();
    auto app = std::make_shared<testing::ScanRecorder>();
    const engine::ScanOptions here{[] { return std::chrono::steady_clock::now(); },
                                   [](Task task) -> Result<void> {
                                     task();
                                     return {};
                                   }};
    const auto scan = [&] {
      ASSERT_TRUE(engine::start_duplicate_scan(app->context(),
                                               {root, engine::scan_mode_of(mode), {}, kAll}, here)
                      .ok());
    };
    scan();
    const auto groups = app->groups();
    ASSERT_EQ(groups.size(), 3u);
    // The kept file's names, by the marks below the first row.
    Paths kept;
    std::set<bool> linked_kept;
    for (const auto& group : groups) {
      kept.push_back(group.files[0]);
      const bool linked_first = group.same_file_rows == std::vector<std::uint32_t>{1};
      if (linked_first) kept.push_back(group.files[1]);
      if (group.file_size < 300) linked_kept.insert(linked_first);
    }
    EXPECT_EQ(linked_kept.size(), 2u) << "the file with two names listed first and second";
    const auto counted = engine::get_scan_summary(app->scanner(), kAll).totalWastedBytes;
    EXPECT_EQ(counted, 600u);

    const auto reply = handle_duplicates(
        app->scanner(),
        DuplicateRequest{{},
                         FileAction::remove,
                         std::nullopt,
                         kAll,
                         EveryDuplicate{kAll, {}, std::nullopt, app->scanner().generation.load()}});
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->failures, std::vector<FailedFile>{});
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    const auto after = inodes_now();
    std::uint64_t freed = 0;
    for (const auto& [inode, size] : before) freed += after.contains(inode) ? 0 : size;
    EXPECT_EQ(freed, counted);

    scan();
    EXPECT_TRUE(app->groups().empty());
  }
}

}  // namespace
}  // namespace pairloom
