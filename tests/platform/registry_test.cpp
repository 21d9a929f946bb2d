/*
 * Checks that RegistryKey keeps keys as nested folders and values as files under the scratch
 * configuration home. The default value "" is stored in a file named "@", a later write replaces
 * an earlier one, and subkeys become subfolders. Key paths and value names that would leave their
 * key are refused.
 */
#include "platform/registry.hpp"

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"

namespace pairloom::platform {
namespace {

using testing::read_text_file;
using testing::ScratchFolder;
namespace fs = std::filesystem;

// The backslash-separated key path "Software\\Example" is expected as the folders Software/Example
// below pairloom/registry.
TEST(Registry, KeysAreFoldersAndValuesFilesBelowTheUsersConfiguration) {
  ScratchFolder scratch;
  auto key = RegistryKey::create("Software\\Example");
  ASSERT_TRUE(key.ok()) << key.error();
  ASSERT_TRUE(key->set_string("", "default text").ok());
  ASSERT_TRUE(key->set_string("Name", "first").ok());
  ASSERT_TRUE(key->set_string("Name", "second").ok());
  auto sub = key->create_subkey("sub key");
  ASSERT_TRUE(sub.ok());
  // Even an empty default value creates the "@" file that is checked below.
  ASSERT_TRUE(sub->set_string("", "").ok());

  const fs::path folder = scratch.config_home() / "pairloom" / "registry" / "Software" / "Example";
  EXPECT_EQ(read_text_file(folder / "@"), "default text");
  EXPECT_EQ(read_text_file(folder / "Name"), "second");
  EXPECT_TRUE(fs::exists(folder / "sub key" / "@"));
  EXPECT_EQ(*key->get_string("Name"), "second");
  // A second key opened on the same path reads what the first one wrote, so values live on disk
  // rather than in the object.
  EXPECT_EQ(*RegistryKey::create("Software\\Example")->get_string(""), "default text");
  // The three entries are "@", "Name" and "sub key". A temporary file left over from replacing
  // "Name" would make it four.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3)
      << "no scratch files are left behind";
}

TEST(Registry, RefusesNamesThatWouldLeaveTheirKey) {
  ScratchFolder scratch;
  // Refused in turn: a ".." component, a forward slash, an empty component between doubled
  // backslashes, a leading backslash, and a "." name.
  for (const char* path : {"a\\..\\b", "a/b", "a\\\\b", "\\a", "."}) {
    EXPECT_EQ(RegistryKey::create(path).error(), "Invalid argument (os error 22)") << path;
  }
  auto key = RegistryKey::create("a");
  ASSERT_TRUE(key.ok());
  EXPECT_FALSE(key->set_string("../escape", "x").ok());
  EXPECT_FALSE(key->create_subkey("..").ok());
  // A value that was never set reports the OS's no-such-file text instead of an empty string.
  EXPECT_EQ(key->get_string("missing").error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace pairloom::platform
