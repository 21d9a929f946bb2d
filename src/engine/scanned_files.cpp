/*
 * Holds a scan's files compactly. Each name is stored once as NUL-terminated text in large blocks,
 * and the folder and file records point into those blocks. A path is rebuilt by following a
 * folder's parent chain up to a folder given whole, then joining the names root first. Devices are
 * numbered in a small table, so each record keeps a 16-bit index rather than the device itself.
 * add_path serves stores built without a walk and gives each distinct path prefix one folder.
 */
#include "engine/scanned_files.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pairloom::engine {
namespace {

// A new block holds at least this much; a text longer than that gets a block of exactly its own
// size plus the NUL.
constexpr std::size_t kTextBlockBytes = 1 << 20;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// An empty name adds only the separator, which is how folder_prefix gets its trailing one; an
// empty path or one ending in '/' gets none, so "/" and "a" join as "/a".
void append_name(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

}  // namespace

ScannedFiles::Text ScannedFiles::store_text(std::string_view text) {
  // Each text is followed by a NUL, so that a name goes to the system as it is stored.
  if (text_blocks_.empty() || text_room_ - text_used_ < text.size() + 1) {
    // Whatever room is left in the old block is abandoned; blocks never move, so views handed out
    // earlier stay valid.
    text_room_ = std::max(kTextBlockBytes, text.size() + 1);
    text_blocks_.push_back(std::make_unique_for_overwrite<char[]>(text_room_));
    text_used_ = 0;
  }
  char* place = text_blocks_.back().get() + text_used_;
  std::memcpy(place, text.data(), text.size());
  place[text.size()] = '\0';
  // The block's index goes in the high 32 bits and the position in the low 32: byte 100 of the
  // third block is (2 << 32) | 100.
  const Text stored{(static_cast<std::uint64_t>(text_blocks_.size() - 1) << 32) | text_used_,
                    static_cast<std::uint32_t>(text.size())};
  text_used_ += text.size() + 1;
  return stored;
}

std::string_view ScannedFiles::text(const Text& text) const {
  const char* block = text_blocks_[text.offset >> 32].get();
  return {block + (text.offset & 0xFFFFFFFFu), text.length};
}

std::uint16_t ScannedFiles::device_number(std::uint64_t device) {
  auto known = std::find(devices_.begin(), devices_.end(), device);
  if (known == devices_.end()) known = devices_.insert(devices_.end(), device);
  // More file systems than can be told apart leave the entry without a recorded identity,
  // which no action trusts; a walk never leaves its own.
  const auto index = static_cast<std::size_t>(known - devices_.begin());
  // kNoIdentity itself is reserved, so index 65535 and beyond get no usable number.
  return index < kNoIdentity ? static_cast<std::uint16_t>(index) : kNoIdentity;
}

ScannedFiles::Id ScannedFiles::add_folder(Id parent, std::string_view name,
                                          const std::optional<platform::FolderIdentity>& identity) {
  // A folder takes over its parent's mark, so path_has_replacement checks only a file's own name
  // and its folder's flag, never the whole chain.
  const bool replaced = name.find(kReplacement) != std::string_view::npos ||
                        (parent != kNoFolder && folders_[parent].replaced);
  folders_.push_back({store_text(name), identity ? identity->inode : 0, parent,
                      identity ? device_number(identity->device) : kNoIdentity, replaced});
  return static_cast<Id>(folders_.size() - 1);
}

std::optional<platform::FolderIdentity> ScannedFiles::folder_identity(Id folder) const {
  const Folder& listed = folders_[folder];
  if (listed.device == kNoIdentity) return std::nullopt;
  return platform::FolderIdentity{devices_[listed.device], listed.inode};
}

ScannedFiles::Id ScannedFiles::add_file(Id folder, std::string_view name, std::uint64_t size,
                                        const std::optional<platform::FileIdentity>& identity) {
  // Names are cut to 65535 bytes so that their length fits the record's 16-bit field.
  const Text stored = store_text(name.substr(0, std::numeric_limits<std::uint16_t>::max()));
  const auto id = static_cast<Id>(files_.size());
  const std::uint16_t device = identity ? device_number(identity->device) : kNoIdentity;
  files_.push_back({identity ? identity->inode : 0, size,
                    identity ? identity->modified_nanoseconds : 0, stored.offset, folder,
                    static_cast<std::uint16_t>(stored.length), device});
  return id;
}

std::optional<platform::FileIdentity> ScannedFiles::identity(Id file) const {
  const File& listed = files_[file];
  if (listed.device == kNoIdentity) return std::nullopt;
  return platform::FileIdentity{devices_[listed.device], listed.inode, listed.size,
                                listed.modified_nanoseconds};
}

bool ScannedFiles::path_has_replacement(Id file) const {
  const Id folder = files_[file].folder;
  return (folder != kNoFolder && folders_[folder].replaced) ||
         name(file).find(kReplacement) != std::string_view::npos;
}

ScannedFiles::Id ScannedFiles::add_path(std::string_view path, std::uint64_t size,
                                        const std::optional<platform::FileIdentity>& identity) {
  const std::size_t slash = path.rfind('/');
  // A path without a separator gets an empty folder text, so its rebuilt path is the name alone.
  const std::size_t cut = slash == std::string_view::npos ? 0 : slash + 1;
  std::string folder_text(path.substr(0, cut));
  // The prefix keeps its trailing '/', so joining a name to it adds no second separator; a
  // repeated prefix finds its existing folder.
  auto [place, added] = whole_folders_.try_emplace(folder_text, kNoFolder);
  if (added) place->second = add_folder(kNoFolder, folder_text);
  return add_file(place->second, path.substr(cut), size, identity);
}

std::string_view ScannedFiles::name(Id file) const {
  return text(files_[file].name());
}

std::string_view ScannedFiles::folder_name(Id folder) const {
  return text(folders_[folder].name);
}

std::string ScannedFiles::folder_path(Id folder) const {
  std::vector<Id> chain;
  // Collects the folder and its ancestors up to the one given whole; the loop needs parents to end
  // at kNoFolder.
  for (Id at = folder; at != kNoFolder; at = folders_[at].parent) chain.push_back(at);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const std::string_view name = folder_name(*it);
    // The topmost folder's text is already a whole folder path, so it is taken as it is rather
    // than joined.
    if (it == chain.rbegin()) {
      path.assign(name);
    } else {
      append_name(path, name);
    }
  }
  return path;
}

std::string ScannedFiles::folder_prefix(Id folder) const {
  std::string prefix = folder_path(folder);
  append_name(prefix, {});
  return prefix;
}

std::string ScannedFiles::path(Id file) const {
  std::string path = folder_path(files_[file].folder);
  append_name(path, name(file));
  return path;
}

}  // namespace pairloom::engine
