// Reply records of the system commands. Field names are the JSON keys, in key order; the
// page reads them exactly so, mixed styles included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scan_results.hpp"

namespace pairloom {

struct DiskInfo {
  std::string id;
  std::string name;
  std::string type;
  std::uint64_t totalSpace = 0;
  std::uint64_t freeSpace = 0;
  std::uint64_t duplicateSpace = 0;
  bool isRemovable = false;
  bool operator==(const DiskInfo&) const = default;
};

struct FolderUsage {
  std::string path;
  std::string sizeStr;
  std::uint64_t percentage = 0;
  std::uint64_t size_bytes = 0;
  bool operator==(const FolderUsage&) const = default;
};

struct ExtensionUsage {
  std::string label;
  std::string sizeStr;
  std::uint64_t size_bytes = 0;
  bool operator==(const ExtensionUsage&) const = default;
};

struct DiskAnalysis {
  std::vector<FolderUsage> folders;
  std::vector<ExtensionUsage> extensions;
  std::uint64_t totalScannedBytes = 0;
  bool operator==(const DiskAnalysis&) const = default;
};

struct JunkCategory {
  std::string name;
  std::string sizeStr;
  std::uint64_t size_bytes = 0;
  bool operator==(const JunkCategory&) const = default;
};

struct JunkReport {
  std::string totalSizeStr;
  std::vector<JunkCategory> categories;
  bool operator==(const JunkReport&) const = default;
};

struct FileProperties {
  std::string name;
  std::string path;
  std::string size_str;
  std::uint64_t size_bytes = 0;
  std::uint64_t created_secs = 0;
  std::uint64_t modified_secs = 0;
  bool operator==(const FileProperties&) const = default;
};

// A selected file that was not trashed, moved or deleted, with why, in short English that
// the page shows as it stands.
struct FailedFile {
  std::string path;
  std::string reason;
  bool operator==(const FailedFile&) const = default;
};

// The reply of handle_duplicates: the summary's keys first, as get_scan_summary writes them,
// then the selected paths that were not handled, each once in the request's order, and the
// same paths again with their reasons.
struct HandledDuplicates {
  engine::ScanSummary summary;
  std::vector<std::string> failedPaths;
  std::vector<FailedFile> failures;  // one per entry of failedPaths, in the same order
  bool operator==(const HandledDuplicates&) const = default;
};

}  // namespace pairloom
