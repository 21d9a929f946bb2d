// The current user's temporary folder.
#pragma once

#include <filesystem>

namespace pairloom::platform {

// Empty when the system names none that exists.
std::filesystem::path user_temp_folder();

}  // namespace pairloom::platform
