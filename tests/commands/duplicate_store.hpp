// A result store as a scan of `root` leaves it: each file under its folders, and each folder
// with the identity it has when the store is made, as the walk records them. Paths not
// below `root` are kept whole, without a folder identity.
#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../support/results_builder.hpp"
#include "engine/scan_results.hpp"

namespace pairloom::testing {

inline std::optional<platform::FolderIdentity> folder_identity_now(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return platform::FolderIdentity{info.st_dev, info.st_ino};
}

inline engine::ScanResults store_as_walked(std::vector<GroupRecord> records,
                                           const std::string& root, bool fast_mode = false) {
  auto files = std::make_shared<engine::ScannedFiles>();
  const std::string below = root.ends_with('/') ? root : root + '/';
  // Folders by their part of the path below the root; "" for the root.
  std::map<std::string, engine::ScannedFiles::Id> folders;
  folders[""] = files->add_folder(engine::ScannedFiles::kNoFolder, root, folder_identity_now(root));
  // The folder of the path `relative` below the root, made with every folder on the way.
  auto folder_of = [&](const std::string& relative) {
    auto parent = folders.at("");
    for (std::size_t end = relative.find('/'); end != std::string::npos;
         end = relative.find('/', end + 1)) {
      const std::string walked = relative.substr(0, end);
      auto [place, added] = folders.try_emplace(walked, 0);
      if (added) {
        const std::string name = walked.substr(walked.rfind('/') + 1);
        place->second = files->add_folder(parent, name, folder_identity_now(below + walked));
      }
      parent = place->second;
    }
    return parent;
  };

  engine::ScanResults results;
  results.root = root;
  results.fast_mode = fast_mode;
  for (auto& [record, identities] : records) {
    engine::StoredGroup group{std::move(record.hash_or_name),
                              record.file_size,
                              record.total_wasted_size,
                              std::move(record.sizeStr),
                              {},
                              std::move(record.same_file_rows)};
    const bool identified = identities.size() == record.files.size();
    for (std::size_t i = 0; i < record.files.size(); ++i) {
      const std::string& path = record.files[i];
      const auto identity = identified ? std::optional(identities[i]) : std::nullopt;
      if (!path.starts_with(below) || path.size() == below.size()) {
        group.files.push_back(files->add_path(path, record.file_size, identity));
        continue;
      }
      const std::string relative = path.substr(below.size());
      const std::string name = relative.substr(relative.rfind('/') + 1);
      group.files.push_back(files->add_file(folder_of(relative), name, record.file_size, identity));
    }
    results.groups.push_back(std::move(group));
  }
  results.files = std::move(files);
  return results;
}

}  // namespace pairloom::testing
