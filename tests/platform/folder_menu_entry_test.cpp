#include "platform/folder_menu_entry.hpp"

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"

namespace pairloom::platform {
namespace {

using testing::HermeticEnvironment;
using testing::read_text_file;

std::string written_entry() {
  return read_text_file(HermeticEnvironment::get().data_home() / "applications" /
                        "pairloom-scan-folder.desktop");
}

TEST(FolderMenuEntry, WritesADesktopEntryForFolders) {
  ASSERT_TRUE(write_folder_menu_entry("Scan Duplicate File", "/opt/Pairloom/pairloom").ok());
  EXPECT_EQ(written_entry(),
            "[Desktop Entry]\nType=Application\nName=Scan Duplicate File\n"
            "Exec=\"/opt/Pairloom/pairloom\" %f\nMimeType=inode/directory;\nNoDisplay=true\n"
            "Terminal=false\n");
}

// Inside the quotes ", `, $ and \ take a backslash; a value's backslashes are doubled once
// more; a percent sign is doubled so that it is no field code.
TEST(FolderMenuEntry, QuotesTheProgramPathForTheExecKey) {
  ASSERT_TRUE(write_folder_menu_entry("Scan", "/opt/my \"app\"/$HOME/50%/a\\b").ok());
  EXPECT_NE(
      written_entry().find("\nExec=\"/opt/my \\\\\"app\\\\\"/\\\\$HOME/50%%/a\\\\\\\\b\" %f\n"),
      std::string::npos)
      << written_entry();
}

}  // namespace
}  // namespace pairloom::platform
