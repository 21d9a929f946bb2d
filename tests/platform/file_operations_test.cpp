/*
 * Tests reaching a regular file below a root folder and then removing it, moving it into another
 * folder or comparing it. They also cover removing only the user's own files and reading metadata
 * and presence. Most tests build a tree in a ScratchFolder, reach a file, then swap entries before
 * acting, to show the action applies to what was reached and never through a link. Tests moving
 * between file systems need a TmpfsMount and skip when it cannot be mounted. Tests that lower
 * resource limits fork and set the limit in the child only, so the test process keeps its own
 * limits.
 */
#include "platform/file_operations.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <csignal>

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "../support/tmpfs_mount.hpp"
#include "platform/file_below.hpp"
#include "platform/file_metadata.hpp"
#include "platform/free_name.hpp"

namespace pairloom::platform {
namespace {

using testing::read_text_file;
using testing::ScratchFolder;
using testing::set_modified;
using testing::TmpfsMount;
namespace fs = std::filesystem;

// The system's form of an access ACL (version 2, then tag, permissions and id per entry)
// for mode 0640 that also lets `user` read.
std::string access_acl_granting_user(std::uint32_t user) {
  // The ACL is assembled as raw bytes in host byte order, so each field's width comes from the
  // type passed to `put`.
  std::string acl;
  const auto put = [&](auto value) {
    // Appends exactly sizeof value bytes: the leading std::uint32_t gives 4 bytes and each entry 2
    // + 2 + 4 = 8, so five entries make 4 + 40 = 44 bytes.
    acl.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  put(std::uint32_t{2});
  // Only the second entry carries `user` as its id; every other entry gets ~0u, all bits set.
  const struct {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  } entries[] = {{0x01, 6, ~0u}, {0x02, 4, user}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  // Fields are appended one by one rather than copying the struct, so no padding bytes enter the
  // string.
  for (const auto& entry : entries) {
    put(entry.tag);
    put(entry.permissions);
    put(entry.id);
  }
  return acl;
}

std::string attribute(const fs::path& path, const char* name) {
  // A 4096-byte buffer is passed to getxattr; an attribute longer than that makes the call fail
  // rather than return part of it.
  std::string value(4096, '\0');
  const ssize_t length = ::getxattr(path.c_str(), name, value.data(), value.size());
  // A negative length (attribute absent or too long) gives an empty string, which cannot equal the
  // non-empty values the tests expect.
  value.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return value;
}

// directory_iterator skips "." and "..", so an empty folder counts 0; it throws if the folder
// cannot be opened.
std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileBelow, ReachesOnlyARegularFileWithoutFollowingLinksBelowTheRoot) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("tree/d1/b.txt", "12345");
  scratch.file("victim/b.txt", "other data");
  // tree/d2 is a link to a folder that also holds a b.txt, so following it would reach a different
  // file with other content.
  fs::create_directory_symlink(scratch.path() / "victim", scratch.path() / "tree" / "d2");
  // The root is given through a link, which is accepted, while links below the root are refused,
  // as the d2 case shows.
  fs::create_directory_symlink(scratch.path() / "tree", scratch.path() / "root-link");
  scratch.folder("tree/folder");

  // Identity is device, inode, size 5 (the length of "12345") and the modification time in
  // nanoseconds, all checked against stat.
  const auto reached = FileBelow::reach(scratch.path() / "root-link", "d1/b.txt");
  ASSERT_TRUE(reached.status().ok()) << reached.status().error();
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(reached.identity(),
            (FileIdentity{info.st_dev, info.st_ino, 5,
                          nanoseconds_since_epoch(info.st_mtim.tv_sec, info.st_mtim.tv_nsec)}));
  EXPECT_TRUE(reached.owned_by_current_user());

  const struct {
    const char* relative;
    FileErrorKind kind;
  } cases[] = {
      {"d2/b.txt", FileErrorKind::changed},  // a link below the root
      {"folder", FileErrorKind::changed},         {"d1/missing.txt", FileErrorKind::absent},
      {"gone/b.txt", FileErrorKind::absent},      {"d1/b.txt/below", FileErrorKind::changed},
      {"../tree/d1/b.txt", FileErrorKind::other}, {"", FileErrorKind::other},
  };
  // Each case names the error kind expected: a link or folder in the way is `changed`, a missing
  // file or folder is `absent`, and an escape by "..", an empty path or a path through a file give
  // the kinds listed.
  for (const auto& [relative, kind] : cases) {
    EXPECT_EQ(FileBelow::reach(scratch.path() / "tree", relative).status().kind(), kind)
        << relative;
  }
  // The string is built with length 10 so the NUL after "d1/b.txt" (8 characters) is kept; reach
  // must refuse it rather than stop at the NUL and reach d1/b.txt.
  EXPECT_EQ(
      FileBelow::reach(scratch.path() / "tree", std::string("d1/b.txt\0x", 10)).status().kind(),
      FileErrorKind::other);
}

// The folder is held open from the moment the file is reached: swapping the folder for a
// link afterwards changes nothing about which file is acted on.
TEST(FileBelow, ActsInTheFolderItReachedAfterThatFolderIsSwappedForALink) {
  ScratchFolder scratch;
  scratch.file("tree/d2/b.txt", "scanned");
  const fs::path victim = scratch.file("victim/b.txt", "never scanned");
  // Reached before the swap, so the folder held is the real d2.
  const auto file = FileBelow::reach(scratch.path() / "tree", "d2/b.txt");
  // Renaming keeps the same folder, now named d2.orig, which is where removal must act.
  fs::rename(scratch.path() / "tree" / "d2", scratch.path() / "tree" / "d2.orig");
  fs::create_directory_symlink(scratch.path() / "victim", scratch.path() / "tree" / "d2");

  // Removal acts in the held folder: the victim's b.txt survives and the renamed folder loses its
  // file.
  ASSERT_TRUE(file.remove().ok());
  EXPECT_EQ(read_text_file(victim), "never scanned");
  EXPECT_FALSE(fs::exists(scratch.path() / "tree" / "d2.orig" / "b.txt"));
}

TEST(FileBelow, RemovesReadOnlyFilesButNothingPutInTheFilesPlace) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("locked.txt", "x");
  ::chmod(file.c_str(), 0444);
  ASSERT_TRUE(FileBelow::reach(scratch.path(), "locked.txt").remove().ok());
  EXPECT_FALSE(fs::exists(file));

