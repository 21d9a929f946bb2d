// File operations that never replace a file that is already there. A failure says whether
// the destination name was taken, so that a caller can try another name, whether the file
// was not there at all, or whether something else now stands in its place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace pairloom::platform {

enum class FileErrorKind : std::uint8_t {
  none,
  name_taken,
  absent,
  changed,  // another file, a folder or a link where the file was found, or the file rewritten
  // The process or the system had no descriptor to spare: nothing is wrong with the file,
  // and a later try may succeed.
  out_of_descriptors,
  other,
};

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

// Removes the regular file `relative` below `folder` when the current user owns it. The
// folders between are entered without following links, so a folder swapped for a link
// after the file was found cannot lead the removal anywhere else.
FileOutcome remove_own_file_below(const std::filesystem::path& folder,
                                  const std::filesystem::path& relative);

}  // namespace pairloom::platform
