#include "platform/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace pairloom {

std::string os_error_text(int error_number) {
  char buffer[256];
  // GNU strerror_r returns the message, which may or may not live in the buffer.
  const char* message = strerror_r(error_number, buffer, sizeof buffer);
  std::string text = message;
  text += " (os error ";
  text += std::to_string(error_number);
  text += ')';
  return text;
}

std::string last_os_error_text() {
  return os_error_text(errno);
}

}  // namespace pairloom
