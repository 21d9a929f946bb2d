// What a removal answers: the summary of the results it left, and the selected files it did
// not handle, with why. Field names are the JSON keys of handle_duplicates' reply.
#pragma once

#include <string>
#include <vector>

#include "engine/scan_results.hpp"

namespace pairloom {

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
