// The top folder of a file system: the folder a mount shows at its mount point, where the
// file system's own trash lies.
#pragma once

#include "platform/linux/unique_fd.hpp"

namespace pairloom::platform {

// Whether the open folder `folder` (an O_PATH descriptor will do) is the top of its file
// system: a mount's root, a folder whose parent lies on another device, or the system's
// root. 0 or the errno value.
int is_file_system_top(int folder, bool& top);

// The top folder of the file system that holds `folder`, as an O_PATH descriptor: climbs
// until is_file_system_top. 0 or the errno value.
int top_folder(int folder, UniqueFd& top);

}  // namespace pairloom::platform
