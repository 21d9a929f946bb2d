// ReadOnlyFile: a file opened for reading only while it is being read, in a mode that lets
// other programs go on reading, writing and deleting it.
//
// A failed open leaves errno as the system set it, so that a caller can tell a lack of
// descriptors (is_out_of_descriptors) from a fault of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/result.hpp"

namespace pairloom::platform {

// A folder held open only to reach the entries in it, so that each is found by its name
// alone rather than by resolving its whole path again.
class FolderHandle {
 public:
  // Through any link the path is, as a walk's root is listed.
  static Result<FolderHandle> open(const std::string& path);
  // The folder `name` in `parent`, never through a link.
  static Result<FolderHandle> open_below(const FolderHandle& parent, const std::string& name);

  ~FolderHandle();
  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

 private:
  friend class ReadOnlyFile;
  explicit FolderHandle(std::intptr_t handle) : handle_(handle) {}

  std::intptr_t handle_ = -1;
};

class ReadOnlyFile {
 public:
  // Never waits for a writer, even when the path has become a pipe since it was listed. A
  // path longer than the system takes in one call is opened a part at a time, with the
  // same meaning.
  static Result<ReadOnlyFile> open(const std::string& path);
  // The file `name` (a C string) in `folder`; a name that is now a link is not followed.
  static Result<ReadOnlyFile> open_in(const FolderHandle& folder, const char* name);

  ~ReadOnlyFile();
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // One read into `into`: the number of bytes read, 0 at the end of the file.
  Result<std::size_t> read(std::span<std::byte> into);

  // One read into `into` from an absolute offset, leaving the read position alone.
  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> into);

  // Whether the byte at `offset` can be read without waiting for the disk: a hint of
  // whether the file's content is in the system's cache. False on any failure.
  bool cached_at(std::uint64_t offset);

  // Tells the system these bytes will be read soon, so that it can fetch them while other
  // files are read. Only advice: nothing fails.
  void will_read(std::uint64_t offset, std::uint64_t length);

 private:
  explicit ReadOnlyFile(std::intptr_t handle) : handle_(handle) {}
  void close();

  std::intptr_t handle_ = -1;
};

}  // namespace pairloom::platform
