// FileBelow: a regular file reached below a folder without following any link below that
// folder, holding the folder it lies in open. Every operation acts on the entry in that
// open folder and first checks that it is still the file that was found, so a folder
// swapped for a link, or a file swapped for a folder or a link, since the file was listed
// cannot turn the operation onto anything else. Nothing acts through the file's path.
//
//   FileBelow file = FileBelow::reach(root, "photos/a.jpg");
//   if (file.status().ok() && file.identity() == recorded) outcome = file.remove();
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/file_identity.hpp"
#include "platform/file_operations.hpp"
#include "platform/result.hpp"

namespace pairloom::platform {

class FileBelow {
 public:
  // `root` is opened through any link it may be, as a walk from it would; each folder of
  // `relative` is entered without following links and its last part must be a regular
  // file. Never fails itself: status() says whether the file was reached, with kind
  // `absent` when it or a folder on the way does not exist.
  static FileBelow reach(const std::filesystem::path& root, const std::filesystem::path& relative);

  ~FileBelow();
  FileBelow(FileBelow&& other) noexcept;
  FileBelow& operator=(FileBelow&& other) noexcept;
  FileBelow(const FileBelow&) = delete;
  FileBelow& operator=(const FileBelow&) = delete;

  const FileOutcome& status() const { return status_; }
  // As found by reach(); meaningful only when status() is ok.
  const FileIdentity& identity() const { return identity_; }
  bool owned_by_current_user() const { return owned_; }

  // Each fails with status() when the file was not reached, and leaves the file where it
  // is when it is no longer the entry that was found.
  FileOutcome remove() const;
  // Moves the file into `folder` (opened through any link it may be) under the first free
  // name. Between file systems the content is copied to a new file there and the file is
  // removed only once the copy is complete; a failed copy leaves nothing behind. A folder
  // that already holds the file is refused: the file would not move.
  FileOutcome move_into(const std::filesystem::path& folder) const;
  // Moves the file into the freedesktop.org trash of its file system: the user's home trash
  // when it shares its file system, else the trash at the top of the file's own one.
  FileOutcome move_to_trash() const;

  // Whether both files hold the same bytes, read in full from the entries that were found.
  Result<bool> same_content_as(const FileBelow& other) const;

 private:
  FileBelow() = default;
  // Ok when the entry still names the file that was found.
  FileOutcome check_unchanged() const;

  int folder() const { return static_cast<int>(folder_); }

  std::intptr_t folder_ = -1;
  std::filesystem::path name_;
  FileIdentity identity_;
  bool owned_ = false;
  FileOutcome status_;
};

}  // namespace pairloom::platform
