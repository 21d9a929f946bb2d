// The trash folders a scan leaves out: the home trash wherever the walk meets it, and the
// trash folders at the top of the scanned file system; a root in a trash is scanned.
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/recording_scan.hpp"
#include "../support/temp_tree.hpp"
#include "../support/tmpfs_mount.hpp"
#include "engine/duplicate_scan.hpp"

namespace pairloom::engine {
namespace {

using testing::pattern_bytes;
using testing::ScanRecorder;
using testing::TempTree;
using ::testing::UnorderedElementsAre;

Result<void> run_here(Task task) {
  task();
  return {};
}

// Each scanned group's files, for a scan of `root` in both modes.
std::vector<std::vector<std::string>> scan_groups(const std::string& root) {
  std::vector<std::vector<std::string>> found;
  for (const char* mode : {"deep", "fast"}) {
    auto recorder = std::make_shared<ScanRecorder>();
    const ScanOptions options{[] { return std::chrono::steady_clock::now(); }, run_here};
    EXPECT_TRUE(start_duplicate_scan(recorder->context(),
                                     ScanArguments{root, scan_mode_of(mode), {}, {"all"}}, options)
                    .ok());
    std::vector<std::vector<std::string>> groups;
    for (const DuplicateGroup& group : recorder->groups()) groups.push_back(group.files);
    if (mode == std::string_view("deep")) {
      found = groups;
    } else {
      EXPECT_EQ(groups.size(), found.size()) << "fast and deep differ for " << root;
    }
  }
  return found;
}

// Points $XDG_DATA_HOME at a folder of the test, and back when done.
class DataHome {
 public:
  explicit DataHome(const std::string& folder) {
    if (const char* value = ::getenv("XDG_DATA_HOME")) saved_ = value;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~DataHome() {
    if (saved_) {
      ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(DuplicateScanTrashTest, LeavesTheHomeTrashOutUnlessTheScanStartsInIt) {
  TempTree tree;
  const DataHome data_home(tree.path("home/.local/share"));
  const std::string photo = pattern_bytes(3000, 1);
  tree.write("home/Pictures/backup/img9.jpg", photo);
  const std::string trashed = tree.write("home/.local/share/Trash/files/img9.jpg", photo);
  tree.write("home/.local/share/Trash/info/img9.jpg.trashinfo", "[Trash Info]\n");
  const std::string other = tree.write("home/.local/share/Trash/files/img9 (2).jpg", photo);
  // Only the home trash is one: another folder of that name is scanned.
  const std::string note = pattern_bytes(500, 2);
  const std::string kept = tree.write("home/Documents/Trash/note.txt", note);
  const std::string copy = tree.write("home/Documents/note.txt", note);

  EXPECT_THAT(scan_groups(tree.path("home")),
              UnorderedElementsAre(UnorderedElementsAre(kept, copy)));
  // Reached through a link to the home, it is the same trash.
  tree.link(tree.path("home"), "home-link");
  EXPECT_EQ(scan_groups(tree.path("home-link")).size(), 1u);

  for (const char* root : {"home/.local/share/Trash", "home/.local/share/Trash/files"}) {
    EXPECT_THAT(scan_groups(tree.path(root)),
                UnorderedElementsAre(UnorderedElementsAre(trashed, other)))
        << root;
  }
}

TEST(DuplicateScanTrashTest, LeavesTheTrashAtTheTopOfTheScannedFileSystemOut) {
  TempTree tree;
  testing::TmpfsMount disk(tree.path("disk"));
  if (!disk.mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  const DataHome data_home(tree.path("data"));
  const std::string uid = std::to_string(::geteuid());
  const std::string content = pattern_bytes(2000, 3);
  tree.write("disk/a.bin", content);
  const std::string own_a = tree.write("disk/.Trash-" + uid + "/files/a.bin", content);
  const std::string own_b = tree.write("disk/.Trash-" + uid + "/files/b.bin", content);
  tree.write("disk/.Trash/" + uid + "/files/a.bin", content);
  // Below the top, a folder of that name is no trash.
  const std::string inner = tree.write("disk/sub/.Trash-" + uid + "/c.bin", pattern_bytes(900, 4));
  const std::string outer = tree.write("disk/sub/c.bin", pattern_bytes(900, 4));

  EXPECT_THAT(scan_groups(tree.path("disk")),
              UnorderedElementsAre(UnorderedElementsAre(inner, outer)));
  EXPECT_THAT(scan_groups(tree.path("disk/.Trash-" + uid)),
              UnorderedElementsAre(UnorderedElementsAre(own_a, own_b)));
}

}  // namespace
}  // namespace pairloom::engine
