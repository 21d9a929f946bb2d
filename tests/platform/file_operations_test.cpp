#include "platform/file_operations.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "../support/tmpfs_mount.hpp"
#include "platform/file_below.hpp"
#include "platform/file_metadata.hpp"
#include "platform/free_name.hpp"

namespace pairloom::platform {
namespace {

using testing::read_text_file;
using testing::ScratchFolder;
using testing::set_modified;
using testing::TmpfsMount;
namespace fs = std::filesystem;

std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FreeName, NumbersNamesBeforeTheirExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"photo.jpg", "photo (2).jpg"},
      {"archive.tar.gz", "archive.tar (2).gz"},
      {".profile", ".profile (2)"},
      {"README", "README (2)"},
  };
  for (const auto& [name, numbered] : cases) EXPECT_EQ(numbered_name(name, 2), numbered);
  EXPECT_EQ(numbered_name("photo.jpg", 1), "photo.jpg");
  EXPECT_EQ(numbered_name("photo.jpg", 13), "photo (13).jpg");
}

TEST(FreeName, GivesUpAfterItsLastNameAndStopsAtAnyOtherFailure) {
  unsigned tries = 0;
  const auto always_taken = with_first_free_name("a.txt", [&](const fs::path&) {
    ++tries;
    return FileOutcome(FileErrorKind::name_taken, "File exists (os error 17)");
  });
  EXPECT_EQ(tries, kMostNumberedNames);
  EXPECT_EQ(always_taken.kind(), FileErrorKind::other);
  EXPECT_EQ(always_taken.error(), "No free name for a.txt after 10000 tries");

  tries = 0;
  const auto refused = with_first_free_name("a.txt", [&](const fs::path&) {
    ++tries;
    return FileOutcome(FileErrorKind::other, "File name too long (os error 36)");
  });
  EXPECT_EQ(tries, 1u);
  EXPECT_EQ(refused.error(), "File name too long (os error 36)");
}

TEST(FileBelow, ReachesOnlyARegularFileWithoutFollowingLinksBelowTheRoot) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("tree/d1/b.txt", "12345");
  scratch.file("victim/b.txt", "other data");
  fs::create_directory_symlink(scratch.path() / "victim", scratch.path() / "tree" / "d2");
  fs::create_directory_symlink(scratch.path() / "tree", scratch.path() / "root-link");
  scratch.folder("tree/folder");

  const auto reached = FileBelow::reach(scratch.path() / "root-link", "d1/b.txt");
  ASSERT_TRUE(reached.status().ok()) << reached.status().error();
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(reached.identity(), (FileIdentity{info.st_dev, info.st_ino, 5}));
  EXPECT_TRUE(reached.owned_by_current_user());

  const struct {
    const char* relative;
    FileErrorKind kind;
  } cases[] = {
      {"d2/b.txt", FileErrorKind::other},  // a link below the root
      {"folder", FileErrorKind::other},           {"d1/missing.txt", FileErrorKind::absent},
      {"gone/b.txt", FileErrorKind::absent},      {"d1/b.txt/below", FileErrorKind::other},
      {"../tree/d1/b.txt", FileErrorKind::other}, {"", FileErrorKind::other},
  };
  for (const auto& [relative, kind] : cases) {
    EXPECT_EQ(FileBelow::reach(scratch.path() / "tree", relative).status().kind(), kind)
        << relative;
  }
  EXPECT_EQ(
      FileBelow::reach(scratch.path() / "tree", std::string("d1/b.txt\0x", 10)).status().kind(),
      FileErrorKind::other);
}

// The folder is held open from the moment the file is reached: swapping the folder for a
// link afterwards changes nothing about which file is acted on.
TEST(FileBelow, ActsInTheFolderItReachedAfterThatFolderIsSwappedForALink) {
  ScratchFolder scratch;
  scratch.file("tree/d2/b.txt", "scanned");
  const fs::path victim = scratch.file("victim/b.txt", "never scanned");
  const auto file = FileBelow::reach(scratch.path() / "tree", "d2/b.txt");
  fs::rename(scratch.path() / "tree" / "d2", scratch.path() / "tree" / "d2.orig");
  fs::create_directory_symlink(scratch.path() / "victim", scratch.path() / "tree" / "d2");

  ASSERT_TRUE(file.remove().ok());
  EXPECT_EQ(read_text_file(victim), "never scanned");
  EXPECT_FALSE(fs::exists(scratch.path() / "tree" / "d2.orig" / "b.txt"));
}

