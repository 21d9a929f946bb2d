// Names of the desktop entries the program writes, shared by those who write and read them.
#pragma once

namespace pairloom::platform {

// The folder context-menu entry under $XDG_DATA_HOME/applications.
inline constexpr const char* kFolderMenuEntryId = "pairloom-scan-folder.desktop";

}  // namespace pairloom::platform
