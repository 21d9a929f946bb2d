// The walker reads folders on several threads; what it yields must still be exactly what a
// plain sequential depth-first walk yields, item by item.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/temp_tree.hpp"
#include "../support/unprivileged.hpp"
#include "platform/directory_walker.hpp"
#include "reference_walk.hpp"

namespace pairloom::platform {
namespace {

using ::pairloom::testing::TempTree;
using testing::reference_lines;
using testing::SkipRule;
using testing::walker_lines;

// ASSERT inside a void helper ends only this call; the calling test goes on and reports the
// failure at its end.
void make_folder(const std::string& path) {
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

void make_files(const std::string& folder, int count, const std::string& prefix = "f") {
  for (int index = 0; index < count; ++index) {
    const std::string path = folder + "/" + prefix + std::to_string(index);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    // Each file holds index % 7 bytes taken from its own path, so sizes run from 0 to 6: f9 gets 2
    // bytes.
    ASSERT_EQ(::write(fd, path.data(), static_cast<std::size_t>(index % 7)), index % 7);
    ::close(fd);
  }
}

// Folders `branching` wide and `levels` deep, each holding `files` files.
void make_bushy(const std::string& folder, int branching, int levels, int files) {
  // Files come before the subfolders d0, d1 and so on; with (6, 4, 14) that makes 1 + 6 + 36 + 216
  // + 1296 = 1555 folders of 14 files each, 21770 files in all.
  make_files(folder, files);
  if (levels == 0) return;
  for (int index = 0; index < branching; ++index) {
    const std::string below = folder + "/d" + std::to_string(index);
    make_folder(below);
    make_bushy(below, branching, levels - 1, files);
  }
}

struct TreeCase {
  const char* name;
  std::function<void(const TempTree&)> build;
};

const TreeCase kTrees[] = {
    {"deep nesting",
     [](const TempTree& tree) {
       std::string folder = tree.root();
       // 150 nested folders named n, with a side folder s<level> holding one file at each level,
       // three files at every tenth level, and at level 100 a folder of 1500 files followed by an
       // empty folder x.
       for (int level = 0; level < 150; ++level) {
         // A folder beside each level keeps that level waiting while the walk goes deeper.
         const std::string side = folder + "/s" + std::to_string(level);
         make_folder(side);
         make_files(side, 1);
         folder += "/n";
         make_folder(folder);
         if (level % 10 == 0) make_files(folder, 3);
         if (level == 100) {
           make_folder(folder + "/side");
           make_files(folder + "/side", 1500);
           make_folder(folder + "/side/x");
         }
       }
     }},
    {"wide folders",
     [](const TempTree& tree) {
       // Large enough that its entries are read in several parts, with folders in each.
       const std::string wide = tree.path("wide");
       make_folder(wide);
       make_files(wide, 2500);
       // 300 subfolders, each with 4 files and an inner folder of 2 files, beside 2500 files in
       // the same folder.
       for (int index = 0; index < 300; ++index) {
         const std::string below = wide + "/sub" + std::to_string(index);
         make_folder(below);
         make_files(below, 4);
         make_folder(below + "/inner");
         make_files(below + "/inner", 2);
       }
       make_files(tree.root(), 5, "top");
     }},
    {"many folders beyond the read-ahead",
     [](const TempTree& tree) { make_bushy(tree.root(), 6, 4, 14); }},
    {"links and other entries",
     [](const TempTree& tree) {
       make_bushy(tree.root(), 3, 2, 2);
       // Links to a folder, to a file and to nothing; none of them is to be entered.
       ASSERT_EQ(::symlink(tree.path("d0").c_str(), tree.path("d1/to-folder").c_str()), 0);
       ASSERT_EQ(::symlink(tree.path("f0").c_str(), tree.path("d1/to-file").c_str()), 0);
       ASSERT_EQ(::symlink(tree.path("gone").c_str(), tree.path("d2/dangling").c_str()), 0);
       // A relative link back to d2: a walk that entered it would go through the same folders
       // again.
       ASSERT_EQ(::symlink("..", tree.path("d2/d0/up").c_str()), 0);
       // A named pipe, an entry that is neither file, folder nor link.
       ASSERT_EQ(::mkfifo(tree.path("d0/pipe").c_str(), 0644), 0);
     }},
};

// Each tree is walked without a limit and with limits 1, 2 and 3.
const std::size_t kDepths[] = {DirectoryWalker::kNoDepthLimit, 1, 2, 3};

const struct {
  const char* name;
  SkipRule skip;
} kSkips[] = {
    {"nothing skipped", [](const std::string&) { return false; }},
    {"folders ending in 1 or 3 skipped",
     [](const std::string& path) { return path.ends_with("1") || path.ends_with("3"); }},
    {"all but one branch skipped",
     [](const std::string& path) {
       // Skips a path whose last part starts with /d unless it starts with /d0: /d2 is skipped,
       // while /d0 and /sub5 are kept.
       const auto slash = path.rfind('/');
       return slash != std::string::npos && path.compare(slash, 3, "/d0") != 0 &&
              path.compare(slash, 2, "/d") == 0;
     }},
};

// 4 trees × 4 depths × 3 skip rules give 48 comparisons, each tree built once and shared by its
// 12.
TEST(DirectoryWalkerOrderTest, YieldsWhatASequentialWalkYieldsOnEveryTree) {
  for (const TreeCase& tree_case : kTrees) {
    TempTree tree;
    tree_case.build(tree);
    for (const std::size_t depth : kDepths) {
      for (const auto& skip : kSkips) {
        SCOPED_TRACE(std::string(tree_case.name) + ", " + skip.name + ", depth " +
                     std::to_string(depth));
        const auto expected = reference_lines(tree.root(), depth, skip.skip);
        // ASSERT stops at the first mismatch, so the trace names the case that failed.
        ASSERT_EQ(walker_lines(tree.root(), depth, skip.skip), expected);
      }
    }
  }
}

TEST(DirectoryWalkerOrderTest, FoldersThatCannotBeListedGiveTheSameItemsAsASequentialWalk) {
  // The tree goes under a folder others can reach, for the unprivileged walks below; the test is
  // skipped when there is none.
  const auto base = ::pairloom::testing::temp_folder_others_can_reach();
  if (!base) GTEST_SKIP() << ::pairloom::testing::kNoReachableTempText;
  TempTree tree(*base);
  make_bushy(tree.root(), 5, 3, 6);
  for (const char* locked : {"d0", "d1/d2", "d3/d3/d4", "d4/d0/d0"}) {
    // Mode 0 on four folders at different depths: none of them can be listed or entered.
    ASSERT_EQ(::chmod(tree.path(locked).c_str(), 0), 0);
  }
  // A folder that can be entered but not listed, and one that can be listed but not entered.
  ASSERT_EQ(::chmod(tree.path("d2/d1").c_str(), 0311), 0);
  // 0311 allows entry but no listing, 0644 allows listing but no entry.
  ASSERT_EQ(::chmod(tree.path("d2/d2").c_str(), 0644), 0);

  // A root process would pass these permission bits, so both walks run through run_unprivileged;
  // the text gathers a "differs" note for each skip rule where the walks disagree, then every
  // error line of the sequential walk.
  const auto report = ::pairloom::testing::run_unprivileged([&] {
    std::string text;
    for (const auto& skip : kSkips) {
      const auto expected = reference_lines(tree.root(), DirectoryWalker::kNoDepthLimit, skip.skip);
      const auto actual = walker_lines(tree.root(), DirectoryWalker::kNoDepthLimit, skip.skip);
      if (actual != expected) text += std::string(skip.name) + " differs\n";
      for (const std::string& line : expected) {
        if (line.find(" error ") != std::string::npos) text += line + "\n";
      }
    }
    return text;
  });
  ASSERT_TRUE(report.has_value());
  // No rule may disagree, and the expected errors must name the locked folders, with the system's
  // message after the path.
  EXPECT_THAT(*report, ::testing::Not(::testing::HasSubstr("differs")));
  EXPECT_THAT(*report, ::testing::HasSubstr("/d1/d2 Permission denied"));
  EXPECT_THAT(*report, ::testing::HasSubstr("/d2/d1 Permission denied"));
}

std::size_t thread_count() {
  std::size_t count = 0;
  // Each thread of this process has a folder in /proc/self/task; the entries starting with a dot
  // are . and .. only.
  DIR* tasks = ::opendir("/proc/self/task");
  while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
  ::closedir(tasks);
  return count;
}

// The tree holds 1 + 1554 + 21770 = 23325 items, so even stopping after 3000 leaves the walk
// unfinished.
TEST(DirectoryWalkerOrderTest, ACallerThatStopsEarlyEndsTheWalkAndItsThreads) {
  TempTree tree;
  make_bushy(tree.root(), 6, 4, 14);
  const std::size_t threads_before = thread_count();
  for (const std::size_t stop_after : {1, 2, 50, 3000}) {
    SCOPED_TRACE(stop_after);
    {
      // The inner block destroys the walker before the threads are counted again.
      DirectoryWalker walker(tree.root());
      for (std::size_t taken = 0; taken < stop_after; ++taken) ASSERT_TRUE(walker.next());
    }
    // Every thread the walker started must be gone once it is destroyed.
    EXPECT_EQ(thread_count(), threads_before);
  }
}

}  // namespace
}  // namespace pairloom::platform