  // Replaced by another file, by a folder, by a link: each stays.
  const std::function<void(const fs::path&)> replacements[] = {
      [](const fs::path& path) {
        testing::write_text_file(path.string() + ".new", "other");
        fs::rename(path.string() + ".new", path);
      },
      [](const fs::path& path) { fs::create_directory(path); },
      [&](const fs::path& path) { fs::create_symlink(scratch.path() / "target", path); },
  };
  const fs::path target = scratch.file("target", "target");
  for (const auto& replace : replacements) {
    // Each round recreates the file, reaches it, deletes it, puts the replacement in its place,
    // and expects remove to fail.
    const fs::path swapped = scratch.file("swapped", "scanned");
    const auto reached = FileBelow::reach(scratch.path(), "swapped");
    fs::remove(swapped);
    replace(swapped);
    EXPECT_FALSE(reached.remove().ok());
    // symlink_status checks the entry itself, so a link counts as present whatever it points to.
    EXPECT_TRUE(fs::exists(fs::symlink_status(swapped)));
    // Clears the name for the next round; on a link this removes the link, not its target.
    fs::remove(swapped);
  }
  // The file the link pointed to was not removed through it.
  EXPECT_EQ(read_text_file(target), "target");
  // A missing file gives an `absent` result from reach, and remove reports the same kind.
  EXPECT_EQ(FileBelow::reach(scratch.path(), "missing").remove().kind(), FileErrorKind::absent);
}

TEST(FileBelow, MoveTakesTheFirstFreeNameAndNeverReplaces) {
  ScratchFolder scratch;
  const fs::path destination = scratch.folder("dest");
  scratch.file("dest/photo.jpg", "unrelated");
  scratch.file("dest/photo (2).jpg", "earlier copy");
  scratch.file("a/photo.jpg", "first");
  scratch.file("b/photo.jpg", "second");

  // photo.jpg and photo (2).jpg are taken, so the first move lands on photo (3).jpg and the second
  // on photo (4).jpg.
  ASSERT_TRUE(FileBelow::reach(scratch.path(), "a/photo.jpg").move_into(destination).ok());
  ASSERT_TRUE(FileBelow::reach(scratch.path(), "b/photo.jpg").move_into(destination).ok());
  // Both sources are gone, so these were moves, not copies.
  EXPECT_EQ(entries_in(scratch.path() / "a") + entries_in(scratch.path() / "b"), 0u);
  EXPECT_EQ(read_text_file(destination / "photo.jpg"), "unrelated");
  EXPECT_EQ(read_text_file(destination / "photo (2).jpg"), "earlier copy");
  EXPECT_EQ(read_text_file(destination / "photo (3).jpg"), "first");
  EXPECT_EQ(read_text_file(destination / "photo (4).jpg"), "second");
}

// The files of one root share where the searches ended; a name already taken further on
// is still skipped, and a folder holding more copies of a name than any count set aside
// still takes one more.
TEST(FileBelow, MovesManySameNamedFilesIntoOneFolderInNameOrder) {
  ScratchFolder scratch;
  const fs::path destination = scratch.folder("dest");
  scratch.file("dest/c.bin", "there");
  scratch.file("dest/c (7).bin", "there too");
  // One RootFolder serves every move, so the searches for c.bin in dest share where they ended.
  const auto root = RootFolder::open(scratch.path());
  for (int i = 1; i <= 8; ++i) {
    const std::string relative = "d" + std::to_string(i) + "/c.bin";
    scratch.file(relative, std::to_string(i));
    // Trace: d1 through d5 take c (2) to c (6); d6 finds c (7) taken and takes c (8); d7 and d8
    // take c (9) and c (10).
    ASSERT_TRUE(FileBelow::reach(root, relative).move_into(destination).ok()) << relative;
  }
  const std::pair<const char*, const char*> placed[] = {
      {"c.bin", "there"}, {"c (2).bin", "1"},  {"c (3).bin", "2"},         {"c (4).bin", "3"},
      {"c (5).bin", "4"}, {"c (6).bin", "5"},  {"c (7).bin", "there too"}, {"c (8).bin", "6"},
      {"c (9).bin", "7"}, {"c (10).bin", "8"},
  };
  for (const auto& [name, content] : placed) EXPECT_EQ(read_text_file(destination / name), content);
  // Ten entries: the two already there plus the eight moved, so nothing was replaced.
  EXPECT_EQ(entries_in(destination), std::size(placed));

  const fs::path crowded = scratch.folder("crowded");
  // Number 1 is the plain name, so this fills c.bin through c (10000).bin.
  for (std::uint64_t number = 1; number <= 10'000; ++number) {
    const fs::path taken = crowded / numbered_name("c.bin", number);
    // close(-1) returns -1, so comparing with 0 also checks that open with O_EXCL created a new
    // file.
    ASSERT_EQ(::close(::open(taken.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)), 0);
  }
  scratch.file("last/c.bin", "last");
  // With every name up to 10000 taken, the move must still find c (10001).bin.
  const auto moved = FileBelow::reach(root, "last/c.bin").move_into(crowded);
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_EQ(read_text_file(crowded / "c (10001).bin"), "last");
}

// A destination that cannot take the file fails at once; none of them loops on names.
TEST(FileBelow, MoveRefusesDestinationsThatCannotTakeTheFile) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("here/photo.jpg", "x");
  scratch.file("plain-file", "x");
  scratch.folder("dest");
  const auto reached = FileBelow::reach(scratch.path(), "here/photo.jpg");
  const struct {
    fs::path destination;
    std::string error;
  } cases[] = {
      {scratch.path() / "here", "The file is already in that folder"},
      {scratch.path() / "here" / ".", "The file is already in that folder"},
      {scratch.path() / "missing", "No such file or directory (os error 2)"},
      {scratch.path() / "plain-file", "Not a directory (os error 20)"},
      {std::string((scratch.path() / "dest").string() + '\0' + "x"),
       "Invalid argument (os error 22)"},
  };
  for (const auto& [destination, error] : cases) {
    // The same reached file is used for every case, so a refused move leaves it usable for the
    // next one.
    EXPECT_EQ(reached.move_into(destination).error(), error) << destination;
  }
  // After all five refusals the source is untouched and dest is still empty.
  EXPECT_EQ(read_text_file(file), "x");
  EXPECT_EQ(entries_in(scratch.path() / "here"), 1u);
  EXPECT_EQ(entries_in(scratch.path() / "dest"), 0u);
}

