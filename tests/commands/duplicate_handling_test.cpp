#include "removal/handle_duplicates.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <unordered_set>

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "../support/record_printers.hpp"
#include "../support/results_builder.hpp"
#include "../support/tmpfs_mount.hpp"
#include "commands/reply_encoding.hpp"
#include "duplicate_store.hpp"
#include "engine/format_size.hpp"
#include "engine/scan_queries.hpp"
#include "platform/file_below.hpp"

namespace pairloom {

void PrintTo(const FailedFile& failed, std::ostream* out) {
  *out << failed.path << " (" << failed.reason << ")";
}

void PrintTo(const HandledDuplicates& handled, std::ostream* out) {
  *out << handled.summary.totalWastedBytes << " " << handled.summary.totalWastedStr << " "
       << handled.summary.totalGroups << " failed:";
  for (const auto& path : handled.failedPaths) *out << " " << path;
  *out << " failures:";
  for (const auto& [path, reason] : handled.failures) *out << " " << path << " (" << reason << ")";
}

namespace {

using engine::DuplicateGroup;
using engine::ScanSummary;
using testing::GroupRecord;
using testing::HermeticEnvironment;
using testing::read_text_file;
using testing::ScratchFolder;
namespace fs = std::filesystem;

using Failures = std::vector<FailedFile>;

FailedFile failed(std::string path, std::string_view why) {
  return FailedFile{std::move(path), std::string(why)};
}

// Built member by member: GCC 12 at -O3 takes the nested braces' temporary string for
// uninitialised.
HandledDuplicates replied(std::uint64_t wasted_bytes, std::string wasted_text, std::uint64_t groups,
                          Failures failures) {
  HandledDuplicates reply;
  reply.summary.totalWastedBytes = wasted_bytes;
  reply.summary.totalWastedStr = std::move(wasted_text);
  reply.summary.totalGroups = groups;
  for (const auto& failure : failures) reply.failedPaths.push_back(failure.path);
  reply.failures = std::move(failures);
  return reply;
}

const std::vector<std::string> kAll{"all"};
using Paths = std::vector<std::string>;

// Which file a path names now, as a scan records it; none for a path with no file.
engine::FileIdentity identity_of(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino, static_cast<std::uint64_t>(info.st_size),
          platform::nanoseconds_since_epoch(info.st_mtim.tv_sec, info.st_mtim.tv_nsec)};
}

// Files of the fixture carry a write time long past, so that any write since the scan
// shows, however soon it follows.
void set_old_write_time(const std::string& path) {
  const struct timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Rewrites the file in place, as an editor saving over it or cp onto it would.
void rewrite_in_place(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::in) << content;
}

// Puts a new file in the path's place; written aside first, so that it cannot take over
// the old file's inode number.
void replace_file(const std::string& path, const std::string& content) {
  testing::write_text_file(path + ".new", content);
  fs::rename(path + ".new", path);
}

// A store as a scan of the scratch folder leaves it: groups of real files, each with the
// identity its file has when the group is made.
class DuplicateHandling : public ::testing::Test {
 protected:
  std::string file(const std::string& relative, std::size_t size = 1000) {
    const auto path = scratch_.file(relative, std::string(size, relative.back())).string();
    set_old_write_time(path);
    return path;
  }

  GroupRecord group(const std::string& key, Paths files, std::uint64_t size = 1000) {
    const std::uint64_t wasted = size * (files.size() - 1);
    std::vector<engine::FileIdentity> identities;
    for (const auto& path : files) identities.push_back(identity_of(path));
    return GroupRecord{{key, size, wasted, format_size(wasted), std::move(files)},
                       std::move(identities)};
  }

  void store(std::vector<GroupRecord> groups, bool fast_mode = false) {
    state_.results =
        testing::store_as_walked(std::move(groups), scratch_.path().string(), fast_mode);
  }

  std::vector<DuplicateGroup> groups() const { return testing::records_of(*state_.results); }
  Paths files_of(std::size_t group) const { return groups().at(group).files; }

  HandledDuplicates handle(Paths paths, std::string action,
                           std::optional<std::string> destination = std::nullopt,
                           std::vector<std::string> file_types = kAll,
                           std::optional<EveryDuplicate> every = std::nullopt) {
    auto handled = handle_duplicates(
        state_, DuplicateRequest{std::move(paths), file_action_named(action),
                                 std::move(destination), std::move(file_types), std::move(every)});
    EXPECT_TRUE(handled.ok()) << handled.error();
    return handled.ok() ? *handled : HandledDuplicates{};
  }

  ScratchFolder scratch_;
  engine::ScannerState state_;
};

TEST_F(DuplicateHandling, DeletesTheSelectedCopiesAndRecomputesTheGroups) {
  const auto a = file("a/one.txt"), b = file("b/one.txt"), c = file("c/one.txt");
  const auto d = file("a/two.png"), e = file("b/two.png");
  store({group("h1", {a, b, c}), group("h2", {d, e})});
  const auto b_identity = identity_of(b);

  EXPECT_EQ(handle({a, d}, "delete"), replied(1000, "1.0 KB", 1, {}));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(d));
  EXPECT_TRUE(fs::exists(e));
  ASSERT_EQ(groups().size(), 1u);
  EXPECT_EQ(groups()[0], group("h1", {b, c}).group) << "the second file becomes the first";
  EXPECT_EQ(testing::group_records_of(*state_.results)[0].identities.front(), b_identity)
      << "identities stay beside their paths";
}

