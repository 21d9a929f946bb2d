#include "platform/path_text.hpp"

#include "platform/utf8.hpp"

namespace pairloom::platform {

std::string path_to_text(const std::filesystem::path& path) {
  return to_valid_utf8(path.native());
}

std::optional<std::string> path_to_exact_text(const std::filesystem::path& path) {
  if (!is_valid_utf8(path.native())) return std::nullopt;
  return path.native();
}

// Linux paths are bytes, so the text is the path.
std::filesystem::path path_from_text(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

}  // namespace pairloom::platform
