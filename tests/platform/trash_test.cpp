#include <sys/mount.h>
#include <sys/stat.h>

#include <memory>
#include <regex>

#include <gtest/gtest.h>

#include "../support/disk_image_mount.hpp"
#include "../support/hermetic_environment.hpp"
#include "../support/tmpfs_mount.hpp"
#include "platform/file_below.hpp"

namespace pairloom::platform {
namespace {

using testing::DiskImageMount;
using testing::HermeticEnvironment;
using testing::read_text_file;
using testing::ScratchFolder;
using testing::TmpfsMount;
namespace fs = std::filesystem;

FileOutcome trash(const fs::path& root, const fs::path& relative) {
  return FileBelow::reach(root, relative).move_to_trash();
}

std::string info_of(const fs::path& trash, const std::string& name) {
  return read_text_file(trash / "info" / (name + ".trashinfo"));
}

std::string entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& name : names) text += name + ";";
  return text;
}

TEST(Trash, MovesTheFileIntoTheHomeTrashWithItsRestoreInformation) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("keep/trash me 100%.txt", "content");
  ASSERT_TRUE(trash(scratch.path(), "keep/trash me 100%.txt").ok());

  EXPECT_FALSE(fs::exists(file));
  const fs::path home_trash = HermeticEnvironment::get().data_home() / "Trash";
  EXPECT_EQ(read_text_file(home_trash / "files" / "trash me 100%.txt"), "content");
  const std::string info = info_of(home_trash, "trash me 100%.txt");
  const std::string encoded = (scratch.path() / "keep").string() + "/trash%20me%20100%25.txt";
  EXPECT_TRUE(std::regex_match(info, std::regex("\\[Trash Info\\]\nPath=" + encoded +
                                                "\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:"
                                                "\\d\\d:\\d\\d\n")))
      << info;
}

// The restore information is written first and never left behind without its file.
TEST(Trash, TakesTheFirstNameFreeInBothHalvesOfTheTrash) {
  ScratchFolder scratch;
  const fs::path home_trash = HermeticEnvironment::get().data_home() / "Trash";
  scratch.file("a/twice.txt", "first");
  scratch.file("b/twice.txt", "second");
  ASSERT_TRUE(trash(scratch.path(), "a/twice.txt").ok());
  // A file with no restore information holds the next name in files/ only.
  testing::write_text_file(home_trash / "files" / "twice (2).txt", "stray");
  ASSERT_TRUE(trash(scratch.path(), "b/twice.txt").ok());

  EXPECT_EQ(read_text_file(home_trash / "files" / "twice.txt"), "first");
  EXPECT_EQ(read_text_file(home_trash / "files" / "twice (3).txt"), "second");
  EXPECT_FALSE(fs::exists(home_trash / "info" / "twice (2).txt.trashinfo"));
  EXPECT_NE(info_of(home_trash, "twice (3).txt").find("/b/twice.txt\n"), std::string::npos);
}

// One root's files share where the searches ended, in both halves of the trash.
TEST(Trash, TrashesManySameNamedFilesUnderNamesInOrder) {
  ScratchFolder scratch;
  const fs::path home_trash = HermeticEnvironment::get().data_home() / "Trash";
  scratch.file("first/LICENSE", "0");
  ASSERT_TRUE(trash(scratch.path(), "first/LICENSE").ok());
  testing::write_text_file(home_trash / "info" / "LICENSE (4).trashinfo", "stray");
  const auto root = RootFolder::open(scratch.path());
  for (int i = 1; i <= 5; ++i) {
    const std::string relative = "d" + std::to_string(i) + "/LICENSE";
    scratch.file(relative, std::to_string(i));
    ASSERT_TRUE(FileBelow::reach(root, relative).move_to_trash().ok()) << relative;
  }
  const std::pair<const char*, const char*> placed[] = {
      {"LICENSE", "0"},     {"LICENSE (2)", "1"}, {"LICENSE (3)", "2"},
      {"LICENSE (5)", "3"}, {"LICENSE (6)", "4"}, {"LICENSE (7)", "5"},
  };
  for (const auto& [name, content] : placed) {
    EXPECT_EQ(read_text_file(home_trash / "files" / name), content);
  }
  EXPECT_FALSE(fs::exists(home_trash / "files" / "LICENSE (4)"));
  EXPECT_NE(info_of(home_trash, "LICENSE (7)").find("/d5/LICENSE\n"), std::string::npos);
}