TEST_F(DuplicateHandling, TrashesIntoTheUsersTrash) {
  const auto a = file("a/trash-handled.txt"), b = file("b/trash-handled-too.txt");
  store({group("h", {a, b})});
  EXPECT_EQ(handle({b}, "trash"), replied(0, "0.0 KB", 0, {}));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::exists(HermeticEnvironment::get().trash_files() / "trash-handled-too.txt"));
  EXPECT_TRUE(fs::exists(a));
  EXPECT_TRUE(groups().empty());
}

TEST_F(DuplicateHandling, MovesIntoTheFolderWithoutReplacingAndKeepsTheGroupOrder) {
  const auto a = file("a/same.txt"), b = file("b/same.txt"), c = file("c/same.txt");
  const auto d = file("a/x.png"), e = file("b/x.png");
  const auto f = file("a/y.png"), g = file("b/y.png");
  store({group("big", {a, b, c}), group("mid", {d, e}), group("small", {f, g})});
  const fs::path destination = scratch_.folder("dest");

  EXPECT_EQ(handle({b, c, d}, "move", destination.string()).summary,
            (ScanSummary{1000, "1.0 KB", 1}));
  EXPECT_TRUE(fs::exists(destination / "same.txt"));
  EXPECT_TRUE(fs::exists(destination / "same (2).txt"));
  EXPECT_TRUE(fs::exists(destination / "x.png"));
  ASSERT_EQ(groups().size(), 1u);
  EXPECT_EQ(groups()[0].hash_or_name, "small");
}

// A path leaves its group only when its file is gone; every other outcome keeps it there
// and names it in the reply, with why.
TEST_F(DuplicateHandling, KeepsPathsWhoseOperationDidNotHappen) {
  const auto a = file("a/k.txt"), b = file("b/k.txt"), c = file("c/k.txt");
  const struct {
    const char* action;
    std::optional<std::string> destination;
    std::string_view reason;
  } cases[] = {
      {"Delete", std::nullopt, reason_text(Reason::kUnknownAction)},
      {"erase", std::nullopt, reason_text(Reason::kUnknownAction)},
      {"move", std::nullopt, reason_text(Reason::kNoDestination)},
      {"move", (scratch_.path() / "no-such-folder").string(), "No such file or directory"},
      {"move", (scratch_.path() / "a" / "k.txt").string(), "Not a directory"},
      // The system would end the text at the NUL and take the folder before it.
      {"move", scratch_.folder("dest").string() + std::string(1, '\0') + "x", "Invalid argument"},
  };
  for (const auto& attempt : cases) {
    store({group("h", {a, b, c})});
    EXPECT_EQ(handle({b, c}, attempt.action, attempt.destination),
              replied(2000, "2.0 KB", 1, {failed(b, attempt.reason), failed(c, attempt.reason)}))
        << attempt.action << " " << attempt.destination.value_or("");
    EXPECT_EQ(files_of(0), (Paths{a, b, c}));
    EXPECT_TRUE(fs::exists(b) && fs::exists(c));
  }
  EXPECT_TRUE(fs::is_empty(scratch_.path() / "dest"));
}

// Moving into the folder that holds the file would leave it where it is: it stays listed.
TEST_F(DuplicateHandling, MoveIntoTheFileOwnFolderKeepsItListed) {
  const auto a = file("a/o.txt"), b = file("b/o.txt"), c = file("c/o.txt");
  store({group("h", {a, b, c})});
  EXPECT_EQ(handle({b, c}, "move", (scratch_.path() / "b").string()),
            replied(1000, "1.0 KB", 1, {failed(b, "The file is already in that folder")}));
  EXPECT_EQ(files_of(0), (Paths{a, b}));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_TRUE(fs::exists(scratch_.path() / "b" / "o (2).txt"));
}

TEST_F(DuplicateHandling, KeepsAPathWhoseTrashFails) {
  const auto a = file("a/t.txt"), b = file("b/t.txt");
  store({group("h", {a, b})});
  const fs::path trash = HermeticEnvironment::get().data_home() / "Trash";
  const fs::path aside = HermeticEnvironment::get().data_home() / "Trash.aside";
  if (fs::exists(trash)) fs::rename(trash, aside);
  testing::write_text_file(trash, "not a folder");
  const auto handled = handle({b}, "trash");
  fs::remove(trash);
  if (fs::exists(aside)) fs::rename(aside, trash);

  EXPECT_EQ(handled,
            replied(1000, "1.0 KB", 1, {failed(b, "No trash can take the file: Not a directory")}));
  EXPECT_TRUE(fs::exists(b));
}

