/*
 * Tests the folder context-menu setup, the reading of a launch folder from the arguments, and the
 * opening of a file's folder, all inside the scratch folders of the hermetic test environment.
 * setup_context_menu is checked by reading back what it writes: a tree under the config home where
 * each key is a folder and each value a file, with '@' holding a key's default value, plus a
 * desktop entry under the data home. Failures are forced one step at a time by putting a folder
 * where a value file belongs, or a file where a key folder belongs.
 */
#include "commands/explorer_integration.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "platform/executable_path.hpp"

namespace pairloom {
namespace {

using testing::HermeticEnvironment;
using testing::read_text_file;
using testing::ScratchFolder;
namespace fs = std::filesystem;

// The menu's key in the tree the setup writes below the scratch config home; every check and
// blocker here is placed relative to it.
fs::path menu_key(const ScratchFolder& scratch) {
  return scratch.config_home() / "pairloom" / "registry" / "Software" / "Classes" / "Directory" /
         "shell" / "Pairloom";
}

// Every file below a folder with its content, to compare two states of the store.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[entry.path().string()] = entry.is_regular_file() ? read_text_file(entry.path()) : "<dir>";
  }
  return files;
}

TEST(ContextMenu, WritesTheEntryAndWritingItAgainLeavesTheSameEntry) {
  ScratchFolder scratch;
  const std::string program = platform::executable_path()->string();

  const auto first = setup_context_menu();
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, "Context menu registered successfully");
  const fs::path key = menu_key(scratch);
  EXPECT_EQ(read_text_file(key / "@"), "Scan Duplicate File");
  EXPECT_EQ(read_text_file(key / "Icon"), "\"" + program + "\",0");
  EXPECT_EQ(read_text_file(key / "command" / "@"), "\"" + program + "\" \"%1\"");

  const fs::path desktop_entry =
      HermeticEnvironment::get().data_home() / "applications" / "pairloom-scan-folder.desktop";
  const std::string entry = read_text_file(desktop_entry);
  // Each expected line is searched with a newline on both sides, so a key such as Name= only
  // matches as a whole line and never inside GenericName=.
  EXPECT_NE(entry.find("\nName=Scan Duplicate File\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=\"" + program + "\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=inode/directory;\n"), std::string::npos) << entry;

  // Running the setup again must leave every file and folder of the tree, and the desktop entry,
  // exactly as the first run wrote them.
  const auto before = snapshot(scratch.config_home());
  ASSERT_TRUE(setup_context_menu().ok());
  EXPECT_EQ(snapshot(scratch.config_home()), before);
  EXPECT_EQ(read_text_file(desktop_entry), entry);
}

TEST(ContextMenu, FailsWithTheTextOfTheFirstStepThatFailed) {
  const struct {
    const char* blocker;  // a folder where the store needs a file, or a file where a folder
    bool blocker_is_folder;
    const char* failure;
  } cases[] = {
      {"", false, "Failed to create registry key: Not a directory (os error 20)"},
      {"@", true, "Failed to set context menu text: Is a directory (os error 21)"},
      {"command", false, "Failed to create command subkey: Not a directory (os error 20)"},
      {"command/@", true, "Failed to set command value: Is a directory (os error 21)"},
  };
  // Each case gets a fresh scratch folder, so its one blocker is the only thing that can make a
  // step fail, and the error must name that step.
  for (const auto& c : cases) {
    ScratchFolder scratch;
    // An empty blocker name blocks the pairloom folder itself, so the very first step, creating
    // the key, fails.
    const fs::path blocker = std::string(c.blocker).empty() ? scratch.config_home() / "pairloom"
                                                            : menu_key(scratch) / c.blocker;
    if (c.blocker_is_folder) {
      fs::create_directories(blocker);
    } else {
      testing::write_text_file(blocker, "");
    }
    const auto result = setup_context_menu();
    ASSERT_FALSE(result.ok()) << c.blocker;
    EXPECT_EQ(result.error(), c.failure);
  }

  // The icon is not worth a failure; what came before a failing step stays written.
  ScratchFolder scratch;
  // A folder in the Icon value's place makes the icon write fail, which the setup passes over; the
  // file at command then stops the following step.
  fs::create_directories(menu_key(scratch) / "Icon");
  testing::write_text_file(menu_key(scratch) / "command", "");
  EXPECT_EQ(setup_context_menu().error(),
            "Failed to create command subkey: Not a directory (os error 20)");
  EXPECT_EQ(read_text_file(menu_key(scratch) / "@"), "Scan Duplicate File");
}

TEST(LaunchDir, ReadsTheFirstArgumentWhenItNamesAFolder) {
  ScratchFolder scratch;
  const std::string blank = scratch.folder("Some Folder").string();
  const std::string other = scratch.folder("other").string();
  const std::string file = scratch.file("file.txt").string();
  fs::create_directory_symlink(blank, scratch.path() / "link");
  const std::string link = (scratch.path() / "link").string();
  const std::string relative = fs::relative(other, fs::current_path()).string();

  using Args = std::vector<std::string>;
  // The first argument after the program name comes back exactly as given, with trailing slash,
  // link and relative form kept, when it names a folder; a flag, a file or a missing path gives
  // nullopt, and a later argument is not looked at.
  const std::pair<Args, std::optional<std::string>> cases[] = {
      {{"pairloom"}, std::nullopt},
      {{}, std::nullopt},
      {{"pairloom", "--flag"}, std::nullopt},
      {{"pairloom", "-x"}, std::nullopt},
      {{"pairloom", blank}, blank},
      {{"pairloom", blank + "/"}, blank + "/"},
      {{"pairloom", link}, link},
      {{"pairloom", relative}, relative},
      {{"pairloom", file}, std::nullopt},
      {{"pairloom", other, blank}, other},
      {{"pairloom", file, blank}, std::nullopt},
      {{"pairloom", blank + "/missing"}, std::nullopt},
      {{"pairloom", "--" + blank}, std::nullopt},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_EQ(launch_dir(arguments), expected) << (arguments.size() > 1 ? arguments[1] : "");
  }

  // A name holding the byte 0xFF, which is never valid UTF-8, is refused although the folder
  // exists.
  const std::string invalid = (scratch.path() / "bad\xFF").string();
  fs::create_directory(invalid);
  EXPECT_EQ(launch_dir(Args{"pairloom", invalid}), std::nullopt);
}

// Without a file manager on the session bus, the parent folder goes to the default handler
// of folders: the test environment's stand-in, which notes what it was given.
TEST(OpenFilePath, OpensTheParentFolderWithTheDefaultHandlerWithoutWaiting) {
  ScratchFolder scratch;
  const fs::path folder = scratch.folder("shown folder");
  const fs::path revealed = HermeticEnvironment::get().revealed_file();
  // Removing the old note first keeps a note from an earlier test from passing this one.
  fs::remove(revealed);

  // The file itself need not exist: only its parent folder is handed on, and the call returns
  // before the handler has run.
  ASSERT_TRUE(open_file_path((folder / "missing file.txt").string()).ok());
  std::string noted;
  // Polls up to 100 times at 50 ms, about five seconds, because the handler writes its note after
  // open_file_path has returned.
  for (int i = 0; i < 100 && noted.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    noted = read_text_file(revealed);
  }
  EXPECT_EQ(noted, folder.string() + "\n");
}

}  // namespace
}  // namespace pairloom
