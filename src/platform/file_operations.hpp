// File operations that never replace a file that is already there. A failure says whether
// the destination name was taken, so that a caller can try another name, whether the file
// was not there at all, or whether something else now stands in its place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/os_error.hpp"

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
  // The system's error `error_number`, told after `context` when one is given.
  FileOutcome(FileErrorKind kind, int error_number, const std::string& context = {})
      : kind_(kind),
        message_(context + os_error_text(error_number)),
        error_number_(error_number),
        context_size_(context.size()) {}

  bool ok() const { return kind_ == FileErrorKind::none; }
  explicit operator bool() const { return ok(); }
  FileErrorKind kind() const { return kind_; }
  // The message, with the system's " (os error N)" when the system told the failure.
  const std::string& error() const { return message_; }
  // The system's error number; 0 when the message is the program's own.
  int error_number() const { return error_number_; }
  // The text told before the system's message ("No trash can take the file: "); empty for
  // the system's message alone.
  std::string_view context() const { return std::string_view(message_).substr(0, context_size_); }

 private:
  FileErrorKind kind_ = FileErrorKind::none;
  std::string message_;
  int error_number_ = 0;
  std::size_t context_size_ = 0;
};

// Removes the regular file `relative` below `folder` when the current user owns it. The
// folders between are entered without following links, so a folder swapped for a link
// after the file was found cannot lead the removal anywhere else.
FileOutcome remove_own_file_below(const std::filesystem::path& folder,
                                  const std::filesystem::path& relative);

}  // namespace pairloom::platform
