/*
 * Checks DirectoryWalker item by item: order, metadata, links and mount points, skipping, depth
 * limits, unreadable folders and very deep or long paths. describe turns each item into a line
 * "depth type path" or "depth error path". walk_all drains a walker through next() until it
 * returns nothing. listing_order gives the raw readdir order that the expected lines follow. Tests
 * needing root, a mount point or an unprivileged run skip themselves when that is not at hand.
 */
#include "platform/directory_walker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/temp_tree.hpp"
#include "../support/unprivileged.hpp"

namespace pairloom::platform {
namespace {

using ::testing::ElementsAre;
using testing::TempTree;

// One line per item: "depth type path", with the path relative to `root` ("" for the root
// itself), or "depth error path".
std::string describe(const WalkItem& item, const std::string& root) {
  // Drops the root and the separator after it: root /t and path /t/a/x give a/x, and the root
  // itself gives an empty string.
  const auto relative = [&](const std::string& path) {
    return path.size() > root.size() ? path.substr(root.size() + 1) : std::string();
  };
  // An error line carries its depth and path but not its message.
  if (const auto* error = std::get_if<WalkError>(&item)) {
    return std::to_string(error->depth) + " error " + relative(error->path);
  }
  const auto& entry = std::get<WalkEntry>(item);
  // at() throws for a type missing from the map, so an unnamed EntryType surfaces as an exception
  // rather than a blank word.
  static const std::map<EntryType, std::string> kNames = {{EntryType::kFile, "file"},
                                                          {EntryType::kDirectory, "dir"},
                                                          {EntryType::kLink, "link"},
                                                          {EntryType::kOther, "other"}};
  return std::to_string(entry.depth) + " " + kNames.at(entry.type) + " " + relative(entry.path);
}

// next() hands back an empty optional once the walk is over.
std::vector<std::string> walk_all(DirectoryWalker walker, const std::string& root) {
  std::vector<std::string> lines;
  while (auto item = walker.next()) lines.push_back(describe(*item, root));
  return lines;
}

std::vector<std::string> walk_all(const std::string& root,
                                  std::size_t max_depth = DirectoryWalker::kNoDepthLimit) {
  return walk_all(DirectoryWalker(root, max_depth), root);
}

// The names of a folder in the order the file system lists them.
std::vector<std::string> listing_order(const std::string& folder) {
  // Skips . and .. but keeps the file system's order, which the walker is expected to follow.
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

TEST(DirectoryWalkerTest, YieldsTheRootFirstThenEachFolderDirectlyFollowedByItsContents) {
  TempTree tree;
  tree.write("a/x", "1");
  tree.write("a/b/y", "22");
  tree.write("c", "333");
  tree.make_folder("d");

  const std::vector<std::string> lines = walk_all(tree.root());
  // Root, a, x, b, y, c and d make seven items.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "0 dir ");

  // The root's entries come in listing order, each folder's contents right after it.
  std::vector<std::string> expected = {"0 dir "};
  // Builds the expected lines depth first: each name in listing order, and right after a folder
  // its own contents one level deeper. lstat keeps the check from following links; this tree has
  // none, so file and dir are the only types needed.
  std::function<void(const std::string&, std::size_t)> expect_folder =
      [&](const std::string& relative, std::size_t depth) {
        const std::string full = relative.empty() ? tree.root() : tree.path(relative);
        for (const std::string& name : listing_order(full)) {
          const std::string child = relative.empty() ? name : relative + "/" + name;
          struct stat info {};
          ::lstat(tree.path(child).c_str(), &info);
          const bool folder = S_ISDIR(info.st_mode);
          expected.push_back(std::to_string(depth) + (folder ? " dir " : " file ") + child);
          if (folder) expect_folder(child, depth + 1);
        }
      };
  // The root's own entries sit at depth 1.
  expect_folder("", 1);
  EXPECT_EQ(lines, expected);
}

TEST(DirectoryWalkerTest, EntriesCarryTheirMetadataAndJoinedPaths) {
  TempTree tree;
  const std::string file = tree.write("folder/data.bin", std::string(1234, 'x'));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);

  DirectoryWalker walker(tree.root() + "/");  // a trailing separator is not doubled
  std::vector<WalkEntry> entries;
  while (auto item = walker.next()) entries.push_back(std::get<WalkEntry>(*item));
  ASSERT_EQ(entries.size(), 3u);
  // The root path is kept exactly as given; children are joined with one separator, giving
  // root/folder.
  EXPECT_EQ(entries[0].path, tree.root() + "/");
  EXPECT_EQ(entries[1].path, tree.root() + "/folder");
  EXPECT_EQ(entries[2].path, file);
  EXPECT_EQ(entries[2].depth, 2u);
  EXPECT_TRUE(entries[2].is_file());
  EXPECT_EQ(entries[2].length, 1234u);
  // The times come from the same stat fields, down to the nanosecond.
  EXPECT_EQ(entries[2].modified_seconds, info.st_mtim.tv_sec);
  EXPECT_EQ(entries[2].modified_nanoseconds, info.st_mtim.tv_nsec);
}

TEST(DirectoryWalkerTest, LinksBelowTheRootAreYieldedAndNeverFollowed) {
  TempTree tree;
  tree.write("target/inside", "data");
  // The three links all sit in walked, pointing at a folder, a file and a missing name.
  tree.link(tree.path("target"), "walked/folder-link");
  tree.link(tree.path("target/inside"), "walked/file-link");
  tree.link(tree.path("nowhere"), "walked/dangling");

  auto lines = walk_all(tree.path("walked"));
  // Everything after the root is sorted, since the order within one folder is the file system's.
  std::sort(lines.begin() + 1, lines.end());
  // All three are links at depth 1 and none is entered: nothing from target appears.
  EXPECT_THAT(lines,
              ElementsAre("0 dir ", "1 link dangling", "1 link file-link", "1 link folder-link"));
}

TEST(DirectoryWalkerTest, ARootThatLinksToAFolderIsListed) {
  TempTree tree;
  tree.write("target/inside", "data");
  const std::string root = tree.link(tree.path("target"), "root-link");

  // Unlike links below it, the root is followed and listed as a folder with its one file.
  EXPECT_THAT(walk_all(root), ElementsAre("0 dir ", "1 file inside"));
}

TEST(DirectoryWalkerTest, ARootThatIsAFileOrMissingYieldsOneItem) {
  TempTree tree;
  const std::string file = tree.write("only", "x");
  DirectoryWalker walker(file);
  auto item = walker.next();
  ASSERT_TRUE(item.has_value());
  // A file root yields its own entry, and then the walk ends.
  EXPECT_TRUE(std::get<WalkEntry>(*item).is_file());
  EXPECT_FALSE(walker.next().has_value());

  const std::string missing = tree.path("missing");
  DirectoryWalker missing_walker(missing);
  item = missing_walker.next();
  ASSERT_TRUE(item.has_value());
  const auto& error = std::get<WalkError>(*item);
  EXPECT_EQ(error.path, missing);
  // The message is the system's text followed by the error number in parentheses.
  EXPECT_EQ(error.message, "No such file or directory (os error 2)");
  EXPECT_FALSE(missing_walker.next().has_value());
}

TEST(DirectoryWalkerTest, SkippingAFolderLeavesItsContentsUnlisted) {
  TempTree tree;
  tree.write("skipped/deep/file", "x");
  tree.write("kept/file", "y");

  DirectoryWalker walker(tree.root());
  std::vector<std::string> lines;
  while (auto item = walker.next()) {
    lines.push_back(describe(*item, tree.root()));
    const auto* entry = std::get_if<WalkEntry>(&*item);
    // Called right after the folder's own entry, so deep and deep/file never appear while the
    // folder itself is still listed.
    if (entry != nullptr && entry->path.ends_with("/skipped")) walker.skip_current_dir();
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_THAT(lines, ElementsAre("0 dir ", "1 dir kept", "1 dir skipped", "2 file kept/file"));
}

TEST(DirectoryWalkerTest, AMaximumDepthYieldsFoldersAtThatDepthWithoutListingThem) {
  TempTree tree;
  tree.write("a/b/c/file", "x");

  // a/b is yielded at the limit but not opened, so a/b/c is absent; with a limit of 0 only the
  // root comes out.
  EXPECT_THAT(walk_all(tree.root(), 2), ElementsAre("0 dir ", "1 dir a", "2 dir a/b"));
  EXPECT_THAT(walk_all(tree.root(), 0), ElementsAre("0 dir "));
}

TEST(DirectoryWalkerTest, AFolderOnAnotherFileSystemCountsAsALink) {
  struct stat root {
  }, proc{};
  // /proc counts as a mount point only when its device differs from that of /.
  if (::stat("/", &root) != 0 || ::stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev) {
    GTEST_SKIP() << "/proc is not a mount point here";
  }
  // Depth 1 yields the root's entries without entering any of them.
  DirectoryWalker walker("/", 1);
  std::optional<EntryType> type;
  while (auto item = walker.next()) {
    const auto* entry = std::get_if<WalkEntry>(&*item);
    if (entry != nullptr && entry->path == "/proc") type = entry->type;
  }
  // The optional stays empty, and the check fails, if /proc never came out.
  EXPECT_EQ(type, EntryType::kLink);
}

// A bind mount for the length of a test.
class BindMount {
 public:
  // On failure the system's message is kept and nothing is mounted, so the destructor leaves the
  // target alone.
  BindMount(const std::string& source, const std::string& target) : target_(target) {
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      error_ = std::strerror(errno);
    }
  }
  ~BindMount() {
    // MNT_DETACH unmounts lazily, so the call returns even if the mount is still in use.
    if (error_.empty()) ::umount2(target_.c_str(), MNT_DETACH);
  }
  // Not copyable, so exactly one object unmounts each mount.
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  const std::string& error() const { return error_; }

 private:
  std::string target_;
  std::string error_;
};

TEST(DirectoryWalkerTest, ABindMountOfTheSameFileSystemCountsAsALink) {
  if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  TempTree tree;
  tree.write("data/thesis.txt", "x");
  tree.make_folder("data/loop");
  tree.make_folder("view");
  // view shows data again; loop mounts the whole tree inside data, so a walk that entered it would
  // never end. loop is destroyed first, in reverse order of declaration.
  const BindMount view(tree.path("data"), tree.path("view"));
  const BindMount loop(tree.root(), tree.path("data/loop"));  // the root again, inside itself
  if (!view.error().empty() || !loop.error().empty()) {
    GTEST_SKIP() << "mount --bind failed: " << view.error() << loop.error();
  }

  // With or without a depth limit, both mount points come out as links at their depth and neither
  // is entered.
  for (const std::size_t depth : {DirectoryWalker::kNoDepthLimit, std::size_t{2}}) {
    auto lines = walk_all(tree.root(), depth);
    std::sort(lines.begin(), lines.end());
    EXPECT_THAT(lines, ElementsAre("0 dir ", "1 dir data", "1 link view", "2 file data/thesis.txt",
                                   "2 link data/loop"));
  }
  // A root that is itself a mount point is listed.
  auto lines = walk_all(tree.path("view"));
  std::sort(lines.begin(), lines.end());
  // From view, loop comes out as a plain folder with nothing listed below it.
  EXPECT_THAT(lines, ElementsAre("0 dir ", "1 dir loop", "1 file thesis.txt"));
}

TEST(DirectoryWalkerTest, AFileBoundOntoAnotherNameCountsAsALink) {
  if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  TempTree tree;
  tree.write("a/only.dat", "the only copy");
  tree.write("b/view.dat", "");
  // The bound name b/view.dat counts as a link, while the original a/only.dat stays a file.
  const BindMount view(tree.path("a/only.dat"), tree.path("b/view.dat"));
  if (!view.error().empty()) GTEST_SKIP() << "mount --bind failed: " << view.error();

  auto lines = walk_all(tree.root());
  std::sort(lines.begin(), lines.end());
  EXPECT_THAT(
      lines, ElementsAre("0 dir ", "1 dir a", "1 dir b", "2 file a/only.dat", "2 link b/view.dat"));
}

TEST(DirectoryWalkerTest, AFolderThatCannotBeListedIsFollowedByOneErrorAndTheWalkGoesOn) {
  const auto base = testing::temp_folder_others_can_reach();
  if (!base) GTEST_SKIP() << testing::kNoReachableTempText;
  TempTree tree(*base);
  tree.write("locked/hidden", "x");
  tree.write("open/visible", "y");
  ::chmod(tree.path("locked").c_str(), 0);

  // Run without root, whose access would pass the mode 0 on locked.
  const auto lines = testing::run_unprivileged([&] {
    std::string text;
    for (const std::string& line : walk_all(tree.root())) text += line + "\n";
    return text;
  });
  ASSERT_TRUE(lines.has_value());
  const std::string& text = *lines;
  // The error line comes straight after the folder's entry, at the same depth, and nothing inside
  // locked is listed.
  EXPECT_NE(text.find("1 dir locked\n1 error locked\n"), std::string::npos) << text;
  EXPECT_NE(text.find("2 file open/visible\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
}

TEST(DirectoryWalkerTest, WalksTreesDeeperThanItKeepsFoldersOpen) {
  TempTree tree;
  std::string relative;
  // 150 nested folders named d, so the file sits at depth 151.
  for (int level = 0; level < 150; ++level) relative += "d/";
  tree.write(relative + "file", "x");
  tree.write("d/d/side", "y");

  const auto lines = walk_all(tree.root());
  // The root, 150 folders, the deep file and side.
  ASSERT_EQ(lines.size(), 1u + 150u + 2u);
  EXPECT_THAT(lines, ::testing::Contains("151 file " + relative + "file"));
  EXPECT_THAT(lines, ::testing::Contains("3 file d/d/side"));
}

// Removes everything below the open folder, by names relative to it, however deep.
void remove_below(int folder) {
  // Lists through a duplicate, so closedir closes the copy and not the caller's descriptor; names
  // are gathered before anything is removed, so the listing is not changed while it is read.
  DIR* listing = ::fdopendir(::dup(folder));
  std::vector<std::pair<std::string, bool>> entries;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") entries.emplace_back(name, entry->d_type == DT_DIR);
  }
  ::closedir(listing);
  for (const auto& [name, is_folder] : entries) {
    if (is_folder) {
      // Each level is opened by its name relative to the one above, so no long path is ever passed
      // to the system.
      const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      remove_below(below);
      ::close(below);
    }
    ::unlinkat(folder, name.c_str(), is_folder ? AT_REMOVEDIR : 0);
  }
}

TEST(DirectoryWalkerTest, WalksTreesWhosePathsAreLongerThanTheSystemAccepts) {
  TempTree tree;
  // Deeper than the walk keeps folders open, with paths past the system's limit long before
  // the bottom; each level holds files, some listed after the folder below it.
  const std::string name(200, 'n');
  // 100 levels of a 200-character name give a path of over 20000 characters.
  constexpr int kLevels = 100;
  constexpr int kFilesPerLevel = 4;
  int folder = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < kLevels; ++level) {
    ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
    for (int file = 0; file < kFilesPerLevel; ++file) {
      ::close(::openat(folder, ("f" + std::to_string(file)).c_str(), O_WRONLY | O_CREAT, 0644));
    }
    // Every step works from the open parent's descriptor; the full path is never used.
    const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(folder);
    folder = below;
  }
  ::close(::openat(folder, "bottom.txt", O_WRONLY | O_CREAT, 0644));
  ::close(folder);

  const auto lines = walk_all(tree.root());
  std::string relative;
  for (int level = 0; level < kLevels; ++level) relative += name + "/";
  ASSERT_GT(tree.path(relative).size(), std::size_t{PATH_MAX});
  // Root, then per level one folder and four files, then bottom.txt: 1 + 100 × 5 + 1 = 502 lines.
  EXPECT_EQ(lines.size(), 1u + kLevels * (1u + kFilesPerLevel) + 1u);
  EXPECT_THAT(lines, ::testing::Each(::testing::Not(::testing::HasSubstr(" error "))));
  // bottom.txt lies below 100 folders, at depth 101.
  EXPECT_THAT(
      lines, ::testing::Contains(std::to_string(kLevels + 1) + " file " + relative + "bottom.txt"));

  // Cleared by relative names, as the paths are too long to remove by full path.
  const int root = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
  remove_below(root);
  ::close(root);
}

}  // namespace
}  // namespace pairloom::platform
