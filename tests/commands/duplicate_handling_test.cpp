#include "commands/duplicate_handling.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "../support/record_printers.hpp"
#include "../support/tmpfs_mount.hpp"
#include "commands/reply_encoding.hpp"
#include "engine/format_size.hpp"

namespace pairloom {

void PrintTo(const HandledDuplicates& handled, std::ostream* out) {
  *out << handled.summary.totalWastedBytes << " " << handled.summary.totalWastedStr << " "
       << handled.summary.totalGroups << " failed:";
  for (const auto& path : handled.failedPaths) *out << " " << path;
}

namespace {

using engine::DuplicateGroup;
using engine::ScanSummary;
using testing::HermeticEnvironment;
using testing::read_text_file;
using testing::ScratchFolder;
namespace fs = std::filesystem;

// Built member by member: GCC 12 at -O3 takes the nested braces' temporary string for
// uninitialised.
HandledDuplicates replied(std::uint64_t wasted_bytes, std::string wasted_text, std::uint64_t groups,
                          std::vector<std::string> failed) {
  HandledDuplicates reply;
  reply.summary.totalWastedBytes = wasted_bytes;
  reply.summary.totalWastedStr = std::move(wasted_text);
  reply.summary.totalGroups = groups;
  reply.failedPaths = std::move(failed);
  return reply;
}

const std::vector<std::string> kAll{"all"};
using Paths = std::vector<std::string>;

// Which file a path names now, as a scan records it; none for a path with no file.
engine::FileIdentity identity_of(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino, static_cast<std::uint64_t>(info.st_size)};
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
    return scratch_.file(relative, std::string(size, relative.back())).string();
  }

  DuplicateGroup group(const std::string& key, Paths files, std::uint64_t size = 1000) {
    const std::uint64_t wasted = size * (files.size() - 1);
    std::vector<engine::FileIdentity> identities;
    for (const auto& path : files) identities.push_back(identity_of(path));
    return DuplicateGroup{
        key, size, wasted, format_size(wasted), std::move(files), std::move(identities)};
  }

  void store(std::vector<DuplicateGroup> groups, bool fast_mode = false) {
    state_.results =
        engine::ScanResults::from_records(std::move(groups), scratch_.path().string(), fast_mode);
  }

  std::vector<DuplicateGroup> groups() const { return state_.results->records(); }
  Paths files_of(std::size_t group) const { return groups().at(group).files; }

