#include "platform/file_operations.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "platform/file_metadata.hpp"

namespace pairloom::platform {
namespace {

using testing::read_text_file;
using testing::ScratchFolder;
using testing::set_modified;
namespace fs = std::filesystem;

TEST(FileOperations, RenameNeverReplacesAnExistingFile) {
  ScratchFolder scratch;
  const fs::path source = scratch.file("a/photo.jpg", "mine");
  const fs::path taken = scratch.file("b/photo.jpg", "theirs");

  const auto clash = rename_no_replace(source, taken);
  EXPECT_EQ(clash.kind(), FileErrorKind::name_taken);
  EXPECT_EQ(clash.error(), "File exists (os error 17)");
  EXPECT_EQ(read_text_file(source), "mine");
  EXPECT_EQ(read_text_file(taken), "theirs");

  ASSERT_TRUE(rename_no_replace(source, scratch.path() / "b" / "free.jpg").ok());
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(read_text_file(scratch.path() / "b" / "free.jpg"), "mine");
}

TEST(FileOperations, CopyWritesANewFileWithContentPermissionsAndWriteTime) {
  ScratchFolder scratch;
  const fs::path source = scratch.file("source.bin", std::string(3 << 20, 'x') + "end");
  ::chmod(source.c_str(), 0640);
  set_modified(source, 1'000'000'000, 250'000'000);
  const fs::path target = scratch.path() / "copy.bin";

  ASSERT_TRUE(copy_to_new_file(source, target).ok());
  EXPECT_EQ(read_text_file(target), read_text_file(source));
  EXPECT_EQ(fs::status(target).permissions(), fs::status(source).permissions());
  const auto copied = read_metadata(target, LinkMode::no_follow);
  ASSERT_TRUE(copied.ok());
  EXPECT_EQ(copied->modified, (FileTime{1'000'000'000, 250'000'000}));
  EXPECT_TRUE(fs::exists(source));
}

TEST(FileOperations, CopyRefusesATakenNameAndLeavesNothingWhenReadingFails) {
  ScratchFolder scratch;
  const fs::path source = scratch.file("source.txt", "new");
  const fs::path taken = scratch.file("taken.txt", "old");
  EXPECT_EQ(copy_to_new_file(source, taken).kind(), FileErrorKind::name_taken);
  EXPECT_EQ(read_text_file(taken), "old");

  // A regular file whose reading fails at once: the partial copy must go.
  const fs::path target = scratch.path() / "partial";
  const auto failed = copy_to_new_file("/proc/self/mem", target);
  EXPECT_EQ(failed.kind(), FileErrorKind::other);
  EXPECT_EQ(failed.error(), "Input/output error (os error 5)");
  EXPECT_FALSE(fs::exists(target));

  EXPECT_EQ(copy_to_new_file(scratch.path(), target).kind(), FileErrorKind::other);
  EXPECT_FALSE(fs::exists(target));
}

TEST(FileOperations, RemoveTakesReadOnlyFilesButNeverFolders) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("locked.txt", "x");
  ::chmod(file.c_str(), 0444);
  EXPECT_TRUE(remove_file(file).ok());
  EXPECT_FALSE(fs::exists(file));

  const fs::path folder = scratch.folder("folder");
  EXPECT_EQ(remove_file(folder).error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(remove_file(file).error(), "No such file or directory (os error 2)");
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
