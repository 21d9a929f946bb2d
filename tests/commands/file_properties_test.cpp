/*
 * Tests the file-properties command: its rule for the final name, its rule for times, and
 * get_file_properties on real files, links and failures in the scratch folder.
 */
#include "commands/file_properties.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "../support/record_printers.hpp"

namespace pairloom {
namespace {

using platform::FileTime;
using testing::ScratchFolder;
using testing::set_modified;
namespace fs = std::filesystem;

TEST(FileProperties, TakesTheFinalNameOrElseTheWholePath) {
  // Trailing slashes are dropped and a final '.' gives the folder above, while the root and any
  // path ending in '..' come back whole.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/user/photo.jpg", "photo.jpg"},
      {"/home/user/Pictures/", "Pictures"},
      {"/home/user/Pictures//", "Pictures"},
      {"/home/user/.", "user"},
      {"relative.txt", "relative.txt"},
      {"/", "/"},
      {"/home/..", "/home/.."},
      {"..", ".."},
      {".", "."},
      {"", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(final_component(path), name) << path;
}

TEST(FileProperties, CountsWholeSecondsSince1970AndNothingBefore) {
  // Only whole seconds after 1970 count: 1.9 s gives 1, and every time before 1970, such as -1 s
  // plus 0.5 s, gives 0.
  const std::pair<FileTime, std::uint64_t> cases[] = {
      {{1, 900'000'000}, 1},    {{0, 0}, 0},
      {{0, 999'999'999}, 0},    {{-1, 500'000'000}, 0},
      {{-2'000'000'000, 0}, 0}, {{1'700'000'000, 1}, 1'700'000'000},
  };
  for (const auto& [time, seconds] : cases) {
    EXPECT_EQ(whole_seconds_since_1970(time), seconds) << time.seconds << "." << time.nanoseconds;
  }
}

TEST(FileProperties, DescribesAFileThroughLinks) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("folder/empty.txt", "");
  set_modified(file, 1'000'000'001, 900'000'000);
  fs::create_symlink(file, scratch.path() / "link");
  const std::string link = (scratch.path() / "link").string();

  // The link is followed for size and times but named as given: name and path are the link's,
  // while the size is the empty target's.
  const auto properties = get_file_properties(link);
  ASSERT_TRUE(properties.ok()) << properties.error();
  EXPECT_EQ(properties->name, "link");
  EXPECT_EQ(properties->path, link);
  EXPECT_EQ(properties->size_bytes, 0u);
  EXPECT_EQ(properties->size_str, "0.0 KB");
  EXPECT_EQ(properties->modified_secs, 1'000'000'001u);
  // Birth time where the file system keeps it: just now; else 0.
  if (properties->created_secs != 0) {
    EXPECT_GE(properties->created_secs + 60,
              static_cast<std::uint64_t>(platform::current_time().seconds));
  }

  // An hour before 1970 reads as 0, as the time rule above gives.
  set_modified(file, -3600, 0);
  EXPECT_EQ(get_file_properties(file.string())->modified_secs, 0u);

  // A trailing slash does not empty the name.
  const auto folder = get_file_properties((scratch.path() / "folder").string() + "/");
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder->name, "folder");
}

TEST(FileProperties, FailsWithTheSystemsText) {
  ScratchFolder scratch;
  const auto missing = get_file_properties((scratch.path() / "missing.txt").string());
  ASSERT_FALSE(missing.ok());
  // Errors carry the system's text with its error number appended as (os error N).
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

  // A link to nothing fails as a missing file does, since the link is followed.
  fs::create_symlink(scratch.path() / "gone", scratch.path() / "broken");
  EXPECT_EQ(get_file_properties((scratch.path() / "broken").string()).error(),
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace pairloom
