// The first free name in a folder: the name itself, then "name (2).ext", "name (3).ext", ...
// Moving and trashing never replace a file, so each tries names until one is free.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/file_identity.hpp"
#include "platform/file_operations.hpp"

namespace pairloom::platform {

// "name (n).ext" for n of 2 and more; the name itself for n of 1.
std::filesystem::path numbered_name(const std::filesystem::path& name, std::uint64_t number);

// Where the searches for free names ended, by folder and name, for one run of moves: each
// search starts past the names the earlier ones found taken, so that placing the
// thousandth copy of a name costs what the first did. It trusts that no name seen taken is
// freed during the run; one that is stays unused, which is never wrong, as the search
// itself never replaces a file. Searches may run on many threads at once.
class FreeNames {
 public:
  // Calls `attempt` with each numbered name in turn, from the first one not yet seen taken
  // in `folder`, while it fails with name_taken; any other outcome ends the search at once.
  FileOutcome with_first_free_name(
      const FolderIdentity& folder, const std::filesystem::path& name,
      const std::function<FileOutcome(const std::filesystem::path& candidate)>& attempt);

 private:
  struct Key {
    FolderIdentity folder;
    std::string name;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };

  std::mutex mutex_;
  // Every name numbered below the value is taken; only names found taken at least once.
  std::unordered_map<Key, std::uint64_t, KeyHash> first_untaken_;
};

}  // namespace pairloom::platform
