// A result store built from the page's records rather than by a scan, the records read back
// from a store, and size buckets of files known by their paths alone, for tests that set up
// or check what a scan would leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scan_results.hpp"
#include "engine/size_buckets.hpp"

namespace pairloom::testing {

// A group as the page has it, beside which file each of its paths named when a scan compared
// it, at the same index. No identities: the files' identities are unknown.
struct GroupRecord {
  engine::DuplicateGroup group;
  std::vector<engine::FileIdentity> identities = {};
};

// The files' identities are unknown.
inline engine::ScanResults results_from_records(std::vector<engine::DuplicateGroup> records,
                                                std::string root = {}, bool fast_mode = false) {
  auto files = std::make_shared<engine::ScannedFiles>();
  engine::ScanResults results;
  results.root = std::move(root);
  results.fast_mode = fast_mode;
  results.groups.reserve(records.size());
  for (engine::DuplicateGroup& record : records) {
    engine::StoredGroup group{std::move(record.hash_or_name),
                              record.file_size,
                              record.total_wasted_size,
                              std::move(record.sizeStr),
                              {},
                              std::move(record.same_file_rows)};
    for (const std::string& path : record.files) {
      group.files.push_back(files->add_path(path, record.file_size, std::nullopt));
    }
    results.groups.push_back(std::move(group));
  }
  results.files = std::move(files);
  return results;
}

// The page's record of a group: its paths as text.
inline engine::DuplicateGroup record_of(const engine::ScanResults& results,
                                        const engine::StoredGroup& group) {
  engine::DuplicateGroup record{
      group.hash_or_name,  group.file_size, group.total_wasted_size, group.sizeStr, {},
      group.same_file_rows};
  record.files.reserve(group.files.size());
  for (const engine::ScannedFiles::Id file : group.files) {
    record.files.push_back(results.path(file));
  }
  return record;
}

// The page's record of a group with its files' identities, where all of them are known.
inline GroupRecord group_record_of(const engine::ScanResults& results,
                                   const engine::StoredGroup& group) {
  GroupRecord record{record_of(results, group)};
  for (const engine::ScannedFiles::Id file : group.files) {
    const auto identity = results.identity(file);
    if (!identity) return {std::move(record.group)};
    record.identities.push_back(*identity);
  }
  return record;
}

inline std::vector<engine::DuplicateGroup> records_of(const engine::ScanResults& results) {
  std::vector<engine::DuplicateGroup> all;
  all.reserve(results.groups.size());
  for (const engine::StoredGroup& group : results.groups) all.push_back(record_of(results, group));
  return all;
}

inline std::vector<GroupRecord> group_records_of(const engine::ScanResults& results) {
  std::vector<GroupRecord> all;
  all.reserve(results.groups.size());
  for (const engine::StoredGroup& group : results.groups) {
    all.push_back(group_record_of(results, group));
  }
  return all;
}

// A bucket of files known by their paths alone, as one built without a walk has them.
inline engine::SizeBucket bucket_of(std::uint64_t size, const std::vector<std::string>& paths) {
  auto files = std::make_shared<engine::ScannedFiles>();
  std::vector<engine::ScannedFiles::Id> ids;
  ids.reserve(paths.size());
  for (const std::string& path : paths) ids.push_back(files->add_path(path, size, std::nullopt));
  return engine::SizeBucket(size, std::move(files), std::move(ids));
}

inline std::vector<std::string> paths_of(const engine::SizeBucket& bucket) {
  std::vector<std::string> texts;
  texts.reserve(bucket.ids.size());
  for (const engine::ScannedFiles::Id id : bucket.ids) texts.push_back(bucket.files->path(id));
  return texts;
}

}  // namespace pairloom::testing
