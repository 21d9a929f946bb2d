#include "engine/scan_results.hpp"

#include <utility>

namespace pairloom::engine {

ScanResults ScanResults::from_records(std::vector<DuplicateGroup> records, std::string root,
                                      bool fast_mode) {
  auto files = std::make_shared<ScannedFiles>();
  ScanResults results;
  results.root = std::move(root);
  results.fast_mode = fast_mode;
  results.groups.reserve(records.size());
  for (DuplicateGroup& record : records) {
    StoredGroup group{std::move(record.hash_or_name),
                      record.file_size,
                      record.total_wasted_size,
                      std::move(record.sizeStr),
                      {}};
    const bool with_identities = record.identities.size() == record.files.size();
    for (std::size_t i = 0; i < record.files.size(); ++i) {
      const auto identity = with_identities ? std::optional(record.identities[i]) : std::nullopt;
      group.files.push_back(files->add_path(record.files[i], record.file_size, identity));
    }
    results.groups.push_back(std::move(group));
  }
  results.files = std::move(files);
  return results;
}

std::optional<FileIdentity> ScanResults::identity(ScannedFiles::Id file) const {
  return files->identity(file);
}

DuplicateGroup ScanResults::record(const StoredGroup& group) const {
  DuplicateGroup record{
      group.hash_or_name, group.file_size, group.total_wasted_size, group.sizeStr, {}, {}};
  record.files.reserve(group.files.size());
  bool identified = true;
  for (const ScannedFiles::Id file : group.files) {
    record.files.push_back(path(file));
    identified = identified && identity(file).has_value();
  }
  if (identified) {
    record.identities.reserve(group.files.size());
    for (const ScannedFiles::Id file : group.files) record.identities.push_back(*identity(file));
  }
  return record;
}

std::vector<DuplicateGroup> ScanResults::records() const {
  std::vector<DuplicateGroup> all;
  all.reserve(groups.size());
  for (const StoredGroup& group : groups) all.push_back(record(group));
  return all;
}

}  // namespace pairloom::engine