TEST(FileBelow, RemovesReadOnlyFilesButNothingPutInTheFilesPlace) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("locked.txt", "x");
  ::chmod(file.c_str(), 0444);
  ASSERT_TRUE(FileBelow::reach(scratch.path(), "locked.txt").remove().ok());
  EXPECT_FALSE(fs::exists(file));

  // Replaced by another file, by a folder, by a link: each stays.
  const std::function<void(const fs::path&)> replacements[] = {
      [](const fs::path& path) {
        testing::write_text_file(path.string() + ".new", "other");
        fs::rename(path.string() + ".new", path);
      },
      [](const fs::path& path) { fs::create_directory(path); },
      [&](const fs::path& path) { fs::create_symlink(scratch.path() / "target", path); },
  };
  const fs::path target = scratch.file("target", "target");
  for (const auto& replace : replacements) {
    const fs::path swapped = scratch.file("swapped", "scanned");
    const auto reached = FileBelow::reach(scratch.path(), "swapped");
    fs::remove(swapped);
    replace(swapped);
    EXPECT_FALSE(reached.remove().ok());
    EXPECT_TRUE(fs::exists(fs::symlink_status(swapped)));
    fs::remove(swapped);
  }
  EXPECT_EQ(read_text_file(target), "target");
  EXPECT_EQ(FileBelow::reach(scratch.path(), "missing").remove().kind(), FileErrorKind::absent);
}

TEST(FileBelow, MoveTakesTheFirstFreeNameAndNeverReplaces) {
  ScratchFolder scratch;
  const fs::path destination = scratch.folder("dest");
  scratch.file("dest/photo.jpg", "unrelated");
  scratch.file("dest/photo (2).jpg", "earlier copy");
  scratch.file("a/photo.jpg", "first");
  scratch.file("b/photo.jpg", "second");

  ASSERT_TRUE(FileBelow::reach(scratch.path(), "a/photo.jpg").move_into(destination).ok());
  ASSERT_TRUE(FileBelow::reach(scratch.path(), "b/photo.jpg").move_into(destination).ok());
  EXPECT_EQ(entries_in(scratch.path() / "a") + entries_in(scratch.path() / "b"), 0u);
  EXPECT_EQ(read_text_file(destination / "photo.jpg"), "unrelated");
  EXPECT_EQ(read_text_file(destination / "photo (2).jpg"), "earlier copy");
  EXPECT_EQ(read_text_file(destination / "photo (3).jpg"), "first");
  EXPECT_EQ(read_text_file(destination / "photo (4).jpg"), "second");
}

// A destination that cannot take the file fails at once; none of them loops on names.
TEST(FileBelow, MoveRefusesDestinationsThatCannotTakeTheFile) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("here/photo.jpg", "x");
  scratch.file("plain-file", "x");
  scratch.folder("dest");
  const auto reached = FileBelow::reach(scratch.path(), "here/photo.jpg");
  const struct {
    fs::path destination;
    std::string error;
  } cases[] = {
      {scratch.path() / "here", "The file is already in that folder"},
      {scratch.path() / "here" / ".", "The file is already in that folder"},
      {scratch.path() / "missing", "No such file or directory (os error 2)"},
      {scratch.path() / "plain-file", "Not a directory (os error 20)"},
      {std::string((scratch.path() / "dest").string() + '\0' + "x"),
       "Invalid argument (os error 22)"},
  };
  for (const auto& [destination, error] : cases) {
    EXPECT_EQ(reached.move_into(destination).error(), error) << destination;
  }
  EXPECT_EQ(read_text_file(file), "x");
  EXPECT_EQ(entries_in(scratch.path() / "here"), 1u);
  EXPECT_EQ(entries_in(scratch.path() / "dest"), 0u);
}

