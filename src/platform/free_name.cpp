#include "platform/free_name.hpp"

#include <algorithm>
#include <limits>

#include "platform/path_text.hpp"

namespace pairloom::platform {

std::filesystem::path numbered_name(const std::filesystem::path& name, std::uint64_t number) {
  if (number < 2) return name;
  std::filesystem::path numbered = name.stem();
  numbered += " (" + std::to_string(number) + ")";
  numbered += name.extension();
  return numbered;
}

std::size_t FreeNames::KeyHash::operator()(const Key& key) const {
  std::size_t hash = std::hash<std::string>{}(key.name);
  for (const std::uint64_t part : {key.folder.device, key.folder.inode}) {
    hash ^= std::hash<std::uint64_t>{}(part) + 0x9e3779b97f4a7c15U + (hash << 6) + (hash >> 2);
  }
  return hash;
}

FileOutcome FreeNames::with_first_free_name(
    const FolderIdentity& folder, const std::filesystem::path& name,
    const std::function<FileOutcome(const std::filesystem::path& candidate)>& attempt) {
  Key key{folder, name.native()};
  std::uint64_t number = 1;
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = first_untaken_.find(key); found != first_untaken_.end()) {
      number = found->second;
    }
  }
  // The number only grows, and a folder holds far fewer names than it can count.
  for (; number < std::numeric_limits<std::uint64_t>::max(); ++number) {
    auto outcome = attempt(numbered_name(name, number));
    if (outcome.kind() == FileErrorKind::name_taken) continue;
    // Every name from where this search started was taken, the last one by this search
    // when it succeeded; names below the start were so when it started.
    const std::uint64_t untaken = outcome.ok() ? number + 1 : number;
    if (untaken > 1) {
      const std::lock_guard lock(mutex_);
      auto& known = first_untaken_[std::move(key)];
      known = std::max(known, untaken);
    }
    return outcome;
  }
  return FileOutcome(FileErrorKind::other, "No free name for " + path_to_text(name));
}

}  // namespace pairloom::platform
