// File operations that never replace a file that is already there. A failure says whether
// the destination name was taken, so that a caller can try another name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace pairloom::platform {

enum class FileErrorKind : std::uint8_t { none, name_taken, other };

class [[nodiscard]] FileOutcome {
 public:
  FileOutcome() = default;
  FileOutcome(FileErrorKind kind, std::string message)
      : kind_(kind), message_(std::move(message)) {}

  bool ok() const { return kind_ == FileErrorKind::none; }
  explicit operator bool() const { return ok(); }
  FileErrorKind kind() const { return kind_; }
  const std::string& error() const { return message_; }

 private:
  FileErrorKind kind_ = FileErrorKind::none;
  std::string message_;
};

// Removes a file permanently, read-only or not. Never removes a folder.
FileOutcome remove_file(const std::filesystem::path& path);

// Removes the regular file `relative` below `folder` when the current user owns it. The
// folders between are entered without following links, so a folder swapped for a link
// after the file was found cannot lead the removal anywhere else.
FileOutcome remove_own_file_below(const std::filesystem::path& folder,
                                  const std::filesystem::path& relative);

// Renames `from` to `to`, failing with name_taken when `to` exists; never replaces it.
// Fails (kind other) between file systems.
FileOutcome rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies the content, permissions and last-write time of the file `from` into a new file
// `to`, failing with name_taken when `to` exists. The copy is flushed to the storage before
// success is reported; on failure nothing of it is left behind.
FileOutcome copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace pairloom::platform
