#include "platform/trash.hpp"

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"

namespace pairloom::platform {
namespace {

using testing::HermeticEnvironment;
using testing::read_text_file;
using testing::ScratchFolder;
namespace fs = std::filesystem;

TEST(Trash, MovesTheFileIntoTheUsersTrashWithItsRestoreInformation) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("keep/trash-me-once.txt", "content");
  ASSERT_TRUE(move_to_trash(file).ok());

  EXPECT_FALSE(fs::exists(file));
  const auto& environment = HermeticEnvironment::get();
  EXPECT_EQ(read_text_file(environment.trash_files() / "trash-me-once.txt"), "content");
  const std::string info =
      read_text_file(environment.data_home() / "Trash" / "info" / "trash-me-once.txt.trashinfo");
  EXPECT_NE(info.find("Path=" + file.string()), std::string::npos) << info;
}

TEST(Trash, FailsForAMissingFileAndWhenNoTrashCanBeMade) {
  ScratchFolder scratch;
  EXPECT_FALSE(move_to_trash(scratch.path() / "missing.txt").ok());

  // A file where the trash folder should be: the trash cannot be made, the file stays.
  const auto& environment = HermeticEnvironment::get();
  const fs::path trash = environment.data_home() / "Trash";
  const fs::path aside = environment.data_home() / "Trash.aside";
  if (fs::exists(trash)) fs::rename(trash, aside);
  testing::write_text_file(trash, "not a folder");
  const fs::path file = scratch.file("stays.txt", "x");
  const auto result = move_to_trash(file);
  fs::remove(trash);
  if (fs::exists(aside)) fs::rename(aside, trash);

  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.error().empty());
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace pairloom::platform