TEST(Trash, FailsForAMissingFileAndWhenNoTrashCanBeMade) {
  ScratchFolder scratch;
  EXPECT_EQ(trash(scratch.path(), "missing.txt").kind(), FileErrorKind::absent);

  // A file where the trash folder should be: the trash cannot be made, the file stays.
  const auto& environment = HermeticEnvironment::get();
  const fs::path home_trash = environment.data_home() / "Trash";
  const fs::path aside = environment.data_home() / "Trash.aside";
  if (fs::exists(home_trash)) fs::rename(home_trash, aside);
  testing::write_text_file(home_trash, "not a folder");
  const fs::path file = scratch.file("stays.txt", "x");
  const auto result = trash(scratch.path(), "stays.txt");
  fs::remove(home_trash);
  if (fs::exists(aside)) fs::rename(aside, home_trash);

  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "No trash can take the file: Not a directory (os error 20)");
  EXPECT_TRUE(fs::exists(file));
}

// What is trashed is the entry that was reached: not a folder swapped for a link since,
// and never a folder put in the file's place.
TEST(Trash, TrashesOnlyTheFileThatWasReached) {
  ScratchFolder scratch;
  scratch.file("tree/d2/b.txt", "scanned");
  const fs::path victim = scratch.file("victim/b.txt", "never scanned");
  const auto reached = FileBelow::reach(scratch.path() / "tree", "d2/b.txt");
  fs::rename(scratch.path() / "tree" / "d2", scratch.path() / "tree" / "d2.orig");
  fs::create_directory_symlink(scratch.path() / "victim", scratch.path() / "tree" / "d2");
  EXPECT_FALSE(trash(scratch.path() / "tree", "d2/b.txt").ok());
  EXPECT_EQ(read_text_file(victim), "never scanned");

  const fs::path now_a_folder = scratch.file("tree/c.txt", "scanned");
  const auto before = FileBelow::reach(scratch.path() / "tree", "c.txt");
  fs::remove(now_a_folder);
  scratch.file("tree/c.txt/inside.txt", "kept");
  EXPECT_FALSE(before.move_to_trash().ok());
  EXPECT_FALSE(trash(scratch.path() / "tree", "c.txt").ok());
  EXPECT_EQ(read_text_file(now_a_folder / "inside.txt"), "kept");

  ASSERT_TRUE(reached.move_to_trash().ok());
  EXPECT_FALSE(fs::exists(scratch.path() / "tree" / "d2.orig" / "b.txt"));
  EXPECT_EQ(read_text_file(victim), "never scanned");
}

// A file on another file system goes to the trash at that file system's top, its Path
// relative to that top.
TEST(Trash, UsesTheTrashAtTheTopOfAnotherFileSystem) {
  ScratchFolder scratch;
  const DiskImageMount other(scratch.path() / "other");
  if (!other.mounted()) GTEST_SKIP() << testing::kNeedsDiskImageText;
  const std::string uid = std::to_string(::geteuid());
  const fs::path top = other.path();
  testing::write_text_file(top / "deep/er/one.txt", "1");
  testing::write_text_file(top / "two.txt", "2");

  ASSERT_TRUE(trash(top / "deep", "er/one.txt").ok());
  const fs::path own = top / (".Trash-" + uid);
  EXPECT_EQ(read_text_file(own / "files" / "one.txt"), "1");
  EXPECT_NE(info_of(own, "one.txt").find("\nPath=deep/er/one.txt\n"), std::string::npos);
  EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);

  // A shared sticky .Trash takes the user's files in a folder named by the user's id.
  fs::create_directory(top / ".Trash");
  ::chmod((top / ".Trash").c_str(), 01777);
  ASSERT_TRUE(trash(top, "two.txt").ok());
  EXPECT_EQ(read_text_file(top / ".Trash" / uid / "files" / "two.txt"), "2");
  EXPECT_NE(info_of(top / ".Trash" / uid, "two.txt").find("\nPath=two.txt\n"), std::string::npos);
}

