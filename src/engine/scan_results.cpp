#include "engine/scan_results.hpp"

#include <algorithm>
#include <utility>

namespace pairloom::engine {

std::size_t StoredGroup::first_copy() const {
  return names_of_file_at(0).second;
}

std::pair<std::size_t, std::size_t> StoredGroup::names_of_file_at(std::size_t place) const {
  const auto further = [&](std::size_t at) {
    return std::binary_search(same_file_rows.begin(), same_file_rows.end(), at);
  };
  std::size_t first = place;
  while (first > 0 && further(first)) --first;
  std::size_t end = place + 1;
  while (end < files.size() && further(end)) ++end;
  return {first, std::min(end, files.size())};
}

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
                      {},
                      std::move(record.same_file_rows)};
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
      group.hash_or_name,  group.file_size, group.total_wasted_size, group.sizeStr, {}, {},
      group.same_file_rows};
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
