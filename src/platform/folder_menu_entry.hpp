// The entry that file managers offer on folders to start the program on that folder. On
// Windows the registry entry is the menu itself; on Linux file managers read a desktop
// entry that handles folders.
#pragma once

#include <string_view>

#include "platform/result.hpp"

namespace pairloom::platform {

// Offers `menu_text` on every folder, starting `executable` with the folder's path as its
// one argument. Written anew on every call. Fails with the system's error text.
Result<void> write_folder_menu_entry(std::string_view menu_text, std::string_view executable);

}  // namespace pairloom::platform
