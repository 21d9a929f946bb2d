// The FileOutcome of a failed system call: a taken name is told apart so that a caller can
// try another one, and a want of descriptors so that it can wait for one.
#pragma once

#include <cerrno>

#include "platform/file_operations.hpp"
#include "platform/open_file_limit.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform {

inline FileOutcome os_file_outcome(int error_number) {
  const FileErrorKind kind = error_number == EEXIST ? FileErrorKind::name_taken
                             : is_out_of_descriptors(error_number)
                                 ? FileErrorKind::out_of_descriptors
                                 : FileErrorKind::other;
  return FileOutcome(kind, error_number);
}

}  // namespace pairloom::platform
