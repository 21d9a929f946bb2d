/*
 * Walks the DRM device folder for an entry whose name starts with renderD and that this process
 * may both read and write; an error while listing stops the search, answering false.
 */
#include "shell/gtk/gpu_probe.hpp"

#include <unistd.h>

#include <string_view>
#include <system_error>

namespace pairloom::shell::gtk {

bool has_gpu_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (std::string_view(name).starts_with("renderD") &&
        ::access(it->path().c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace pairloom::shell::gtk