// A path whose file was removed from the folder the scan walked was already removed as far
// as a delete or a trash is concerned; a move of it moved nothing. A path that names nothing
// because its folder was renamed, or another folder took its name, names a file that is
// still there elsewhere: never handled.
TEST_F(DuplicateHandling, APathThatNamesNothingCountsAsHandledOnlyForRemovalsFromTheWalkedFolder) {
  for (const char* action : {"delete", "trash", "move"}) {
    const auto a = file("a/g.txt"), b = file("b/g.txt"), c = file("c/g.txt");
    const auto d = file("gone/g.txt"), e = file("new/g.txt");
    store({group("h", {a, b, c, d, e})});
    fs::remove(c);
    fs::rename(scratch_.path() / "gone", scratch_.path() / "renamed");
    fs::rename(scratch_.path() / "new", scratch_.path() / "old");
    fs::create_directory(scratch_.path() / "new");
    const auto handled = handle({c, d, e}, action, scratch_.folder("dest").string());
    if (std::string_view(action) == "move") {
      EXPECT_EQ(handled, replied(4000, "3.9 KB", 1,
                                 {failed(c, reason_text(Reason::kGone)),
                                  failed(d, reason_text(Reason::kGone)),
                                  failed(e, reason_text(Reason::kGone))}));
      EXPECT_EQ(files_of(0), (Paths{a, b, c, d, e}));
      EXPECT_TRUE(fs::is_empty(scratch_.path() / "dest"));
    } else {
      EXPECT_EQ(handled, replied(3000, "2.9 KB", 1,
                                 {failed(d, reason_text(Reason::kFolderChanged)),
                                  failed(e, reason_text(Reason::kFolderChanged))}))
          << action;
      EXPECT_EQ(files_of(0), (Paths{a, b, d, e})) << action;
    }
    EXPECT_TRUE(fs::exists(scratch_.path() / "renamed" / "g.txt")) << action;
    EXPECT_TRUE(fs::exists(scratch_.path() / "old" / "g.txt")) << action;
    for (const char* folder : {"renamed", "old", "new"}) fs::remove_all(scratch_.path() / folder);
  }
}

