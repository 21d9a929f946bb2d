/*
 * Finds the top folder of a file system from an open folder descriptor. test_top first trusts
 * statx's mount root attribute. Failing that, it compares the folder with its "..": a different
 * device, or the same inode as at the root, marks the top. top_folder climbs one parent at a time
 * and reuses the parent descriptor that test_top opened.
 */
#include "platform/linux/file_system_top.hpp"

#include <fcntl.h>
#include <linux/stat.h>
#include <sys/stat.h>

#include <cerrno>

namespace pairloom::platform {
namespace {

constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

int statx_of(int folder, struct statx& info) {
  // An empty path with AT_EMPTY_PATH makes statx describe the descriptor itself, an O_PATH one
  // included.
  return ::statx(folder, "", AT_EMPTY_PATH, STATX_INO, &info) == 0 ? 0 : errno;
}

// `parent`, when given, takes the folder's parent, opened for the test.
int test_top(int folder, bool& top, UniqueFd* parent) {
  struct statx here {};
  if (const int error = statx_of(folder, here)) return error;
  // The attribute is believed only when the mask says the kernel reports it.
  if ((here.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
      (here.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
    top = true;
    return 0;
  }
  UniqueFd above_folder(::openat(folder, "..", kPathFlags));
  if (!above_folder.valid()) return errno;
  struct statx above {};
  if (const int error = statx_of(above_folder.get(), above)) return error;
  top = above.stx_dev_major != here.stx_dev_major || above.stx_dev_minor != here.stx_dev_minor ||
        above.stx_ino == here.stx_ino;
  if (parent != nullptr) *parent = std::move(above_folder);
  return 0;
}

}  // namespace

int is_file_system_top(int folder, bool& top) {
  return test_top(folder, top, nullptr);
}

int top_folder(int folder, UniqueFd& top) {
  UniqueFd current(::openat(folder, ".", kPathFlags));
  if (!current.valid()) return errno;
  // After 4096 levels the climb stops, and the folder reached is returned as the top.
  for (int depth = 0; depth < 4096; ++depth) {
    bool at_top = false;
    UniqueFd parent;
    if (const int error = test_top(current.get(), at_top, &parent)) return error;
    if (at_top) break;
    current = std::move(parent);
  }
  top = std::move(current);
  return 0;
}

}  // namespace pairloom::platform
