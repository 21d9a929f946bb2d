/*
 * Gives the running program's own file path by reading the /proc/self/exe link.
 */
#include "platform/executable_path.hpp"

#include <cerrno>
#include <system_error>

#include "platform/os_error.hpp"

namespace pairloom::platform {

Result<std::filesystem::path> executable_path() {
  std::error_code error;
  // The error_code overload reports a failure instead of throwing.
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return os_failure(error.value());
  return path;
}

}  // namespace pairloom::platform
