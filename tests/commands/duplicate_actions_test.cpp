/*
 * Checks the single-file steps behind duplicate handling. These are how a numbered name is built,
 * and how a move takes the first free name in the destination and never replaces a file. They also
 * cover how a move copies, keeping the write time, when rename fails, and which action names do
 * anything. A rename that always fails forces the copy path; one test uses a real second file
 * system when the machine has one.
 */
#include "commands/duplicate_actions.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "platform/file_metadata.hpp"

namespace pairloom {
namespace {

using testing::read_text_file;
using testing::ScratchFolder;
namespace fs = std::filesystem;

// Renaming as between two file systems: it always fails, so the copy has to do the move.
platform::FileOutcome rename_across_devices(const fs::path&, const fs::path&) {
  return platform::FileOutcome(platform::FileErrorKind::other,
                               "Invalid cross-device link (os error 18)");
}

TEST(DuplicateActions, NumbersNamesBeforeTheirExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"photo.jpg", "photo (2).jpg"},
      {"archive.tar.gz", "archive.tar (2).gz"},
      {".profile", ".profile (2)"},
      {"README", "README (2)"},
  };
  // The number goes before the last extension only, so "archive.tar.gz" gives "archive.tar
  // (2).gz". A name starting with its only dot counts as having no extension.
  for (const auto& [name, numbered] : cases) EXPECT_EQ(numbered_name(name, 2), numbered);
  EXPECT_EQ(numbered_name("photo.jpg", 1), "photo.jpg");
  EXPECT_EQ(numbered_name("photo.jpg", 13), "photo (13).jpg");
}

TEST(DuplicateActions, MoveTakesTheFirstFreeNameAndNeverReplaces) {
  ScratchFolder scratch;
  const fs::path destination = scratch.folder("dest");
  scratch.file("dest/photo.jpg", "unrelated");
  scratch.file("dest/photo (2).jpg", "earlier copy");
  const fs::path first = scratch.file("a/photo.jpg", "first");
  const fs::path second = scratch.file("b/photo.jpg", "second");

  // photo.jpg and photo (2).jpg are taken, so the first move lands on photo (3).jpg. The second
  // finds that name taken too and lands on photo (4).jpg.
  ASSERT_TRUE(move_into_folder(first, destination).ok());
  ASSERT_TRUE(move_into_folder(second, destination).ok());
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(read_text_file(destination / "photo.jpg"), "unrelated");
  EXPECT_EQ(read_text_file(destination / "photo (2).jpg"), "earlier copy");
  EXPECT_EQ(read_text_file(destination / "photo (3).jpg"), "first");
  EXPECT_EQ(read_text_file(destination / "photo (4).jpg"), "second");
}

TEST(DuplicateActions, MoveIntoTheFileOwnFolderLeavesItAlone) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("here/photo.jpg", "x");
  // "here/." names the file's own folder by another spelling. The move must notice this and not
  // make a numbered second copy beside the file.
  ASSERT_TRUE(move_into_folder(file, scratch.path() / "here" / ".").ok());
  EXPECT_EQ(read_text_file(file), "x");
  EXPECT_EQ(
      std::distance(fs::directory_iterator(scratch.path() / "here"), fs::directory_iterator()), 1);
}

TEST(DuplicateActions, MoveCopiesWhereRenamingFailsAndRemovesTheSourceAfterwards) {
  ScratchFolder scratch;
  const fs::path destination = scratch.folder("dest");
  scratch.file("dest/video.mp4", "taken");
  const fs::path source = scratch.file("src/video.mp4", std::string(100'000, 'v'));
  // The second entry is the modification time. Its 700 nanoseconds show that the copy keeps the
  // time to the nanosecond, not just the second.
  const struct timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 700}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

  ASSERT_TRUE(move_into_folder(source, destination, rename_across_devices).ok());
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(read_text_file(destination / "video.mp4"), "taken");
  // video.mp4 is taken, so the copy becomes video (2).mp4 and the existing file keeps its content.
  EXPECT_EQ(read_text_file(destination / "video (2).mp4"), std::string(100'000, 'v'));
  EXPECT_EQ(
      platform::read_metadata(destination / "video (2).mp4", platform::LinkMode::follow)->modified,
      (platform::FileTime{1'600'000'000, 700}));
}

TEST(DuplicateActions, AFailedCopyLeavesTheSourceAndNoPartialFile) {
  ScratchFolder scratch;
  const fs::path source = scratch.file("src/data.bin", "data");
  // Neither a rename nor a copy can create a file in a folder that does not exist.
  const fs::path missing = scratch.path() / "missing";
  EXPECT_FALSE(move_into_folder(source, missing).ok());
  EXPECT_FALSE(move_into_folder(source, missing, rename_across_devices).ok());
  EXPECT_EQ(read_text_file(source), "data");
  // The move does not create the destination folder, so a failed copy leaves nothing behind at
  // that path.
  EXPECT_FALSE(fs::exists(missing));
}

TEST(DuplicateActions, MovesForRealBetweenFileSystemsWhereTheMachineHasTwo) {
  ScratchFolder scratch;
  const fs::path other = "/dev/shm";
  struct stat here {
  }, there{};
  // Skips unless /dev/shm is writable and on another device than the scratch folder, since only
  // then does a plain move cross file systems.
  if (::stat(scratch.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev || ::access(other.c_str(), W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system";
  }
  std::string pattern = (other / "pairloom-move-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path destination = pattern;
  const fs::path source = scratch.file("src/big.bin", std::string(1 << 20, 'b'));
  const bool moved = move_into_folder(source, destination).ok();
  // Reads and removes the destination before the checks, so the folder under /dev/shm is cleaned
  // up whatever the outcome.
  const std::string content = read_text_file(destination / "big.bin");
  fs::remove_all(destination);
  EXPECT_TRUE(moved);
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(content, std::string(1 << 20, 'b'));
}

TEST(DuplicateActions, CarriesOutOnlyTheThreeExactActions) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("a/file.txt", "x");
  for (const char* action : {"Trash", "DELETE", "copy", ""}) {
    // Names are matched exactly, so case variants, an unknown action and the empty string are all
    // refused.
    EXPECT_FALSE(carry_out_duplicate_action(action, file, std::nullopt)) << action;
  }
  // A move with no destination folder is refused and the file stays where it is.
  EXPECT_FALSE(carry_out_duplicate_action("move", file, std::nullopt));
  EXPECT_TRUE(fs::exists(file));

  EXPECT_TRUE(carry_out_duplicate_action("move", file, scratch.folder("b").string()));
  EXPECT_TRUE(fs::exists(scratch.path() / "b" / "file.txt"));
  EXPECT_TRUE(
      carry_out_duplicate_action("delete", scratch.path() / "b" / "file.txt", std::nullopt));
  EXPECT_FALSE(fs::exists(scratch.path() / "b" / "file.txt"));
  EXPECT_FALSE(carry_out_duplicate_action("delete", scratch.folder("c"), std::nullopt));
}

}  // namespace
}  // namespace pairloom
