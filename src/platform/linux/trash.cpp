// The freedesktop Trash through GIO: the home trash under $XDG_DATA_HOME/Trash, or the
// .Trash-UID folder at the top of another file system.
#include "platform/trash.hpp"

#include "platform/linux/gio_ptr.hpp"

namespace pairloom::platform {

Result<void> move_to_trash(const std::filesystem::path& path) {
  const GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GErrorSlot error;
  if (!g_file_trash(file.get(), nullptr, error.out())) return Failure{error.message()};
  return {};
}

}  // namespace pairloom::platform
