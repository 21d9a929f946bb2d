#include "platform/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace pairloom {

std::string os_error_message(int error_number) {
  char buffer[256];
  // GNU strerror_r returns the message, which may or may not live in the buffer.
  return strerror_r(error_number, buffer, sizeof buffer);
}

std::string os_error_text(int error_number) {
  std::string text = os_error_message(error_number);
  text += " (os error ";
  text += std::to_string(error_number);
  text += ')';
  return text;
}

std::string last_os_error_text() {
  return os_error_text(errno);
}

}  // namespace pairloom
