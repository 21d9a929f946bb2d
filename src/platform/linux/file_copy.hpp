// Copying an open file into a folder of another file system, for moves: the copy is made
// where no one sees it and takes a name only once it is complete and on the storage, so a
// program stopped mid-copy never leaves a truncated file under a name someone may trust.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/file_operations.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/result.hpp"

namespace pairloom::platform {

// Writes all of `size` bytes, resuming after short writes and interruptions; 0 or errno.
int write_all(int fd, const char* data, std::size_t size);

class HiddenCopy {
 public:
  // Copies the open file `source` (described by `info`) into a new file of the open folder
  // `folder`, as mv does: content, owner and group where permitted, mode, extended
  // attributes (ACLs, user.* and the rest where the target keeps them), access and write
  // times; then flushes it to the storage. The file is unnamed (O_TMPFILE) where the file
  // system allows, else under a hidden temporary name built from `name` that is removed
  // again unless the copy is published.
  static Result<HiddenCopy> make(int source, const struct stat& info, int folder,
                                 const std::filesystem::path& name);

  ~HiddenCopy();
  HiddenCopy(HiddenCopy&& other) noexcept;
  HiddenCopy& operator=(HiddenCopy&& other) = delete;
  HiddenCopy(const HiddenCopy&) = delete;
  HiddenCopy& operator=(const HiddenCopy&) = delete;

  // Gives the copy the name `name` in its folder, never replacing a file (name_taken when
  // the name exists), and flushes the folder so that the name is on the storage too.
  FileOutcome publish(const std::filesystem::path& name);

 private:
  HiddenCopy(UniqueFd file, int folder, std::string temporary_name)
      : file_(std::move(file)), folder_(folder), temporary_name_(std::move(temporary_name)) {}

  UniqueFd file_;
  int folder_ = -1;             // not owned
  std::string temporary_name_;  // empty for an unnamed file, and once published
};

}  // namespace pairloom::platform
