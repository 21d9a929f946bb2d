// The FileOutcome of a failed system call: a taken name is told apart so that a caller can
// try another one.
#pragma once

#include <cerrno>

#include "platform/file_operations.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform {

inline FileOutcome os_file_outcome(int error_number) {
  return FileOutcome(error_number == EEXIST ? FileErrorKind::name_taken : FileErrorKind::other,
                     os_error_text(error_number));
}

}  // namespace pairloom::platform
