#include "platform/temp_folder.hpp"

#include <system_error>

namespace pairloom::platform {

// TMPDIR, else /tmp. Linux shares this folder between users.
std::filesystem::path user_temp_folder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return {};
  return folder;
}

}  // namespace pairloom::platform
