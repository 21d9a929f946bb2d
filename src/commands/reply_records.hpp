// Reply records of the system commands. Field names are the JSON keys, in key order; the
// page reads them exactly so, mixed styles included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scan_results.hpp"
#include "removal/handled_duplicates.hpp"  // FailedFile, HandledDuplicates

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

}  // namespace pairloom