  HandledDuplicates handle(Paths paths, std::string action,
                           std::optional<std::string> destination = std::nullopt,
                           std::vector<std::string> file_types = kAll) {
    auto handled =
        handle_duplicates(state_, DuplicateRequest{std::move(paths), std::move(action),
                                                   std::move(destination), std::move(file_types)});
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
  EXPECT_EQ(groups()[0], group("h1", {b, c})) << "the second file becomes the first";
  EXPECT_EQ(groups()[0].identities.front(), b_identity) << "identities stay beside their paths";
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
// and names it in the reply.
TEST_F(DuplicateHandling, KeepsPathsWhoseOperationDidNotHappen) {
  const auto a = file("a/k.txt"), b = file("b/k.txt"), c = file("c/k.txt");
  const struct {
    const char* action;
    std::optional<std::string> destination;
  } cases[] = {
      {"Delete", std::nullopt},
      {"erase", std::nullopt},
      {"move", std::nullopt},
      {"move", (scratch_.path() / "no-such-folder").string()},
      {"move", (scratch_.path() / "a" / "k.txt").string()},
      // The system would end the text at the NUL and take the folder before it.
      {"move", scratch_.folder("dest").string() + std::string(1, '\0') + "x"},
  };
  for (const auto& attempt : cases) {
    store({group("h", {a, b, c})});
    EXPECT_EQ(handle({b, c}, attempt.action, attempt.destination),
              replied(2000, "2.0 KB", 1, {b, c}))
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
            replied(1000, "1.0 KB", 1, {b}));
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

  EXPECT_EQ(handled, replied(1000, "1.0 KB", 1, {b}));
  EXPECT_TRUE(fs::exists(b));
}

TEST_F(DuplicateHandling, DropsPathsWhoseFileIsAlreadyGoneWithoutTryingAnything) {
  const auto a = file("a/g.txt"), b = file("b/g.txt"), c = file("c/g.txt");
  const auto d = file("gone/g.txt");
  store({group("h", {a, b, c, d})});
  fs::remove(c);
  fs::remove_all(scratch_.path() / "gone");
  EXPECT_EQ(handle({c, d}, "unknown action"), replied(1000, "1.0 KB", 1, {}));
  EXPECT_EQ(files_of(0), (Paths{a, b}));
}

TEST_F(DuplicateHandling, KeepsAPathWhoseTextCannotNameItsFile) {
  const auto a = file("a/u.txt");
  const fs::path real = scratch_.file("b/bad\xFF.txt", std::string(1000, 't'));
  const std::string text = (scratch_.path() / "b" / "bad\xEF\xBF\xBD.txt").string();
  store({group("h", {a, text})});
  EXPECT_EQ(handle({text}, "delete"), replied(1000, "1.0 KB", 1, {text}));
  EXPECT_TRUE(fs::exists(real));
}

TEST_F(DuplicateHandling, LeavesPathsOfHiddenGroupsAndUnknownPathsAlone) {
  const auto a = file("a/doc.txt"), b = file("b/doc.txt");
  const auto p = file("a/pic.png"), q = file("b/pic.png");
  store({group("doc", {a, b}), group("pic", {p, q})});

  const auto handled = handle({b, q, "/nowhere/else.txt"}, "delete", std::nullopt, {"Images"});
  EXPECT_EQ(handled.summary, (ScanSummary{0, "0.0 KB", 0})) << "only passing groups count";
  EXPECT_EQ(handled.failedPaths, (Paths{b})) << "a hidden path stays listed";
  EXPECT_TRUE(fs::exists(b));
  EXPECT_FALSE(fs::exists(q));
  ASSERT_EQ(groups().size(), 1u);
  EXPECT_EQ(files_of(0), (Paths{a, b}));
}

TEST_F(DuplicateHandling, AnEmptySelectionOrATwiceGivenPathChangesOnlyWhatItShould) {
  const auto a = file("a/e.txt"), b = file("b/e.txt"), c = file("c/e.txt");
  store({group("h", {a, b, c})});
  EXPECT_EQ(handle({}, "delete"), replied(2000, "2.0 KB", 1, {}));
  EXPECT_EQ(handle({c, c}, "delete"), replied(1000, "1.0 KB", 1, {}));
  EXPECT_EQ(files_of(0), (Paths{a, b}));
  EXPECT_EQ(handle({b, b}, "Delete").failedPaths, (Paths{b})) << "named once";
}

TEST_F(DuplicateHandling, FailsWithoutResultsAndTouchesNoFile) {
  const auto a = file("a/n.txt");
  const auto handled =
      handle_duplicates(state_, DuplicateRequest{{a}, "delete", std::nullopt, kAll});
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
  EXPECT_EQ(handle({b}, "delete").failedPaths, (Paths{b}));

  store({group("h", {a, b})});
  state_.results->root.clear();
  EXPECT_EQ(handle({b}, "delete").failedPaths, (Paths{b}));

  store({group("h", {a, b})});
  state_.results->root = (scratch_.path() / "a").string();
  EXPECT_EQ(handle({b}, "delete").failedPaths, (Paths{b}));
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

    EXPECT_EQ(handle({b}, action, destination.string()).failedPaths, (Paths{b})) << action;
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
      EXPECT_EQ(handle({b}, action, destination.string()).failedPaths, (Paths{b})) << action;
      EXPECT_TRUE(fs::exists(fs::symlink_status(b))) << action;
      EXPECT_TRUE(fs::is_empty(destination)) << action;
      fs::remove_all(b);
    }
  }
  EXPECT_TRUE(fs::exists(a));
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

// A fast scan compared only the first 64 KiB: before a larger file goes, it is compared in
// full with a copy that stays.
TEST_F(DuplicateHandling, AfterAFastScanRemovesOnlyFilesEqualInFullToACopyThatStays) {
  constexpr std::size_t kSize = 200'000;
  const std::string content(kSize, 'f');
  const auto a = scratch_.file("a/big.bin", content).string();
  const auto b = scratch_.file("b/big.bin", content.substr(0, kSize - 1) + "g").string();
  const auto c = scratch_.file("c/big.bin", content).string();

  store({group("h", {a, b, c}, kSize)}, true);
  EXPECT_EQ(handle({b, c}, "delete").failedPaths, (Paths{b}));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_FALSE(fs::exists(c));
  EXPECT_EQ(files_of(0), (Paths{a, b}));

  // Every copy selected: nothing stays to compare with, and the user's choice stands.
  store({group("h", {a, b}, kSize)}, true);
  EXPECT_EQ(handle({a, b}, "delete").failedPaths, (Paths{}));
  EXPECT_FALSE(fs::exists(a) || fs::exists(b));
}

TEST_F(DuplicateHandling, AfterAFastScanAFileThatCannotBeComparedStays) {
  constexpr std::size_t kSize = 70'000;
  const auto a = file("a/c.bin", kSize), b = file("b/c.bin", kSize);
  const auto small_a = file("a/s.bin", 65'536), small_b = file("b/s.bin", 65'536);
  store({group("h", {a, b}, kSize), group("small", {small_a, small_b}, 65'536)}, true);
  replace_file(a, std::string(kSize, 'n'));  // the copy that stays was replaced since the scan

  EXPECT_EQ(handle({b, small_b}, "delete").failedPaths, (Paths{b}));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_FALSE(fs::exists(small_b)) << "compared in full by the scan itself";
}

// The summary's keys as get_scan_summary writes them, then the paths that stay listed.
TEST(HandledDuplicatesReply, AddsTheFailedPathsAfterTheSummary) {
  EXPECT_EQ(encode_handled_duplicates(replied(1000, "1.0 KB", 1, {"/t/a \"q\".txt", "/t/b.txt"})),
            R"({"totalWastedBytes":1000,"totalWastedStr":"1.0 KB","totalGroups":1,)"
            R"("failedPaths":["/t/a \"q\".txt","/t/b.txt"]})");
  EXPECT_EQ(encode_handled_duplicates(replied(0, "0.0 KB", 0, {})),
            R"({"totalWastedBytes":0,"totalWastedStr":"0.0 KB","totalGroups":0,"failedPaths":[]})");
}

}  // namespace
}  // namespace pairloom
