// What the user asked a removal to do: which files, and the file operation on them.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_queries.hpp"

namespace pairloom {

inline constexpr std::string_view kNoActiveScanText = "No active scan state";
inline constexpr std::string_view kOtherResultsText =
    "The selection was made for other scan results; scan again";

// The file operation on each selected duplicate: to the trash, into a folder, or deleted.
enum class FileAction : std::uint8_t { trash, move, remove };

// The action a request's text names: "trash", "move" or "delete", exactly.
constexpr std::optional<FileAction> file_action_named(std::string_view text) {
  if (text == "trash") return FileAction::trash;
  if (text == "move") return FileAction::move;
  if (text == "delete") return FileAction::remove;
  return std::nullopt;
}

// Every duplicate of a filter as the page holds it: every name but those of the first file of
// each group passing `file_types`, less those whose path is in `except`; of the groups `only`
// alone when given. Named this way, a selection of a million files is never a million path
// texts.
// It stands for files only in the results it was made for: those of the scan `generation`.
struct EveryDuplicate {
  std::vector<std::string> file_types;
  std::vector<std::string> except;                    // sorted
  std::optional<std::vector<engine::GroupKey>> only;  // sorted
  std::uint64_t generation = 0;
};

struct DuplicateRequest {
  std::vector<std::string> paths;  // as the page received them in the groups
  // nullopt: the request's text named no action, and every selected file fails.
  std::optional<FileAction> action;
  std::optional<std::string> destination_folder;
  std::vector<std::string> file_types;
  // When given, its files are the first selected, in the order of get_all_duplicates, and
  // `paths` follow.
  std::optional<EveryDuplicate> every_duplicate;
};

// How far an action is, for its progress reports: `total` is the number of selected files
// and `done` how many of them are settled (handled or failed). Both are set before any file
// is touched, and then `counted` turns true; `done` is `total` once the action returns.
struct ActionCounts {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> counted{false};
};

}  // namespace pairloom
