// The full path of the running program file.
#pragma once

#include <filesystem>

#include "platform/result.hpp"

namespace pairloom::platform {

// Fails with the system's error text.
Result<std::filesystem::path> executable_path();

}  // namespace pairloom::platform