// A disk unmounted after the scan leaves its empty mount folder: the scan's root (or a
// folder below it) names nothing, and the files are still on the disk.
TEST_F(DuplicateHandling, ADiskUnmountedSinceTheScanKeepsItsFilesListed) {
  std::optional<testing::TmpfsMount> disk(scratch_.path() / "disk");
  if (!disk->mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  const std::string root = disk->path().string();
  const auto write = [&](const std::string& relative) {
    const auto path = root + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    testing::write_text_file(path, std::string(1000, 'u'));
    return path;
  };
  const auto a = write("a.txt"), b = write("b.txt"), c = write("sub/c.txt");
  state_.results = testing::store_as_walked({group("h", {a, b, c})}, root);
  disk.reset();
  ASSERT_TRUE(fs::is_empty(root));
  for (const char* action : {"delete", "trash"}) {
    EXPECT_EQ(handle({b, c}, action), replied(2000, "2.0 KB", 1,
                                              {failed(b, reason_text(Reason::kFolderChanged)),
                                               failed(c, reason_text(Reason::kFolderChanged))}))
        << action;
  }
}

// U+FFFD in a path stands either for bytes that were not UTF-8, which no text can spell, or
// for itself in a name that holds it: the first is never acted on, the second is a file
// like any other.
TEST_F(DuplicateHandling, KeepsAPathWhoseTextCannotNameItsFileAndHandlesARealReplacementCharacter) {
  for (const char* action : {"delete", "trash", "move"}) {
    const auto a = file("a/u.txt");
    const fs::path bad = scratch_.file("b/bad\xFF.txt", std::string(1000, 't'));
    const std::string bad_text = (scratch_.path() / "b" / "bad\xEF\xBF\xBD.txt").string();
    const auto real = file("c/\xEF\xBF\xBD.txt"), in_real = file("\xEF\xBF\xBD/r.txt");
    const auto dest = scratch_.folder("dest").string();
    auto bad_group = group("h", {a, bad_text});
    bad_group.identities[1] = identity_of(bad.string());
    store({bad_group, group("k", {a, real, in_real})});
    EXPECT_EQ(handle({bad_text, real, in_real}, action, dest).failures,
              Failures{failed(bad_text, reason_text(Reason::kNameNotText))})
        << action;
    EXPECT_TRUE(fs::exists(bad)) << action;
    EXPECT_FALSE(fs::exists(real)) << action;
    EXPECT_FALSE(fs::exists(in_real)) << action;
    for (const char* folder : {"a", "b", "c", "\xEF\xBF\xBD", "dest"}) {
      fs::remove_all(scratch_.path() / folder);
    }
  }
}

// Two names of one file (hard links, or a file bind-mounted onto another name) are one
// file: neither is a copy that stays for the other, so neither is removed.
TEST_F(DuplicateHandling, NeverTakesAnotherNameOfTheSameFileForTheCopyThatStays) {
  for (const char* action : {"delete", "trash"}) {
    const auto a = file("a/only.dat");
    const auto b = (scratch_.path() / "b" / "link.dat").string();
    fs::create_directories(scratch_.path() / "b");
    fs::create_hard_link(a, b);
    store({group("h", {b, a})});
    for (const auto& selected : {a, b}) {
      EXPECT_EQ(handle({selected}, action).failures,
                Failures{failed(selected, reason_text(Reason::kSameFile))})
          << action;
    }
    EXPECT_EQ(files_of(0), (Paths{b, a}));
    fs::remove_all(scratch_.path() / "a");
    fs::remove_all(scratch_.path() / "b");
  }
  // A move keeps the bytes: after a fast scan the other name shows the file a true copy.
  const auto a = file("a/large.dat", 70'000);
  const auto b = (scratch_.folder("b") / "large.dat").string();
  fs::create_hard_link(a, b);
  store({group("h", {b, a}, 70'000)}, /*fast_mode=*/true);
  EXPECT_EQ(handle({a}, "move", scratch_.folder("dest").string()).failures, Failures{});
  EXPECT_TRUE(fs::exists(scratch_.path() / "dest" / "large.dat"));
}

TEST_F(DuplicateHandling, NeverTakesAFileBindMountedOntoAnotherNameForTheCopyThatStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to bind-mount a file (CI runs as root)";
  const auto a = file("a/only.dat");
  const auto view = file("b/view.dat", 10);
  const std::string content = read_text_file(a);
  ASSERT_EQ(::mount(a.c_str(), view.c_str(), nullptr, MS_BIND, nullptr), 0);
  // The one name and the other, as a walk that does not know the mount would list them.
  store({group("h", {view, a})});
  for (const char* action : {"delete", "trash"}) {
    for (const auto& selected : {a, view}) {
      EXPECT_EQ(handle({selected}, action).failures,
                Failures{failed(selected, reason_text(Reason::kSameFile))})
          << action;
    }
  }
  ASSERT_EQ(::umount2(view.c_str(), MNT_DETACH), 0);
  EXPECT_EQ(read_text_file(a), content);
}

TEST_F(DuplicateHandling, LeavesPathsOfHiddenGroupsAndUnknownPathsAloneAndNamesThem) {
  const auto a = file("a/doc.txt"), b = file("b/doc.txt");
  const auto p = file("a/pic.png"), q = file("b/pic.png");
  store({group("doc", {a, b}), group("pic", {p, q})});

  EXPECT_EQ(handle({b, q, "/nowhere/else.txt"}, "delete", std::nullopt, {"Images"}),
            replied(0, "0.0 KB", 0,
                    {failed(b, reason_text(Reason::kHidden)),
                     failed("/nowhere/else.txt", reason_text(Reason::kNotListed))}))
      << "only passing groups count";
  EXPECT_TRUE(fs::exists(b));
  EXPECT_FALSE(fs::exists(q));
  ASSERT_EQ(groups().size(), 1u);
  EXPECT_EQ(files_of(0), (Paths{a, b}));
}

// The page names every duplicate of a filter in a compact form: it acts exactly as the list
// of paths it stands for, in that list's order.
TEST_F(DuplicateHandling, EveryDuplicateActsAsThePathsItStandsFor) {
  const char* const names[] = {"a1/n.txt", "a2/n.txt", "a3/n.txt", "b1/p.jpg",
                               "b2/p.jpg", "c1/q.md",  "c2/q.md"};
  struct Case {
    std::vector<std::string> every_types;
    std::vector<int> except, plus;
    std::optional<std::vector<engine::GroupKey>> only;
    std::vector<std::string> file_types;
    std::vector<int> gone;
    std::vector<std::pair<int, std::string_view>> failures;
  };
  const Case cases[] = {
      {kAll, {}, {}, std::nullopt, kAll, {1, 2, 4}, {{6, reason_text(Reason::kChanged)}}},
      {{"Images"}, {}, {}, std::nullopt, kAll, {4}, {}},
      // A path given in `plus` that is one of every duplicate already counts once.
      {kAll, {2}, {0, 4}, std::nullopt, kAll, {0, 1, 4}, {{6, reason_text(Reason::kChanged)}}},
      {kAll, {}, {}, std::vector<engine::GroupKey>{{"h2", 1000}}, kAll, {4}, {}},
      {kAll,
       {},
       {},
       std::nullopt,
       {"Images"},
       {4},
       {{1, reason_text(Reason::kHidden)},
        {2, reason_text(Reason::kHidden)},
        {6, reason_text(Reason::kHidden)}}},
      {kAll, {1, 2, 4, 6}, {}, std::nullopt, kAll, {}, {}},
  };
  for (const bool compact : {true, false}) {
    for (std::size_t c = 0; c < std::size(cases); ++c) {
      const Case& test = cases[c];
      Paths paths;
      for (const char* name : names) paths.push_back(file(name));
      store({group("h1", {paths[0], paths[1], paths[2]}), group("h2", {paths[3], paths[4]}),
             group("h3", {paths[5], paths[6]})});
      rewrite_in_place(paths[6], "d");
      Paths except, plus;
      for (const int i : test.except) except.push_back(paths[i]);
      for (const int i : test.plus) plus.push_back(paths[i]);
      std::sort(except.begin(), except.end());
      EveryDuplicate every{test.every_types, except, test.only};
      HandledDuplicates handled;
      if (compact) {
        handled = handle(plus, "delete", std::nullopt, test.file_types, every);
      } else {
        std::optional<std::span<const engine::GroupKey>> only;
        if (test.only) only = *test.only;
        Paths listed = engine::duplicates_except(state_, test.every_types, except, only);
        listed.insert(listed.end(), plus.begin(), plus.end());
        handled = handle(listed, "delete", std::nullopt, test.file_types);
      }
      Failures expected;
      for (const auto& [i, why] : test.failures) expected.push_back(failed(paths[i], why));
      EXPECT_EQ(handled.failures, expected) << "case " << c << (compact ? ", compact" : "");
      for (std::size_t i = 0; i < paths.size(); ++i) {
        const bool gone = std::find(test.gone.begin(), test.gone.end(), i) != test.gone.end();
        EXPECT_EQ(fs::exists(paths[i]), !gone) << "case " << c << ": " << paths[i];
        for (const auto& listed : groups()) {
          const bool in =
              std::find(listed.files.begin(), listed.files.end(), paths[i]) != listed.files.end();
          EXPECT_FALSE(in && gone) << "case " << c << ": " << paths[i] << " still listed";
        }
      }
    }
  }
}

// A compact selection stands for files only in the results it was made for: sent after
// another scan, it would name that scan's files.
TEST_F(DuplicateHandling, EveryDuplicateActsOnlyOnTheResultsItWasMadeFor) {
  const auto a1 = file("a/1/s.txt"), a2 = file("a/2/s.txt");
  store({group("h", {a1, a2})});
  state_.generation = 1;
  const EveryDuplicate made_for_a{kAll, {}, std::nullopt, 1};
  const auto b1 = file("b/1/s.txt"), b2 = file("b/2/s.txt");
  store({group("h", {b1, b2})});
  state_.generation = 2;

  const auto refused = handle_duplicates(
      state_, DuplicateRequest{{}, FileAction::remove, std::nullopt, kAll, made_for_a});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The selection was made for other scan results; scan again");
  for (const auto& path : {a1, a2, b1, b2}) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(files_of(0), (Paths{b1, b2}));

  EveryDuplicate made_for_b = made_for_a;
  made_for_b.generation = 2;
  EXPECT_EQ(handle({}, "delete", std::nullopt, kAll, made_for_b), replied(0, "0.0 KB", 0, {}));
  EXPECT_FALSE(fs::exists(b2));
  EXPECT_TRUE(fs::exists(a1) && fs::exists(a2) && fs::exists(b1));
}

TEST_F(DuplicateHandling, AnEmptySelectionOrATwiceGivenPathChangesOnlyWhatItShould) {
  const auto a = file("a/e.txt"), b = file("b/e.txt"), c = file("c/e.txt");
  store({group("h", {a, b, c})});
  EXPECT_EQ(handle({}, "delete"), replied(2000, "2.0 KB", 1, {}));
  EXPECT_EQ(handle({c, c}, "delete"), replied(1000, "1.0 KB", 1, {}));
  EXPECT_EQ(files_of(0), (Paths{a, b}));
  EXPECT_EQ(handle({b, b}, "Delete").failures,
            (Failures{failed(b, reason_text(Reason::kUnknownAction))}))
      << "named once";
}

TEST_F(DuplicateHandling, FailsWithoutResultsAndTouchesNoFile) {
  const auto a = file("a/n.txt");
  const auto handled = handle_duplicates(
      state_, DuplicateRequest{{a}, FileAction::remove, std::nullopt, kAll, std::nullopt});
  ASSERT_FALSE(handled.ok());
  EXPECT_EQ(handled.error(), "No active scan state");
  EXPECT_TRUE(fs::exists(a));
}

// Without the scan's root, without a file's identity, or for a path outside the root,
// nothing can be checked, so nothing is touched.
TEST_F(DuplicateHandling, ActsOnlyWhereTheStoreSaysWhichFileWasScanned) {
  const auto a = file("a/i.txt"), b = file("b/i.txt");
  auto without_identities = group("h", {a, b});
  without_identities.identities.clear();
  store({without_identities});
  EXPECT_EQ(handle({b}, "delete").failures,
            (Failures{failed(b, reason_text(Reason::kNotRecorded))}));

  store({group("h", {a, b})});
  state_.results->root.clear();
  EXPECT_EQ(handle({b}, "delete").failures,
            (Failures{failed(b, reason_text(Reason::kNotRecorded))}));

  store({group("h", {a, b})});
  state_.results->root = (scratch_.path() / "a").string();
  EXPECT_EQ(handle({b}, "delete").failures,
            (Failures{failed(b, reason_text(Reason::kOutsideRoot))}));
  EXPECT_TRUE(fs::exists(b));
}

// After the scan, d2 is swapped for a link to a folder that was never scanned: no action
// may reach VICTIM/b.txt through it.
TEST_F(DuplicateHandling, NeverFollowsAFolderSwappedForALinkAfterTheScan) {
  for (const char* action : {"delete", "trash", "move"}) {
    const auto a = file("tree/d1/b.txt"), b = file("tree/d2/b.txt");
    store({group("h", {a, b})});
    state_.results->root = (scratch_.path() / "tree").string();
    fs::rename(scratch_.path() / "tree" / "d2", scratch_.path() / "tree" / "d2.orig");
    const fs::path victim = scratch_.file("VICTIM/b.txt", std::string(1000, 'v'));
    fs::create_directory_symlink(scratch_.path() / "VICTIM", scratch_.path() / "tree" / "d2");
    const fs::path destination = scratch_.folder("dest");

    EXPECT_EQ(handle({b}, action, destination.string()).failures,
              (Failures{failed(b, reason_text(Reason::kChanged))}))
        << action;
    EXPECT_EQ(read_text_file(victim), std::string(1000, 'v')) << action;
    EXPECT_TRUE(fs::exists(scratch_.path() / "tree" / "d2.orig" / "b.txt")) << action;
    EXPECT_TRUE(fs::is_empty(destination)) << action;
    EXPECT_EQ(files_of(0), (Paths{a, b}));
    fs::remove_all(scratch_.path() / "tree");
    fs::remove_all(scratch_.path() / "VICTIM");
  }
}

TEST_F(DuplicateHandling, NeverTakesWhatWasPutInTheFilesPlace) {
  const auto a = file("a/r.txt"), b = file("b/r.txt");
  const fs::path destination = scratch_.folder("dest");
  const std::function<void()> replacements[] = {
      [&] {
        fs::remove(b);
        scratch_.file("b/r.txt/inside.txt", "a folder now");
      },
      [&] { replace_file(b, std::string(1000, 't')); },  // another file, same size
      [&] {
        fs::remove(b);
        fs::create_symlink(a, b);
      },
  };
  for (const char* action : {"trash", "move", "delete"}) {
    for (const auto& replace : replacements) {
      file("b/r.txt");
      store({group("h", {a, b})});
      replace();
      EXPECT_EQ(handle({b}, action, destination.string()).failures,
                (Failures{failed(b, reason_text(Reason::kChanged))}))
          << action;
      EXPECT_TRUE(fs::exists(fs::symlink_status(b))) << action;
      EXPECT_TRUE(fs::is_empty(destination)) << action;
      fs::remove_all(b);
    }
  }
  EXPECT_TRUE(fs::exists(a));
}

// Whatever changed since the scan, a removal never takes a content's last copy: the copy
// that stays must still be the one the scan compared, and a permanent delete compares the
// bytes in full first. Both modes, small files and files past a fast scan's compared part.
TEST_F(DuplicateHandling, NeverRemovesACopyUnlessAnUnchangedCopyOfItStays) {
  struct Change {
    const char* name;
    std::function<void(const std::string& kept, const std::string& selected)> apply;
    std::string_view delete_reason;
    std::string_view trash_reason;  // empty: trashed, as nothing was lost
  };
  const auto other = [](std::size_t size) { return std::string(size, '#'); };
  const Change changes[] = {
      {"selected rewritten in place",
       [&](const std::string&, const std::string& b) {
         rewrite_in_place(b, other(fs::file_size(b)));
       },
       reason_text(Reason::kChanged), reason_text(Reason::kChanged)},
      {"kept copy rewritten in place",
       [&](const std::string& a, const std::string&) {
         rewrite_in_place(a, other(fs::file_size(a)));
       },
       reason_text(Reason::kNoCopyLeft), reason_text(Reason::kNoCopyLeft)},
      {"kept copy deleted", [](const std::string& a, const std::string&) { fs::remove(a); },
       reason_text(Reason::kNoCopyLeft), reason_text(Reason::kNoCopyLeft)},
      {"kept copy replaced by a file of its name and size",
       [&](const std::string& a, const std::string&) { replace_file(a, other(fs::file_size(a))); },
       reason_text(Reason::kNoCopyLeft), reason_text(Reason::kNoCopyLeft)},
      {"kept copy rewritten with its write time put back",
       [&](const std::string& a, const std::string&) {
         rewrite_in_place(a, other(fs::file_size(a)));
         set_old_write_time(a);
       },
       reason_text(Reason::kDiffers), ""},
  };
  for (const bool fast : {false, true}) {
    for (const std::size_t size : {std::size_t{1000}, std::size_t{70'000}}) {
      for (const char* action : {"delete", "trash"}) {
        for (const auto& change : changes) {
          const auto a = file("a/z.bin", size), b = file("b/z.bin", size);
          store({group("h", {a, b}, size)}, fast);
          change.apply(a, b);
          const std::string b_now = read_text_file(b);
          // After a fast scan a larger file is compared in full before any action.
          const bool compared = std::string_view(action) == "delete" || (fast && size > 65'536);
          const auto expected = compared ? change.delete_reason : change.trash_reason;
          const std::string context = std::string(change.name) + ", " + action +
                                      (fast ? ", fast, " : ", deep, ") + std::to_string(size);
          if (expected.empty()) {
            EXPECT_EQ(handle({b}, action).failures, Failures{}) << context;
          } else {
            EXPECT_EQ(handle({b}, action).failures, (Failures{failed(b, expected)})) << context;
            EXPECT_EQ(read_text_file(b), b_now) << context;
            // Found to differ, the two are no copies of each other any more.
            if (expected == reason_text(Reason::kDiffers)) {
              EXPECT_TRUE(groups().empty()) << context;
            } else {
              EXPECT_EQ(files_of(0), (Paths{a, b})) << context;
            }
          }
          fs::remove_all(scratch_.path() / "a");
          fs::remove_all(scratch_.path() / "b");
        }
      }
    }
  }
}

// ext4 hands a freed inode number to the next new file: a file deleted and made again may
// bear the number the scan recorded, but not its write time.
TEST_F(DuplicateHandling, NeverTakesAFileMadeAgainUnderTheRecordedInodeNumber) {
  const auto a = file("a/n.bin"), b = file("b/n.bin");
  auto recorded = group("h", {a, b});
  fs::remove(b);
  testing::write_text_file(b, std::string(1000, 'n'));
  recorded.identities[1].inode = identity_of(b).inode;
  store({recorded});
  for (const char* action : {"delete", "trash", "move"}) {
    EXPECT_EQ(handle({b}, action, scratch_.folder("dest").string()).failures,
              (Failures{failed(b, reason_text(Reason::kChanged))}))
        << action;
    EXPECT_EQ(read_text_file(b), std::string(1000, 'n'));
  }
}

// Two requests in flight with complementary selections would each take the other's files
// for the copies that stay. One at a time, the later one sees that its files are the last.
TEST_F(DuplicateHandling, ActionsRunOneAtATimeSoComplementarySelectionsKeepEveryContent) {
  constexpr int kGroups = 20;
  for (int round = 0; round < 3; ++round) {
    std::vector<GroupRecord> made;
    Paths firsts, seconds;
    for (int i = 0; i < kGroups; ++i) {
      const std::string name = "r" + std::to_string(round) + "-" + std::to_string(i) + ".bin";
      firsts.push_back(file("one/" + name));
      seconds.push_back(file("two/" + name));
      made.push_back(group(name, {firsts.back(), seconds.back()}));
    }
    store(std::move(made));
    HandledDuplicates first_reply, second_reply;
    std::thread first([&] { first_reply = handle(firsts, "delete"); });
    std::thread second([&] { second_reply = handle(seconds, "delete"); });
    first.join();
    second.join();

    for (int i = 0; i < kGroups; ++i) {
      EXPECT_NE(fs::exists(firsts[i]), fs::exists(seconds[i])) << "one copy of each stays: " << i;
    }
    // The later request found its files listed no more, as the earlier one left them alone.
    Failures failures = first_reply.failures;
    failures.insert(failures.end(), second_reply.failures.begin(), second_reply.failures.end());
    ASSERT_EQ(failures.size(), static_cast<std::size_t>(kGroups));
    for (const auto& failure : failures) {
      EXPECT_EQ(failure.reason, reason_text(Reason::kNotListed));
      EXPECT_TRUE(fs::exists(failure.path)) << failure.path;
    }
    EXPECT_TRUE(groups().empty());
  }
}

// The reply tells what became of each file, not what the store holds once the action
// ends: a scan started just before or during the action resets the store.
TEST_F(DuplicateHandling, TheReplyComesFromEachFilesOwnOutcomeWhateverTheStoreHolds) {
  const auto a = file("a/s.txt"), b = file("b/s.txt");
  store({group("h", {a, b})});
  state_.results = testing::results_from_records({}, scratch_.path().string());
  EXPECT_EQ(handle({b}, "delete"),
            replied(0, "0.0 KB", 0, {failed(b, reason_text(Reason::kNotListed))}));
  EXPECT_TRUE(fs::exists(b));

  // Reset at any moment of a long action: each path named is on disk, each other is gone.
  constexpr int kGroups = 300;
  std::vector<GroupRecord> made;
  Paths selected;
  for (int i = 0; i < kGroups; ++i) {
    const auto kept = file("keep/" + std::to_string(i) + ".txt");
    selected.push_back(file("drop/" + std::to_string(i) + ".txt"));
    made.push_back(group(std::to_string(i), {kept, selected.back()}));
  }
  store(std::move(made));
  std::thread rescan([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(state_.mutex);
    state_.results = testing::results_from_records({}, scratch_.path().string());
  });
  const auto handled = handle(selected, "delete");
  rescan.join();
  std::unordered_set<std::string> named(handled.failedPaths.begin(), handled.failedPaths.end());
  for (const auto& path : selected) EXPECT_EQ(named.contains(path), fs::exists(path)) << path;
}

// The folders of a large selection are held open a batch at a time.
TEST_F(DuplicateHandling, HandlesSelectionsSpreadOverMoreFoldersThanAreHeldOpenAtOnce) {
  constexpr int kGroups = 700;
  std::vector<GroupRecord> made;
  Paths kept, selected;
  for (int i = 0; i < kGroups; ++i) {
    kept.push_back(file("keep/" + std::to_string(i) + "/f.txt"));
    selected.push_back(file("drop/" + std::to_string(i) + "/f.txt"));
    made.push_back(group(std::to_string(i), {kept.back(), selected.back()}));
  }
  store(std::move(made));
  EXPECT_EQ(handle(selected, "delete"), replied(0, "0.0 KB", 0, {}));
  for (int i = 0; i < kGroups; ++i) {
    EXPECT_TRUE(fs::exists(kept[i]) && !fs::exists(selected[i])) << i;
  }
}

TEST_F(DuplicateHandling, MoveToAnotherFileSystemNeverCopiesALinksTarget) {
  const testing::TmpfsMount other(scratch_.path() / "other");
  if (!other.mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  const auto a = file("a/l.txt"), b = file("b/l.txt");
  const fs::path victim = scratch_.file("VICTIM/l.txt", std::string(1000, 'v'));
  store({group("h", {a, b})});
  fs::remove(b);
  fs::create_symlink(victim, b);

  EXPECT_EQ(handle({b}, "move", other.path().string()).failedPaths, (Paths{b}));
  EXPECT_TRUE(fs::is_empty(other.path()));
  EXPECT_EQ(read_text_file(victim), std::string(1000, 'v'));

  fs::remove(b);
  file("b/l.txt");
  store({group("h", {a, b})});
  EXPECT_EQ(handle({b}, "move", other.path().string()).failedPaths, (Paths{}));
  EXPECT_EQ(read_text_file(other.path() / "l.txt"), std::string(1000, 't'));
  EXPECT_FALSE(fs::exists(b));
}

// The desktop's trash serves no memory file system: the file stays, and the reply says why.
TEST_F(DuplicateHandling, TrashOnAFileSystemTheTrashDoesNotServeKeepsTheFileListed) {
  const testing::TmpfsMount memory(scratch_.path() / "memory");
  if (!memory.mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  const auto a = file("memory/a/m.txt"), b = file("memory/b/m.txt");
  store({group("h", {a, b})});
  EXPECT_EQ(handle({b}, "trash"),
            replied(1000, "1.0 KB", 1, {failed(b, platform::kTrashNotServedText)}));
  EXPECT_TRUE(fs::exists(b));
}

// A fast scan compared only the first 64 KiB: before a larger file goes, it is compared in
// full with a copy that stays.
TEST_F(DuplicateHandling, AfterAFastScanRemovesOnlyFilesEqualInFullToACopyThatStays) {
  constexpr std::size_t kSize = 200'000;
  const std::string content(kSize, 'f');
  const auto a = scratch_.file("a/big.bin", content).string();
  const auto b = scratch_.file("b/big.bin", content.substr(0, kSize - 1) + "g").string();
  const auto c = scratch_.file("c/big.bin", content).string();

  for (const char* action : {"trash", "delete"}) {
    store({group("h", {a, b, c}, kSize)}, true);
    EXPECT_EQ(handle({b}, action),
              replied(kSize, format_size(kSize), 1, {failed(b, reason_text(Reason::kDiffers))}))
        << action;
    EXPECT_TRUE(fs::exists(b));
    EXPECT_EQ(files_of(0), (Paths{a, c})) << "b is no copy of a";
  }
  store({group("h", {a, b, c}, kSize)}, true);
  EXPECT_EQ(handle({b, c}, "delete"),
            replied(0, "0.0 KB", 0, {failed(b, reason_text(Reason::kDiffers))}));
  EXPECT_FALSE(fs::exists(c));
  EXPECT_TRUE(groups().empty());

  // Every copy selected: nothing stays to compare with, and the user's choice stands.
  store({group("h", {a, b}, kSize)}, true);
  EXPECT_EQ(handle({a, b}, "delete").failedPaths, (Paths{}));
  EXPECT_FALSE(fs::exists(a) || fs::exists(b));
}

// What the full comparison found stays found: every copy that differs from the copy that
// stays leaves its group, and the totals count what is left, as the pages show it.
TEST_F(DuplicateHandling, AfterAFastScanCopiesFoundToDifferLeaveTheirGroups) {
  constexpr std::size_t kSize = 100'000;
  const std::string head(65'536, 'h');
  const auto one = head + std::string(kSize - head.size(), '1');
  const auto two = head + std::string(kSize - head.size(), '2');
  const auto a = scratch_.file("a/x.bin", one).string(), b = scratch_.file("b/x.bin", two).string();
  const auto c = scratch_.file("c/x.bin", one).string(), d = scratch_.file("d/x.bin", two).string();
  const auto e = scratch_.file("e/y.bin", one).string(), f = scratch_.file("f/y.bin", one).string();
  const auto g = file("g/z.txt"), h = file("h/z.txt");
  store({group("x", {a, b, c, d}, kSize), group("y", {e, f}, kSize), group("z", {g, h})}, true);

  // Every copy of every group but z's.
  const EveryDuplicate every{kAll, {h}, std::nullopt, 0};
  EXPECT_EQ(handle({}, "delete", std::nullopt, kAll, every),
            replied(1000, "1.0 KB", 1,
                    {failed(b, reason_text(Reason::kDiffers)),
                     failed(d, reason_text(Reason::kDiffers))}));
  EXPECT_TRUE(fs::exists(a) && fs::exists(b) && fs::exists(d) && fs::exists(e));
  EXPECT_FALSE(fs::exists(c) || fs::exists(f));
  ASSERT_EQ(groups().size(), 1u);
  EXPECT_EQ(groups()[0].files, (Paths{g, h}));
  const auto summary = engine::summarize_results(state_.results, kAll);
  std::uint64_t listed = 0;
  for (const auto& left : groups()) listed += left.total_wasted_size;
  EXPECT_EQ(summary, (ScanSummary{listed, format_size(listed), groups().size()}));
}

// The last check and the removal are one step: a file saved over the copy between them (an
// editor renames its new version onto the name) is put back, not deleted.
TEST_F(DuplicateHandling, NeverDeletesAFileSavedOverTheCopyAfterItsLastCheck) {
  const auto a = file("a/s.txt"), b = file("b/s.txt");
  store({group("h", {a, b})});
  struct Unhook {
    ~Unhook() { platform::removal_step_hook = nullptr; }
  } unhook;
  platform::removal_step_hook = [&](platform::RemovalStep step, int, const fs::path&) {
    if (step == platform::RemovalStep::checked) replace_file(b, "saved by an editor");
  };
  EXPECT_EQ(handle({b}, "delete"),
            replied(1000, "1.0 KB", 1, {failed(b, reason_text(Reason::kChanged))}));
  EXPECT_EQ(read_text_file(b), "saved by an editor");
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.path() / "b"), fs::directory_iterator()),
            1)
      << "no file left under a private name";
}

TEST_F(DuplicateHandling, AfterAFastScanAFileThatCannotBeComparedStays) {
  constexpr std::size_t kSize = 70'000;
  const auto a = file("a/c.bin", kSize), b = file("b/c.bin", kSize);
  const auto small_a = file("a/s.bin", 65'536), small_b = file("b/s.bin", 65'536);
  store({group("h", {a, b}, kSize), group("small", {small_a, small_b}, 65'536)}, true);
  replace_file(a, std::string(kSize, 'n'));  // the copy that stays was replaced since the scan

  EXPECT_EQ(handle({b, small_b}, "delete").failures,
            (Failures{failed(b, reason_text(Reason::kNoCopyLeft))}));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_FALSE(fs::exists(small_b));
}

// The summary's keys as get_scan_summary writes them, then the paths that stay listed and
// the same paths with their reasons.
TEST(HandledDuplicatesReply, AddsTheFailedPathsAndTheirReasonsAfterTheSummary) {
  EXPECT_EQ(encode_handled_duplicates(replied(1000, "1.0 KB", 1,
                                              {failed("/t/a \"q\".txt", "Operation not permitted"),
                                               failed("/t/b.txt", reason_text(Reason::kChanged))})),
            R"({"totalWastedBytes":1000,"totalWastedStr":"1.0 KB","totalGroups":1,)"
            R"("failedPaths":["/t/a \"q\".txt","/t/b.txt"],)"
            R"("failures":[{"path":"/t/a \"q\".txt","reason":"Operation not permitted"},)"
            R"({"path":"/t/b.txt","reason":"The file changed since the scan"}]})");
  EXPECT_EQ(encode_handled_duplicates(replied(0, "0.0 KB", 0, {})),
            R"({"totalWastedBytes":0,"totalWastedStr":"0.0 KB","totalGroups":0,)"
            R"("failedPaths":[],"failures":[]})");
}

}  // namespace
}  // namespace pairloom