TEST(FileBelow, MovesBetweenFileSystemsByACompleteCopyWithPermissionsAndWriteTime) {
  ScratchFolder scratch;
  const TmpfsMount other(scratch.path() / "other");
  if (!other.mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  testing::write_text_file(other.path() / "video.mp4", "taken");
  const std::string content = std::string(3 << 20, 'v') + "end";
  const fs::path source = scratch.file("src/video.mp4", content);
  ::chmod(source.c_str(), 0640);
  set_modified(source, 1'600'000'000, 700);

  ASSERT_TRUE(FileBelow::reach(scratch.path(), "src/video.mp4").move_into(other.path()).ok());
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(read_text_file(other.path() / "video.mp4"), "taken");
  const fs::path moved = other.path() / "video (2).mp4";
  EXPECT_EQ(read_text_file(moved), content);
  EXPECT_EQ(fs::status(moved).permissions(), fs::perms(0640));
  EXPECT_EQ(read_metadata(moved, LinkMode::no_follow)->modified, (FileTime{1'600'000'000, 700}));
}

// Between file systems the file is opened from its entry: a link put in its place is
// refused, not copied through.
TEST(FileBelow, MoveBetweenFileSystemsNeverCopiesWhatALinkPointsTo) {
  ScratchFolder scratch;
  const TmpfsMount other(scratch.path() / "other");
  if (!other.mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  const fs::path victim = scratch.file("victim.txt", "never scanned");
  const fs::path file = scratch.file("src/b.txt", "scanned");
  const auto reached = FileBelow::reach(scratch.path(), "src/b.txt");
  fs::remove(file);
  fs::create_symlink(victim, file);

  EXPECT_FALSE(reached.move_into(other.path()).ok());
  EXPECT_FALSE(FileBelow::reach(scratch.path(), "src/b.txt").move_into(other.path()).ok());
  EXPECT_EQ(entries_in(other.path()), 0u);
  EXPECT_EQ(read_text_file(victim), "never scanned");
  EXPECT_TRUE(fs::is_symlink(file));
}

TEST(FileBelow, AFailedCopyLeavesTheSourceAndNoPartialFile) {
  ScratchFolder scratch;
  const TmpfsMount other(scratch.path() / "other");
  if (!other.mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  // A regular file whose reading fails at once: the partial copy must go.
  const auto failed = FileBelow::reach("/proc/self", "mem").move_into(other.path());
  EXPECT_EQ(failed.error(), "Input/output error (os error 5)");
  EXPECT_EQ(entries_in(other.path()), 0u);
}

TEST(FileBelow, ComparesContentInFull) {
  ScratchFolder scratch;
  const std::string content(200'000, 'c');
  scratch.file("a.bin", content);
  scratch.file("same.bin", content);
  scratch.file("last-byte.bin", content.substr(0, content.size() - 1) + "d");
  scratch.file("shorter.bin", content.substr(1));
  const auto a = FileBelow::reach(scratch.path(), "a.bin");
  EXPECT_TRUE(*a.same_content_as(FileBelow::reach(scratch.path(), "same.bin")));
  EXPECT_FALSE(*a.same_content_as(FileBelow::reach(scratch.path(), "last-byte.bin")));
  EXPECT_FALSE(*a.same_content_as(FileBelow::reach(scratch.path(), "shorter.bin")));
  EXPECT_FALSE(a.same_content_as(FileBelow::reach(scratch.path(), "missing.bin")).ok());
}

TEST(FileOperations, RemovesOnlyTheUsersOwnFilesBelowAFolder) {
  ScratchFolder scratch;
  const fs::path mine = scratch.file("tmp-files/own.tmp", "x");
  EXPECT_TRUE(remove_own_file_below(scratch.path(), "tmp-files/own.tmp").ok());
  EXPECT_FALSE(fs::exists(mine));
  const fs::path theirs = scratch.file("tmp-files/theirs.tmp", "x");
  ASSERT_EQ(::chown(theirs.c_str(), ::geteuid() + 1, ::getegid()), ::geteuid() == 0 ? 0 : -1);
  if (::geteuid() == 0) {
    EXPECT_EQ(remove_own_file_below(scratch.path(), "tmp-files/theirs.tmp").error(),
              "Operation not permitted (os error 1)");
    EXPECT_TRUE(fs::exists(theirs));
  }
}

TEST(FileMetadata, ReadsKindSizeOwnerAndTimesWithTheirFractions) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("file.txt", "12345");
  set_modified(file, -86'400, 500'000'000);
  fs::create_symlink(file, scratch.path() / "link");

  const auto followed = read_metadata(scratch.path() / "link", LinkMode::follow);
  ASSERT_TRUE(followed.ok());
  EXPECT_EQ(followed->kind, FileKind::regular);
  EXPECT_EQ(followed->size, 5u);
  EXPECT_TRUE(followed->owned_by_current_user);
  EXPECT_EQ(followed->modified, (FileTime{-86'400, 500'000'000}));

  const auto link = read_metadata(scratch.path() / "link", LinkMode::no_follow);
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link->kind, FileKind::symlink);
  EXPECT_EQ(read_metadata(scratch.path(), LinkMode::follow)->kind, FileKind::directory);

  // The creation time is there exactly when the file system keeps one, and then recent.
  if (followed->created) {
    EXPECT_GT(followed->created->seconds, 1'500'000'000);
  }

  EXPECT_EQ(read_metadata(scratch.path() / "missing", LinkMode::follow).error(),
            "No such file or directory (os error 2)");
}

TEST(FileMetadata, TellsAbsentPathsFromPresentOnes) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("file.txt");
  EXPECT_EQ(path_presence(file), PathPresence::present);
  EXPECT_EQ(path_presence(scratch.path() / "missing"), PathPresence::absent);
  EXPECT_EQ(path_presence(file / "below"), PathPresence::absent);
  fs::create_symlink(scratch.path() / "missing", scratch.path() / "dangling");
  EXPECT_EQ(path_presence(scratch.path() / "dangling"), PathPresence::absent);
}

}  // namespace
}  // namespace pairloom::platform
