// Why a selected file was not handled: one of the program's own reasons, an error number of
// the system, or a message the system layer made itself (the trash's, a file found in the
// place of another). Texts are made only for the reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_operations.hpp"

namespace pairloom {

enum class Reason : std::uint8_t {
  kChanged,
  kNoCopyLeft,
  kSameFile,
  kKeptChanged,
  kDiffers,
  kNotListed,
  kHidden,
  kNotRecorded,
  kOutsideRoot,
  kNameNotText,
  kGone,
  kFolderChanged,
  kUnknownAction,
  kNoDestination,
  kCount
};

// In the order of Reason.
inline constexpr std::array<std::string_view, static_cast<std::size_t>(Reason::kCount)>
    kReasonTexts{
        "The file changed since the scan",
        "No unchanged copy of the file is left to keep",
        "The copy that stays is this same file under another name",
        "The copy that stays changed while its group was being removed",
        "The file's bytes differ from the copy that stays",
        "The file is not in the scan results",
        "The file's type is hidden by the file-type filter",
        "The scan kept no record of this file",
        "The file is not below the scanned folder",
        "The file's name is not valid UTF-8, so its path cannot name it",
        "The file is no longer at its path",
        "The folder that held the file is no longer the folder the scan walked",
        "Unknown action",
        "No destination folder was given",
    };

// A reason added without its text leaves an empty entry at the end of the table.
constexpr bool every_reason_has_a_text() {
  for (const auto text : kReasonTexts) {
    if (text.empty()) return false;
  }
  return true;
}
static_assert(every_reason_has_a_text(), "each Reason needs its text in kReasonTexts");

constexpr std::string_view reason_text(Reason reason) {
  return kReasonTexts[static_cast<std::size_t>(reason)];
}

// A failure's text as a Result of the system layer told it, without the system's
// " (os error N)": such a text holds its number only inside it.
std::string system_message(std::string_view failure_text);

// Held for every selected file, so it stays small: the system's own message, the rare case,
// is kept apart.
class WhyNotHandled {
 public:
  WhyNotHandled() = default;
  WhyNotHandled(const WhyNotHandled& other);
  WhyNotHandled& operator=(const WhyNotHandled& other);
  WhyNotHandled(WhyNotHandled&&) noexcept = default;
  WhyNotHandled& operator=(WhyNotHandled&&) noexcept = default;

  bool empty() const { return !own_ && error_number_ == 0 && !system_message_; }
  void set(Reason reason);
  void set_error_number(int error_number);
  // A message of the system layer, without the system's error number.
  void set_system_message(std::string message);
  // The reason a failed file operation gives: its kind `changed` is kChanged.
  void set_from(const platform::FileOutcome& outcome);
  std::string text() const;

 private:
  std::unique_ptr<std::string> system_message_;
  // The system's error numbers are small: kept in 16 bits, the flags of a Target still fit
  // in the padding after them.
  std::uint16_t error_number_ = 0;
  std::optional<Reason> own_;
};

}  // namespace pairloom
