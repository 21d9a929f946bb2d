/*
 * Tests the cleaner of the temporary folder: the stale-age rule by itself, then scan_junk,
 * clean_junk_files and remove_junk on files below the scratch temporary folder. A file counts as
 * junk only when its write time and its status-change time are both more than a week old, it is a
 * regular file of this user, and it lies at most three levels down; folders are never removed.
 * Because a status-change time cannot be set back, most tests hand these functions a clock a week
 * ahead instead of the real one.
 */
#include "commands/junk_files.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../support/hermetic_environment.hpp"
#include "../support/record_printers.hpp"
#include "platform/linux/unique_fd.hpp"

namespace pairloom {
namespace {

using platform::FileTime;
using testing::read_text_file;
using testing::ScratchFolder;
namespace fs = std::filesystem;

constexpr std::int64_t kWeek = 604'800;

// Sets access and write time to whole seconds `seconds_ago` before now, on a link itself rather
// than its target; a negative value puts them in the future.
void age(const fs::path& path, std::int64_t seconds_ago) {
  const FileTime now = platform::current_time();
  const struct timespec times[2] = {{now.seconds - seconds_ago, 0}, {now.seconds - seconds_ago, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A file's status-change time cannot be set back, so the tests that need stale files take
// their ages against a clock a week ahead: a file made now is then past the stale age.
FileTime a_week_on() {
  FileTime now = platform::current_time();
  // 1,000 s beyond a week, so a file whose status changed just now is already past the stale age
  // by that margin.
  now.seconds += kWeek + 1000;
  return now;
}

fs::path stale_file(const ScratchFolder& scratch, const fs::path& relative, std::size_t size) {
  const fs::path path = scratch.file(fs::path("tmp") / relative, std::string(size, 'j'));
  // Its write time is a week and 100 s old by the real clock; against a_week_on both of its times
  // are well past a week.
  age(path, kWeek + 100);
  return path;
}

// Written 1,000 seconds before a_week_on's time.
fs::path fresh_file(const ScratchFolder& scratch, const fs::path& relative, std::size_t size) {
  const fs::path path = scratch.file(fs::path("tmp") / relative, std::string(size, 'f'));
  age(path, -kWeek);
  return path;
}

TEST(JunkFiles, IsPastTheStaleAgeOnlyPastSevenDaysInWholeSecondsAndNeverInTheFuture) {
  const FileTime now{1'700'000'000, 500'000'000};
  const struct {
    FileTime modified;
    bool stale;
  } cases[] = {
      {{now.seconds - kWeek, 500'000'000}, false},      // exactly 604,800 s
      {{now.seconds - kWeek - 1, 600'000'000}, false},  // 604,800.9 s
      {{now.seconds - kWeek - 1, 500'000'000}, true},   // 604,801 s
      {{now.seconds - 3 * kWeek, 0}, true},
      {{now.seconds + 10, 0}, false},
      {{now.seconds, 500'000'001}, false},
      {{-5'000'000'000, 0}, true},
      {{std::numeric_limits<std::int64_t>::min(), 0}, true},
  };
  // Ages count in whole seconds, so 604,800.9 s is still not past a week; a time even 1 ns after
  // now is never stale, and the oldest time an int64 holds still is.
  for (const auto& c : cases) {
    EXPECT_EQ(is_past_stale_age(c.modified, now), c.stale)
        << c.modified.seconds << "." << c.modified.nanoseconds;
  }
}

TEST(JunkFiles, IsStaleOnlyWhenWrittenAndChangedInStatusPastTheStaleAge) {
  const FileTime now{1'700'000'000, 0};
  const FileTime old{now.seconds - 2 * kWeek, 0};
  const FileTime recent{now.seconds - 60, 0};
  const struct {
    FileTime modified, status_changed;
    bool stale;
  } cases[] = {
      {old, old, true},
      {old, recent, false},  // moved or unpacked into the folder a minute ago
      {recent, old, false},
      {recent, recent, false},
  };
  for (const auto& c : cases) {
    platform::FileMetadata metadata;
    metadata.modified = c.modified;
    metadata.status_changed = c.status_changed;
    EXPECT_EQ(is_stale_file(metadata, now), c.stale)
        << c.modified.seconds << " " << c.status_changed.seconds;
  }
}

// The system keeps the status-change time of a file moved in at the moment of the move,
// whatever write time the file brings along.
TEST(JunkFiles, AFileMovedInWithAnOldWriteTimeIsNeitherCountedNorRemoved) {
  ScratchFolder scratch;
  const fs::path photo = scratch.file("photos/beach.jpg", std::string(3000, 'p'));
  age(photo, 30 * 24 * 3600);
  fs::create_directories(scratch.temp_folder() / "sorting");
  const fs::path moved = scratch.temp_folder() / "sorting" / "beach.jpg";
  // The rename sets the file's status-change time to now, so against the real clock it is fresh
  // although its write time is a month old.
  fs::rename(photo, moved);

  EXPECT_EQ(scan_junk({}).categories[0].size_bytes, 0u);
  EXPECT_EQ(clean_junk_files({}), "Successfully freed 0.0 KB of space.");
  EXPECT_EQ(read_text_file(moved), std::string(3000, 'p'));
}

// A week and a second after the status change that `stale_since` recorded.
FileTime stale_since;
FileTime just_past_the_stale_age() {
  return {stale_since.seconds + kWeek + 1, stale_since.nanoseconds};
}

// Moving a folder changes its own status-change time only: the files it brings keep theirs,
// old as they may be. Such files wait until the folder is old too; those of a folder that
// was there all along go.
TEST(JunkFiles, FilesOfAFolderMovedInJustNowAreNeitherCountedNorRemoved) {
  ScratchFolder scratch;
  const fs::path before = scratch.file("tmp/kept-here/old.log", std::string(2048, 'o'));
  const fs::path photo = scratch.file("photos/trip/beach.jpg", std::string(3000, 'p'));
  const fs::path deeper = scratch.file("photos/trip/raw/beach.raw", std::string(5000, 'r'));
  for (const fs::path& path : {before, photo, deeper}) age(path, 30 * 24 * 3600);
  const auto metadata = platform::read_metadata(deeper, platform::LinkMode::no_follow);
  ASSERT_TRUE(metadata.ok());
  // Taken from the deepest file after all three were aged, so no file's last status change before
  // the move is later than this.
  stale_since = metadata->status_changed;
  // The move comes well over a second after the files' last status change.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // Only the moved folder trip gets a new status-change time, at least 1.5 s after stale_since, so
  // against a clock one week and one second after stale_since it is still under a week old.
  fs::rename(scratch.path() / "photos" / "trip", scratch.temp_folder() / "trip");

  // Only old.log counts, because its folder stayed where it was.
  EXPECT_EQ(scan_junk({}, just_past_the_stale_age).categories[0].size_bytes, 2048u);
  EXPECT_EQ(clean_junk_files({}, just_past_the_stale_age), "Successfully freed 2.0 KB of space.");
  EXPECT_FALSE(fs::exists(before));
  EXPECT_EQ(read_text_file(scratch.temp_folder() / "trip" / "beach.jpg"), std::string(3000, 'p'));
  EXPECT_EQ(read_text_file(scratch.temp_folder() / "trip" / "raw" / "beach.raw"),
            std::string(5000, 'r'));
}

TEST(JunkFiles, ScanCountsStaleFilesUpToThreeLevelsBelowTheTemporaryFolder) {
  ScratchFolder scratch;
  stale_file(scratch, "one.log", 1000);
  stale_file(scratch, "a/b/three.log", 200);
  stale_file(scratch, "a/b/c/four.log", 4000);
  fresh_file(scratch, "fresh.log", 9000);
  const fs::path future = scratch.file("tmp/future.log", std::string(7000, 'f'));
  // Three weeks ahead of now is still two weeks ahead of a_week_on's clock, so this file is not
  // counted.
  age(future, -3 * kWeek);

  const auto report = scan_junk({}, a_week_on);
  // one.log and three.log lie within three levels and four.log one level too deep: 1,000 + 200 =
  // 1,200 bytes, shown as 1.2 KB.
  EXPECT_EQ(report, (JunkReport{"1.2 KB", {JunkCategory{"Temporary Files", "1.2 KB", 1200}}}));
}

TEST(JunkFiles, ScanSkipsLinksSocketsPipesAndOtherUsersFiles) {
  ScratchFolder scratch;
  stale_file(scratch, "mine.log", 100);
  // The target lies outside the temporary folder, so only the link to it sits inside.
  const fs::path target = stale_file(scratch, "../outside/big.log", 50'000);
  fs::create_symlink(target, scratch.temp_folder() / "link.log");
  age(scratch.temp_folder() / "link.log", kWeek + 100);
  fs::create_directory_symlink(target.parent_path(), scratch.temp_folder() / "folder-link");

  const fs::path fifo = scratch.temp_folder() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  age(fifo, kWeek + 100);
  const fs::path socket_path = scratch.temp_folder() / "socket";
  platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the buffer, so the zeroed address keeps a terminating null.
  socket_path.native().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  age(socket_path, kWeek + 100);

  const fs::path theirs = stale_file(scratch, "theirs.log", 30'000);
  // Giving a file to another user only works with privilege; without it the file is removed, so
  // the expected total holds either way.
  const bool can_give_away = ::chown(theirs.c_str(), 4242, 4242) == 0;
  if (!can_give_away) fs::remove(theirs);

  // Of all these entries only mine.log's 100 bytes count and go.
  EXPECT_EQ(scan_junk({}, a_week_on).categories[0].size_bytes, 100u);
  EXPECT_EQ(clean_junk_files({}, a_week_on), "Successfully freed 0.1 KB of space.");
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(scratch.temp_folder() / "link.log"));
  EXPECT_TRUE(fs::exists(fifo));
  EXPECT_TRUE(fs::exists(socket_path));
  if (can_give_away) {
    EXPECT_TRUE(fs::exists(theirs));
  }
}

TEST(JunkFiles, CleanRemovesStaleFilesOnlyAndKeepsFolders) {
  ScratchFolder scratch;
  const fs::path old_file = stale_file(scratch, "x/old.bin", 2048);
  const fs::path read_only = stale_file(scratch, "x/y/read-only.bin", 1024);
  ::chmod(read_only.c_str(), 0444);
  const fs::path deep = stale_file(scratch, "x/y/z/deep.bin", 1);
  const fs::path fresh = fresh_file(scratch, "x/fresh.bin", 3);

  // old.bin and read-only.bin go, 2,048 + 1,024 bytes shown as 3.0 KB; deep.bin is four levels
  // down and fresh.bin too new.
  EXPECT_EQ(clean_junk_files({}, a_week_on), "Successfully freed 3.0 KB of space.");
  EXPECT_FALSE(fs::exists(old_file));
  EXPECT_FALSE(fs::exists(read_only));
  EXPECT_TRUE(fs::exists(deep));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::is_directory(scratch.temp_folder() / "x" / "y"));
  EXPECT_EQ(clean_junk_files({}, a_week_on), "Successfully freed 0.0 KB of space.");
}

TEST(JunkFiles, ExclusionsSkipEntriesBelowThemWhateverTheCase) {
  ScratchFolder scratch;
  stale_file(scratch, "Keep/a.log", 100);
  stale_file(scratch, "Skip/b.log", 5000);
  stale_file(scratch, "Skip-old/c.log", 20);
  const std::vector<std::string> exclusions{(scratch.temp_folder() / "SKIP").string()};
  // SKIP matches Skip despite the case but not Skip-old, so only a.log and c.log count: 100 + 20 =
  // 120.
  EXPECT_EQ(scan_junk(exclusions, a_week_on).categories[0].size_bytes, 120u);

  // Excluding the temporary folder itself leaves nothing to count or remove.
  const std::vector<std::string> everything{scratch.temp_folder().string()};
  EXPECT_EQ(scan_junk(everything, a_week_on),
            (JunkReport{"0.0 KB", {JunkCategory{"Temporary Files", "0.0 KB", 0}}}));
  EXPECT_EQ(clean_junk_files(everything, a_week_on), "Successfully freed 0.0 KB of space.");
  EXPECT_TRUE(fs::exists(scratch.temp_folder() / "Skip" / "b.log"));
}

TEST(JunkFiles, AnEmptyOrMissingTemporaryFolderHasNoJunk) {
  ScratchFolder scratch;
  EXPECT_EQ(scan_junk({}).totalSizeStr, "0.0 KB");
  fs::remove(scratch.temp_folder());
  EXPECT_EQ(scan_junk({}).categories.size(), 1u);
  EXPECT_EQ(clean_junk_files({}), "Successfully freed 0.0 KB of space.");
}

TEST(JunkFiles, CleanNeverFollowsAFolderSwappedForALinkDuringTheWalk) {
  ScratchFolder scratch;
  // Against a_week_on's clock this file is past the stale age, so a cleaner that reached it
  // through the link would remove it.
  const fs::path kept = scratch.file("elsewhere/note.txt", "not junk");
  const fs::path junk = scratch.folder("tmp");
  const fs::path real = scratch.folder("tmp/d/sub");
  fs::create_directory_symlink(kept.parent_path(), junk / "d" / "link");
  // Follows the real folder through every swap, to put a stale file back into it.
  const platform::UniqueFd real_fd(::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(real_fd.valid());

  // "sub" is the real folder and the link by turns while the clean runs.
  std::atomic<bool> done{false};
  // Exchanges sub and link in one step, over and over, so any path the cleaner opens below d may
  // lead into the other folder.
  std::thread swapper([&] {
    const fs::path a = junk / "d" / "sub";
    const fs::path b = junk / "d" / "link";
    while (!done.load()) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  });
  // Up to 3,000 rounds, ending early once kept is gone, which would mean the cleaner went through
  // the link.
  for (int round = 0; round < 3000 && fs::exists(kept); ++round) {
    const platform::UniqueFd file(
        ::openat(real_fd.get(), "note.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    // Both times are far in the past; the status-change time is new, but a_week_on still puts it
    // past the stale age.
    const struct timespec old[2] = {{0, 0}, {1'000'000'000, 0}};
    if (file.valid()) ::futimens(file.get(), old);
    (void)remove_junk(junk, {}, a_week_on);
  }
  // The swapper stops before the checks, so the folders no longer move under them.
  done.store(true);
  swapper.join();
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_EQ(read_text_file(kept), "not junk");
}

}  // namespace
}  // namespace pairloom
