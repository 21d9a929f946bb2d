/*
 * Cuts a system failure text down to its message, and builds and reads WhyNotHandled. Each setter
 * first resets the object, so at most one kind of reason is held. text() looks at the system
 * message, then the error number, then the program's own reason, and is empty when none is set.
 */
#include "removal/removal_reasons.hpp"

#include <utility>

#include "platform/os_error.hpp"

namespace pairloom {
std::string system_message(std::string_view failure_text) {
  // For example, "Permission denied (os error N)" becomes "Permission denied". A text that does
  // not end in ')' is kept whole.
  if (const auto at = failure_text.rfind(" (os error ");
      at != std::string_view::npos && failure_text.ends_with(')')) {
    failure_text = failure_text.substr(0, at);
  }
  return std::string(failure_text);
}

// The message is copied deeply, so copies never share or free each other's string.
WhyNotHandled::WhyNotHandled(const WhyNotHandled& other)
    : system_message_(other.system_message_ ? std::make_unique<std::string>(*other.system_message_)
                                            : nullptr),
      error_number_(other.error_number_),
      own_(other.own_) {}

WhyNotHandled& WhyNotHandled::operator=(const WhyNotHandled& other) {
  // Copies into a temporary, then move-assigns it.
  if (this != &other) *this = WhyNotHandled(other);
  return *this;
}

void WhyNotHandled::set(Reason reason) {
  *this = WhyNotHandled();
  own_ = reason;
}

void WhyNotHandled::set_error_number(int error_number) {
  *this = WhyNotHandled();
  error_number_ = static_cast<std::uint16_t>(error_number);
}

void WhyNotHandled::set_system_message(std::string message) {
  *this = WhyNotHandled();
  system_message_ = std::make_unique<std::string>(std::move(message));
}

void WhyNotHandled::set_from(const platform::FileOutcome& outcome) {
  if (outcome.kind() == platform::FileErrorKind::changed) return set(Reason::kChanged);
  if (const int error_number = outcome.error_number(); error_number != 0) {
    // With a context, the text is the context followed by the system's message for the number.
    if (outcome.context().empty()) return set_error_number(error_number);
    return set_system_message(std::string(outcome.context()) + os_error_message(error_number));
  }
  // A text the layer below took from a Result, which holds no number apart.
  set_system_message(system_message(outcome.error()));
}

std::string WhyNotHandled::text() const {
  if (system_message_) return *system_message_;
  if (error_number_ != 0) return os_error_message(error_number_);
  return own_ ? std::string(reason_text(*own_)) : std::string();
}

}  // namespace pairloom