// A bind mount shows the home trash's file system, yet no rename crosses into another
// mount: the trash at the top of the bind mount takes the file.
// The home folder lies on a disk image of the test's own: the temporary folder may be a
// memory file system, whose files the trash refuses.
TEST(Trash, UsesTheTrashAtTheTopOfABindMountOfTheHomeFileSystem) {
  ScratchFolder scratch;
  const DiskImageMount disk(scratch.path() / "disk");
  if (!disk.mounted()) GTEST_SKIP() << testing::kNeedsDiskImageText;
  const testing::EnvironmentOverride data_home("XDG_DATA_HOME", disk.path() / "data");
  const fs::path source = disk.path() / "source", view = disk.path() / "view";
  fs::create_directories(source);
  fs::create_directories(view);
  ASSERT_EQ(::mount(source.c_str(), view.c_str(), nullptr, MS_BIND, nullptr), 0);
  const std::unique_ptr<const char, void (*)(const char*)> unmount(
      view.c_str(), [](const char* folder) { ::umount2(folder, MNT_DETACH); });
  testing::write_text_file(view / "in" / "f.txt", "bound");

  const auto result = trash(view, "in/f.txt");
  ASSERT_TRUE(result.ok()) << result.error();
  const fs::path own = view / (".Trash-" + std::to_string(::geteuid()));
  EXPECT_EQ(read_text_file(own / "files" / "f.txt"), "bound");
  EXPECT_NE(info_of(own, "f.txt").find("\nPath=in/f.txt\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(disk.path() / "data" / "Trash" / "files" / "f.txt"));
}

TEST(Trash, NeverUsesASharedTrashThatIsALinkOrNotSticky) {
  ScratchFolder scratch;
  const DiskImageMount other(scratch.path() / "other");
  if (!other.mounted()) GTEST_SKIP() << testing::kNeedsDiskImageText;
  const std::string uid = std::to_string(::geteuid());
  const fs::path top = other.path();
  fs::create_directory(top / "elsewhere");
  ::chmod((top / "elsewhere").c_str(), 01777);
  fs::create_directory_symlink(top / "elsewhere", top / ".Trash");
  testing::write_text_file(top / "a.txt", "a");
  ASSERT_TRUE(trash(top, "a.txt").ok());
  EXPECT_EQ(entries(top / "elsewhere"), "");

  fs::remove(top / ".Trash");
  fs::create_directory(top / ".Trash");  // not sticky
  testing::write_text_file(top / "b.txt", "b");
  ASSERT_TRUE(trash(top, "b.txt").ok());
  EXPECT_EQ(entries(top / ".Trash"), "");
  EXPECT_EQ(entries(top / (".Trash-" + uid) / "files"), "a.txt;b.txt;");
}

TEST(Trash, FailsWhereNoTrashOfTheFileSystemCanBeUsed) {
  ScratchFolder scratch;
  const DiskImageMount other(scratch.path() / "other");
  if (!other.mounted()) GTEST_SKIP() << testing::kNeedsDiskImageText;
  const fs::path top = other.path();
  testing::write_text_file(top / (".Trash-" + std::to_string(::geteuid())), "not a folder");
  testing::write_text_file(top / "stays.txt", "x");
  const auto result = trash(top, "stays.txt");
  EXPECT_EQ(result.error(), "No trash can take the file: Not a directory (os error 20)");
  EXPECT_EQ(read_text_file(top / "stays.txt"), "x");
}

// As the desktop's own trash: what lands in a trash on a memory file system is shown by no
// trash view and lost at unmount, so such a file is refused and stays where it is.
TEST(Trash, RefusesFileSystemsTheDesktopTrashDoesNotServe) {
  ScratchFolder scratch;
  const TmpfsMount memory(scratch.path() / "memory");
  if (!memory.mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  testing::write_text_file(memory.path() / "stays.txt", "x");
  EXPECT_EQ(trash(memory.path(), "stays.txt").error(), kTrashNotServedText);
  EXPECT_EQ(read_text_file(memory.path() / "stays.txt"), "x");
  EXPECT_EQ(entries(memory.path()), "stays.txt;");
}

}  // namespace
}  // namespace pairloom::platform
