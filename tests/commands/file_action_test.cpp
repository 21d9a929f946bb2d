/*
 * Tests path_below_root, which cuts a scanned path down to its part below the scan root, and the
 * carrying out of the actions that file_action_named accepts.
 */
#include "removal/file_action.hpp"

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"

namespace pairloom {
namespace {

using testing::ScratchFolder;
namespace fs = std::filesystem;

TEST(DuplicateActions, TakesThePartOfAPathBelowTheRootAsTheWalkJoinedIt) {
  const struct {
    const char* root;
    const char* path;
    std::optional<std::string_view> relative;
  } cases[] = {
      {"/data/tree", "/data/tree/a/b.txt", "a/b.txt"},
      {"/data/tree/", "/data/tree/a/b.txt", "a/b.txt"},
      {"/", "/etc/hostname", "etc/hostname"},
      {"tree", "tree/b.txt", "b.txt"},
      {"/data/tree", "/data/tree2/b.txt", std::nullopt},
      {"/data/tree", "/data/tree", std::nullopt},
      {"/data/tree", "/data/tree/", std::nullopt},
      {"/data/tree", "/elsewhere/b.txt", std::nullopt},
      {"", "/data/tree/b.txt", std::nullopt},
  };
  for (const auto& [root, path, relative] : cases) {
    EXPECT_EQ(path_below_root(root, path), relative) << root << " " << path;
  }
}

TEST(DuplicateActions, CarriesOutOnlyTheThreeExactActions) {
  ScratchFolder scratch;
  scratch.file("a/file.txt", "x");
  const auto file = platform::FileBelow::reach(scratch.path(), "a/file.txt");
  // Names match only exactly and in lower case; any other spelling gives no action.
  for (const char* action : {"Trash", "DELETE", "copy", ""}) {
    EXPECT_FALSE(file_action_named(action).has_value()) << action;
  }
  // A move without a destination fails and leaves the file where it was.
  EXPECT_FALSE(carry_out_file_action(*file_action_named("move"), file, std::nullopt).ok());
  EXPECT_TRUE(fs::exists(scratch.path() / "a" / "file.txt"));

  EXPECT_TRUE(
      carry_out_file_action(*file_action_named("move"), file, scratch.folder("b").string()).ok());
  EXPECT_TRUE(fs::exists(scratch.path() / "b" / "file.txt"));
  const auto moved = platform::FileBelow::reach(scratch.path(), "b/file.txt");
  EXPECT_TRUE(carry_out_file_action(*file_action_named("delete"), moved, std::nullopt).ok());
  EXPECT_FALSE(fs::exists(scratch.path() / "b" / "file.txt"));
}

}  // namespace
}  // namespace pairloom
