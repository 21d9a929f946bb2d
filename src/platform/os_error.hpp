// The system's error text as the program reports it: the system's message followed by
// " (os error N)".
#pragma once

#include <string>

#include "platform/result.hpp"

namespace pairloom {

std::string os_error_text(int error_number);

// The system's message alone, as the user reads it.
std::string os_error_message(int error_number);

// The text for the calling thread's current errno.
std::string last_os_error_text();

inline Failure os_failure(int error_number) {
  return Failure{os_error_text(error_number)};
}

}  // namespace pairloom