// As mv does: content, owner and group, mode, times and extended attributes (an ACL is
// one) reach the copy.
TEST(FileBelow, MovesBetweenFileSystemsByACompleteCopyWithOwnerModeTimesAndAttributes) {
  ScratchFolder scratch;
  const TmpfsMount other(scratch.path() / "other");
  if (!other.mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  // video.mp4 is already taken on the other file system, so the copy must land under video
  // (2).mp4.
  testing::write_text_file(other.path() / "video.mp4", "taken");
  // 3 MiB of 'v' plus "end": the trailing text shows the copy reached the last bytes.
  const std::string content = std::string(3 << 20, 'v') + "end";
  const fs::path source = scratch.file("src/video.mp4", content);
  // Giving the file away to 4242:4343 needs the right to change owners; the assertion makes the
  // test require it.
  ASSERT_EQ(::chown(source.c_str(), 4242, 4343), 0);
  ::chmod(source.c_str(), 0640);
  const std::string note = "from the camera";
  ASSERT_EQ(::setxattr(source.c_str(), "user.note", note.data(), note.size(), 0), 0);
  const std::string acl = access_acl_granting_user(4444);
  // Setting the ACL may fail where the file system does not take ACLs; then only the other
  // properties are checked.
  const bool with_acl =
      ::setxattr(source.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  // Modification time of 1,600,000,000 seconds and 700 nanoseconds, so a copy that drops the
  // fraction fails.
  set_modified(source, 1'600'000'000, 700);

  ASSERT_TRUE(FileBelow::reach(scratch.path(), "src/video.mp4").move_into(other.path()).ok());
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(read_text_file(other.path() / "video.mp4"), "taken");
  const fs::path moved = other.path() / "video (2).mp4";
  EXPECT_EQ(read_text_file(moved), content);
  struct stat info {};
  ASSERT_EQ(::stat(moved.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4242u);
  EXPECT_EQ(info.st_gid, 4343u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Read without following links, comparing both seconds and nanoseconds.
  EXPECT_EQ(read_metadata(moved, LinkMode::no_follow)->modified, (FileTime{1'600'000'000, 700}));
  EXPECT_EQ(attribute(moved, "user.note"), note);
  if (with_acl) {
    EXPECT_EQ(attribute(moved, "system.posix_acl_access"), acl);
  }
}

// A program stopped mid-copy (here by the kernel, at a file-size limit) leaves no
// truncated file under any name that someone may take for the whole file.
TEST(FileBelow, AMoveStoppedMidCopyLeavesNothingUnderAVisibleName) {
  ScratchFolder scratch;
  const TmpfsMount other(scratch.path() / "other");
  if (!other.mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  const std::string content(4 << 20, 'c');
  const fs::path source = scratch.file("src/big.iso", content);

  // The file-size limit is set in a child, so only the child is stopped and the test process keeps
  // writing normally.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A 1 MiB limit against a 4 MiB file: the write crossing 1 MiB raises SIGXFSZ, whose default
    // action kills the child mid-copy.
    const struct rlimit one_mebibyte = {1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &one_mebibyte);
    (void)FileBelow::reach(scratch.path(), "src/big.iso").move_into(other.path());
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A normal exit would mean the copy finished or failed in another way, and the test would not be
  // checking what it means to.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the copy ran to its end";

  for (const auto& entry : fs::directory_iterator(other.path())) {
    // Only names starting with '.' may remain, so any partial copy sits under a hidden name.
    EXPECT_TRUE(entry.path().filename().native().starts_with('.')) << entry.path();
  }
  EXPECT_FALSE(fs::exists(other.path() / "big.iso"));
  // The source stays whole because it is removed only after a complete copy.
  EXPECT_EQ(read_text_file(source), content);
}

// Between file systems the file is opened from its entry: a link put in its place is
// refused, not copied through.
TEST(FileBelow, MoveBetweenFileSystemsNeverCopiesWhatALinkPointsTo) {
  ScratchFolder scratch;
  const TmpfsMount other(scratch.path() / "other");
  if (!other.mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  const fs::path victim = scratch.file("victim.txt", "never scanned");
  const fs::path file = scratch.file("src/b.txt", "scanned");
  // Reached while still a regular file, then replaced by a link to the victim.
  const auto reached = FileBelow::reach(scratch.path(), "src/b.txt");
  fs::remove(file);
  fs::create_symlink(victim, file);

  // Both the earlier reach and a fresh one must refuse the link instead of copying the victim's
  // content.
  EXPECT_FALSE(reached.move_into(other.path()).ok());
  EXPECT_FALSE(FileBelow::reach(scratch.path(), "src/b.txt").move_into(other.path()).ok());
  EXPECT_EQ(entries_in(other.path()), 0u);
  EXPECT_EQ(read_text_file(victim), "never scanned");
  EXPECT_TRUE(fs::is_symlink(file));
}

TEST(FileBelow, AFailedCopyLeavesTheSourceAndNoPartialFile) {
  ScratchFolder scratch;
  const TmpfsMount other(scratch.path() / "other");
  if (!other.mounted()) GTEST_SKIP() << testing::kNeedsTmpfsText;
  // A regular file whose reading fails at once: the partial copy must go.
  const auto failed = FileBelow::reach("/proc/self", "mem").move_into(other.path());
  EXPECT_EQ(failed.error(), "Input/output error (os error 5)");
  // The partly written destination was removed.
  EXPECT_EQ(entries_in(other.path()), 0u);
}

// Each file against the one reference, all read once, side by side.
TEST(FileBelow, ComparesFilesInFullWithOneReference) {
  using Comparison = FileBelow::Comparison;
  ScratchFolder scratch;
  // 600,000 bytes, more than one read, so a difference near the end is found only after several
  // reads.
  const std::string content(600'000, 'c');  // longer than one read
  scratch.file("d/reference.bin", content);
  scratch.file("same.bin", content);
  // Differs only in the last byte; shorter.bin has the same bytes but one fewer.
  scratch.file("last-byte.bin", content.substr(0, content.size() - 1) + "d");
  scratch.file("shorter.bin", content.substr(1));
  scratch.file("gone.bin", content);
  // A hard link to the reference is the same inode, so it is judged one_file rather than read.
  fs::create_hard_link(scratch.path() / "d" / "reference.bin", scratch.path() / "name.bin");
  fs::create_directory_symlink(scratch.path() / "d", scratch.path() / "link");

  const auto root = RootFolder::open(scratch.path());
  // An empty relative path reaches the root folder itself.
  const auto top = FolderBelow::reach(root, "");
  const auto d = FolderBelow::reach(root, "d");
  const auto reference = FileBelow::reach(d, "reference.bin").identity();
  std::vector<FileBelow> files;
  for (const char* name : {"same.bin", "last-byte.bin", "shorter.bin", "name.bin", "gone.bin"}) {
    files.push_back(FileBelow::reach(top, name));
  }
  // Removed after being reached, so its comparison is not_compared rather than an error for the
  // whole call.
  fs::remove(scratch.path() / "gone.bin");
  std::vector<const FileBelow*> pointers;
  for (const auto& file : files) pointers.push_back(&file);

  const auto compared = FileBelow::compare_with(d, "reference.bin", reference, pointers);
  ASSERT_TRUE(compared.ok()) << compared.error();
  // Results come in the order of `pointers`, one per file.
  EXPECT_EQ(*compared,
            (std::vector<Comparison>{Comparison::same, Comparison::differs, Comparison::differs,
                                     Comparison::one_file, Comparison::not_compared}));

  // The reference must be the file named, in a folder reached without a link on the way.
  const auto through_link = FolderBelow::reach(root, "link");
  EXPECT_EQ(through_link.status().kind(), FileErrorKind::changed);
  // Each of these fails: the folder was reached through a link, the name is a file other than the
  // reference identity, or the name is missing.
  EXPECT_FALSE(FileBelow::compare_with(through_link, "reference.bin", reference, pointers).ok());
  EXPECT_FALSE(FileBelow::compare_with(top, "same.bin", reference, pointers).ok())
      << "another file";
  EXPECT_FALSE(FileBelow::compare_with(d, "missing.bin", reference, pointers).ok());
}

// Short of descriptors, the files are compared in passes of as many as can be open at once,
// never left out.
TEST(FileBelow, ComparesAsManyFilesAtOnceAsThereAreDescriptorsFor) {
  using Comparison = FileBelow::Comparison;
  ScratchFolder scratch;
  const std::string content(300'000, 'c');  // longer than one read
  scratch.file("d/reference.bin", content);
  std::vector<Comparison> expected;
  for (int i = 0; i < 12; ++i) {
    // Files 0, 3, 6 and 9 are 299,999 'c' followed by 'x': the same length as the reference,
    // differing only at the last byte.
    const bool same = i % 3 != 0;
    scratch.file("f" + std::to_string(i), same ? content : content.substr(1) + "x");
    expected.push_back(same ? Comparison::same : Comparison::differs);
  }
  const auto root = RootFolder::open(scratch.path());
  const auto top = FolderBelow::reach(root, "");
  const auto d = FolderBelow::reach(root, "d");
  const auto reference = FileBelow::reach(d, "reference.bin").identity();
  std::vector<FileBelow> files;
  for (int i = 0; i < 12; ++i) files.push_back(FileBelow::reach(top, "f" + std::to_string(i)));
  std::vector<const FileBelow*> pointers;
  for (const auto& file : files) pointers.push_back(&file);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for the reference and two more files.
    rlim_t limit = 0;
    // Counts descriptor numbers from 0 until three are unused; with the third free number at k,
    // limit ends at k + 1, so exactly three more descriptors can be opened.
    for (int free = 0; free < 3; ++limit) {
      if (::fcntl(static_cast<int>(limit), F_GETFD) < 0) ++free;
    }
    const struct rlimit few = {limit, limit};
    ::setrlimit(RLIMIT_NOFILE, &few);
    // Twelve files and the reference cannot all be open at once under this limit, so the
    // comparison must run in passes and still judge all twelve.
    const auto compared = FileBelow::compare_with(d, "reference.bin", reference, pointers);
    ::_exit(compared.ok() && *compared == expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "files left out or misjudged";
}

// remove() takes the file to a private name, checks it there, and only then deletes it: a
// file saved over the name after the last check (renamed onto it, as editors save) is put
// back, replacing nothing.
TEST(FileBelow, RemoveDeletesOnlyTheFileItCheckedAndLeavesNoPrivateName) {
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "d";
  const fs::path path = scratch.file("d/f.txt", "scanned");
  // Writing beside the file and renaming over it gives the name a new inode, as an editor's save
  // does.
  const auto save_over = [&](const std::string& content) {
    testing::write_text_file(path.string() + ".new", content);
    fs::rename(path.string() + ".new", path);
  };
  // Clears the global hook when the test ends, including on an early return from a failed
  // assertion.
  struct Unhook {
    ~Unhook() { removal_step_hook = nullptr; }
  } unhook;
  std::vector<RemovalStep> seen;
  const auto at = [&](std::function<void(RemovalStep)> change) {
    seen.clear();
    // `seen` is captured by reference and `change` by value, so the hook outlives the `at` call
    // safely for this test.
    removal_step_hook = [&seen, change](RemovalStep step, int, const fs::path&) {
      seen.push_back(step);
      change(step);
    };
  };

  at([](RemovalStep) {});
  EXPECT_TRUE(FileBelow::reach(scratch.path(), "d/f.txt").remove().ok());
  // A plain removal passes `checked` then `taken` and leaves no private name behind.
  EXPECT_EQ(seen, (std::vector{RemovalStep::checked, RemovalStep::taken}));
  EXPECT_EQ(entries_in(folder), 0u);

  testing::write_text_file(path, "scanned");
  auto reached = FileBelow::reach(scratch.path(), "d/f.txt");
  at([&](RemovalStep step) {
    // Saving right after the check means the file taken to the private name is the saved one; it
    // is put back and the removal reports `changed`.
    if (step == RemovalStep::checked) save_over("saved");
  });
  EXPECT_EQ(reached.remove().kind(), FileErrorKind::changed);
  EXPECT_EQ(read_text_file(path), "saved");
  // One entry: the saved file is back under its name and no private name is left.
  EXPECT_EQ(entries_in(folder), 1u);

  // Its name taken once more before it could go back: it stays under a free one.
  fs::remove(path);
  testing::write_text_file(path, "scanned");
  reached = FileBelow::reach(scratch.path(), "d/f.txt");
  at([&](RemovalStep step) {
    if (step == RemovalStep::checked) save_over("saved");
    // The name is filled again before the saved file can return, so that file keeps the first free
    // name, f (2).txt, and the error names it.
    if (step == RemovalStep::taken) testing::write_text_file(path, "saved again");
  });
  const auto kept = reached.remove();
  EXPECT_EQ(kept.kind(), FileErrorKind::other);
  EXPECT_EQ(kept.error(),
            "The file changed since it was found; the file found in its place is kept as "
            "\"f (2).txt\"");
  EXPECT_EQ(read_text_file(path), "saved again");
  EXPECT_EQ(read_text_file(folder / "f (2).txt"), "saved");
  EXPECT_EQ(entries_in(folder), 2u);
}

// Folders one below the other past the length the system takes in one path.
TEST(FileBelow, ReachesAndRemovesAFileBelowAPathLongerThanTheSystemTakes) {
  ScratchFolder scratch;
  const std::string name(200, 'n');
  fs::path relative;
  int folder = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  // 25 levels of 200-character names, made one level at a time through descriptors so no single
  // path given to the system is too long.
  for (int depth = 0; depth < 25; ++depth) {
    ASSERT_EQ(::mkdirat(folder, name.c_str(), 0700), 0);
    const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    folder = below;
    ASSERT_GE(folder, 0);
    relative /= name;
  }
  const int file = ::openat(folder, "deep.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ::close(folder);
  ASSERT_GE(file, 0);
  ::close(file);
  relative /= "deep.txt";
  // 25 × 201 characters plus "deep.txt" is 5033, past PATH_MAX.
  ASSERT_GT(relative.native().size(), std::size_t{PATH_MAX});

  const auto reached = FileBelow::reach(scratch.path(), relative);
  ASSERT_TRUE(reached.status().ok()) << reached.status().error();
  EXPECT_TRUE(reached.remove().ok());
  // After removal the same long path reports `absent`.
  EXPECT_EQ(FileBelow::reach(scratch.path(), relative).status().kind(), FileErrorKind::absent);
  // A single name longer than the system allows is refused, not cut.
  EXPECT_FALSE(
      FileBelow::reach(scratch.path(), fs::path(std::string(5000, 'x')) / "f").status().ok());
}

TEST(FileOperations, RemovesOnlyTheUsersOwnFilesBelowAFolder) {
  ScratchFolder scratch;
  const fs::path mine = scratch.file("tmp-files/own.tmp", "x");
  EXPECT_TRUE(remove_own_file_below(scratch.path(), "tmp-files/own.tmp").ok());
  EXPECT_FALSE(fs::exists(mine));
  const fs::path theirs = scratch.file("tmp-files/theirs.tmp", "x");
  // Giving the file to another user succeeds only as root; otherwise chown must fail, and the
  // refusal below is checked only as root.
  ASSERT_EQ(::chown(theirs.c_str(), ::geteuid() + 1, ::getegid()), ::geteuid() == 0 ? 0 : -1);
  if (::geteuid() == 0) {
    EXPECT_EQ(remove_own_file_below(scratch.path(), "tmp-files/theirs.tmp").error(),
              "Operation not permitted (os error 1)");
    EXPECT_TRUE(fs::exists(theirs));
  }
}

TEST(FileMetadata, ReadsKindSizeOwnerAndTimesWithTheirFractions) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("file.txt", "12345");
  // One day before the epoch plus half a second, so negative seconds keep a positive fraction.
  set_modified(file, -86'400, 500'000'000);
  fs::create_symlink(file, scratch.path() / "link");

  // Following the link reads the file it points to: regular, 5 bytes, the user's own.
  const auto followed = read_metadata(scratch.path() / "link", LinkMode::follow);
  ASSERT_TRUE(followed.ok());
  EXPECT_EQ(followed->kind, FileKind::regular);
  EXPECT_EQ(followed->size, 5u);
  EXPECT_TRUE(followed->owned_by_current_user);
  EXPECT_EQ(followed->modified, (FileTime{-86'400, 500'000'000}));

  // Without following, the link itself is read.
  const auto link = read_metadata(scratch.path() / "link", LinkMode::no_follow);
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link->kind, FileKind::symlink);
  EXPECT_EQ(read_metadata(scratch.path(), LinkMode::follow)->kind, FileKind::directory);

  // The creation time is there exactly when the file system keeps one, and then recent.
  if (followed->created) {
    EXPECT_GT(followed->created->seconds, 1'500'000'000);
  }

  EXPECT_EQ(read_metadata(scratch.path() / "missing", LinkMode::follow).error(),
            "No such file or directory (os error 2)");
}

TEST(FileMetadata, TellsAbsentPathsFromPresentOnes) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("file.txt");
  EXPECT_EQ(path_presence(file), PathPresence::present);
  EXPECT_EQ(path_presence(scratch.path() / "missing"), PathPresence::absent);
  // A path through a regular file counts as absent rather than an error.
  EXPECT_EQ(path_presence(file / "below"), PathPresence::absent);
  fs::create_symlink(scratch.path() / "missing", scratch.path() / "dangling");
  // A link whose target is missing counts as absent, so presence follows links.
  EXPECT_EQ(path_presence(scratch.path() / "dangling"), PathPresence::absent);
}

}  // namespace
}  // namespace pairloom::platform
