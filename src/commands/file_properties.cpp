/*
 * Builds the record the properties dialog shows for one path: its final name, its size as bytes
 * and as text, and its creation and last-write times as whole seconds since 1970. final_component
 * steps back over trailing slashes and "." names to find the name, and get_file_properties reads
 * the metadata with links followed and fills the record.
 */
#include "commands/file_properties.hpp"

#include "engine/format_size.hpp"
#include "platform/path_text.hpp"

namespace pairloom {

std::string final_component(std::string_view path) {
  std::string_view rest = path;
  // Only '/' counts as a separator. Traces: "a/b/." gives name "." with a slash before it, rest
  // becomes "a/b", and the result is "b"; "/" strips to empty and returns "/"; "a/.." returns
  // "a/..".
  for (;;) {
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    const std::size_t slash = rest.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    // "." names the folder before it, as in a/b/. ; the path is then read one step up.
    if (name == "." && slash != std::string_view::npos) {
      rest = rest.substr(0, slash);
      continue;
    }
    if (name.empty() || name == "." || name == "..") return std::string(path);
    return std::string(name);
  }
}

std::uint64_t whole_seconds_since_1970(const platform::FileTime& time) {
  // Negative seconds, a time before 1970, become 0; a fraction of a second is dropped.
  return time.seconds > 0 ? static_cast<std::uint64_t>(time.seconds) : 0;
}

Result<FileProperties> get_file_properties(std::string_view path) {
  const auto metadata =
      platform::read_metadata(platform::path_from_text(path), platform::LinkMode::follow);
  if (!metadata) return Failure{metadata.error()};
  FileProperties properties;
  properties.name = final_component(path);
  properties.path = std::string(path);
  properties.size_bytes = metadata->size;
  properties.size_str = format_size(metadata->size);
  // With no creation time from the platform, created_secs keeps the record's default.
  if (metadata->created) properties.created_secs = whole_seconds_since_1970(*metadata->created);
  properties.modified_secs = whole_seconds_since_1970(metadata->modified);
  return properties;
}

}  // namespace pairloom
