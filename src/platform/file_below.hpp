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
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.hpp"
#include "platform/file_operations.hpp"
#include "platform/free_name.hpp"
#include "platform/result.hpp"

namespace pairloom::platform {

// Why move_to_trash refuses a file on a file system the desktop's trash does not serve.
inline constexpr std::string_view kTrashNotServedText =
    "The trash does not serve this file system (a system or memory file system)";

// The steps of FileBelow::remove() at which a test may change the folder: after the last
// check of the file under its name, and after the file was taken to its private name.
enum class RemovalStep : std::uint8_t { checked, taken };
// Set by tests alone, while no removal runs; called with the file's folder and name.
inline std::function<void(RemovalStep, int folder, const std::filesystem::path& name)>
    removal_step_hook;

// An open folder, closed when the last of its holders lets go.
class OpenFolder {
 public:
  explicit OpenFolder(int descriptor) : descriptor_(descriptor) {}
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

// A folder held open, from which many files are reached without opening it anew. The files
// reached from it share one memory of the names their moves and trashing found taken (see
// FreeNames): open it anew for each run of moves.
class RootFolder {
 public:
  // Opened through any link it may be, as a walk from it would. Never fails itself: a
  // folder that cannot be opened leaves every file below it unreached, with its status.
  static RootFolder open(const std::filesystem::path& root);

 private:
  friend class FolderBelow;
  std::shared_ptr<const OpenFolder> folder_;
  std::shared_ptr<FreeNames> names_;
  FileOutcome status_;
};

// A folder reached below a root without following any link on the way, held open for the
// files reached in it, which share it.
class FolderBelow {
 public:
  // `relative` empty for the root itself. Never fails itself: status() says whether the
  // folder was reached, with kind `absent` when a folder on the way does not exist and
  // `changed` when a link or a file stands where a folder should be.
  static FolderBelow reach(const RootFolder& root, const std::filesystem::path& relative);
  // A folder left unreached: every file in it fails with `status`, which is not ok.
  static FolderBelow unreached(FileOutcome status);

  const FileOutcome& status() const { return status_; }
  // Which folder was reached; meaningful only when status() is ok.
  Result<FolderIdentity> identity() const;
  // Whether the folder holds an entry for the file `inode` of its own file system, under
  // any name: one that no text can spell, too.
  bool holds_inode(std::uint64_t inode) const;

 private:
  friend class FileBelow;
  std::shared_ptr<const OpenFolder> folder_;
  std::shared_ptr<FreeNames> names_;
  FileOutcome status_;
};

class FileBelow {
 public:
  // The regular file `name` (one name, no folder) in `folder`. Never fails itself: status()
  // says whether the file was reached, with kind `absent` when it does not exist (nor its
  // folder) and `changed` when something else stands where it or its folder should be.
  static FileBelow reach(const FolderBelow& folder, const std::filesystem::path& name);
  // The same for `relative` below `root`: each folder on the way is entered without
  // following links.
  static FileBelow reach(const RootFolder& root, const std::filesystem::path& relative);
  // The same, opening `root` for this one file.
  static FileBelow reach(const std::filesystem::path& root, const std::filesystem::path& relative);

  const FileOutcome& status() const { return status_; }
  // As found by reach(); meaningful only when status() is ok.
  const FileIdentity& identity() const { return identity_; }
  bool owned_by_current_user() const { return owned_; }
  // Ok while the entry still names the file that was found.
  FileOutcome check_unchanged() const;

  // Each fails with status() when the file was not reached, and leaves the file where it
  // is when it is no longer the entry that was found (kind `changed`: same device, inode,
  // size and last-write time). A file that vanished meanwhile fails with kind `absent`.
  //
  // remove() first takes the file from its name to an unused private name in its folder,
  // checks what it took, and only then deletes it: a file renamed over the name after the
  // check (as editors save) is put back under its name, replacing nothing; when another file
  // has taken the name by then, it stays under the first free "name (N).ext", which the
  // failure names. Where the file system cannot rename without replacing, the entry is
  // deleted right after the check.
  FileOutcome remove() const;
  // Moves the file into `folder` (opened through any link it may be) under the first free
  // name. Between file systems the file is copied as mv does (content, owner where
  // permitted, mode, times, extended attributes) into a file that no one sees, which takes
  // its name only once complete and on the storage; the file is removed only after that.
  // A failed or interrupted copy leaves nothing under any name that is not hidden. A folder
  // that already holds the file is refused: the file would not move.
  FileOutcome move_into(const std::filesystem::path& folder) const;
  // Moves the file into the freedesktop.org trash of its file system: the user's home trash
  // when it shares its file system, else the trash at the top of the file's own one, which
  // file systems of the system's inner workings (tmpfs, ...) do not get.
  FileOutcome move_to_trash() const;

  // one_file: the two are names of one file (or one file seen through a bind mount), which
  // is no copy of itself.
  enum class Comparison : std::uint8_t { same, differs, not_compared, one_file };
  // Compares each of `files` with the regular file `name` in `folder`, which must be the
  // file `identity` names, reading every file once and in full, side by side. Fails when
  // that file is not the one named or cannot be read. A file of `files` that is no longer
  // the one found, or cannot be read, is not_compared.
  static Result<std::vector<Comparison>> compare_with(const FolderBelow& folder,
                                                      const std::filesystem::path& name,
                                                      const FileIdentity& identity,
                                                      std::span<const FileBelow* const> files);

 private:
  FileBelow() = default;
  // The outcome of a step that failed with `error_number`: absent when the file is gone.
  FileOutcome after_failed_step(int error_number) const;

  int folder() const { return folder_->descriptor(); }

  std::shared_ptr<const OpenFolder> folder_;
  std::shared_ptr<FreeNames> names_;
  std::filesystem::path name_;
  FileIdentity identity_;
  bool owned_ = false;
  FileOutcome status_;
};

}  // namespace pairloom::platform
