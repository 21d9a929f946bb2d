// The result store of the latest duplicate scan: the groups, the lock around them, and the
// cancel request shared by the scan thread and its workers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/format_size.hpp"
#include "engine/scanned_files.hpp"
#include "platform/file_identity.hpp"

namespace pairloom::engine {

// Which file a scanned path named when the scan compared it. An action checks it before it
// touches the path, so a file swapped in since the scan is never the one acted on.
using platform::FileIdentity;

// One set of files with identical content. Field order is the key order of its JSON form.
struct DuplicateGroup {
  std::string hash_or_name;
  std::uint64_t file_size = 0;
  std::uint64_t total_wasted_size = 0;  // file_size x (distinct files - 1)
  std::string sizeStr;                  // format_size of total_wasted_size
  std::vector<std::string> files;       // the first is the copy kept by default
  // The places in `files` that name the same file as the path right above them (see
  // StoredGroup::same_file_rows).
  std::vector<std::uint32_t> same_file_rows = {};

  bool operator==(const DuplicateGroup&) const = default;
};

// One group as the store keeps it: its files by number in the scan's ScannedFiles, in the
// order of `DuplicateGroup::files`.
//
// One inode is one file. A file with several names in the scanned tree (hard links) is
// listed once per name, its further names right below its first; removing one name frees
// nothing, so the sizes count files, not names.
struct StoredGroup {
  std::string hash_or_name;
  std::uint64_t file_size = 0;
  std::uint64_t total_wasted_size = 0;  // file_size x (distinct files - 1)
  std::string sizeStr;                  // format_size of total_wasted_size
  std::vector<ScannedFiles::Id> files;  // the first file (all its names) is kept by default
  // The places in `files`, in increasing order, that name the same file as the entry right
  // above them. Empty unless the group holds a file with several names.
  std::vector<std::uint32_t> same_file_rows = {};

  std::size_t distinct_files() const { return files.size() - same_file_rows.size(); }
  // The place of the first entry that is not a name of the first file.
  std::size_t first_copy() const;
  // The places of the entries naming the same file as the entry at `place`: [first, end).
  std::pair<std::size_t, std::size_t> names_of_file_at(std::size_t place) const;
  // Drops the entries `gone` picks, keeps the further-name marks of the rest in line and
  // recomputes the sizes from the distinct files left (while two or more are).
  template <class Gone>
  void erase_files(Gone gone);
};

struct ScanResults {
  std::vector<StoredGroup> groups;
  // Below the page's records: the scan's root as given, and whether only the first 64 KiB
  // of each file were compared.
  std::string root;
  bool fast_mode = false;
  // The files the groups' numbers name; set once the walk is over, before any group comes.
  std::shared_ptr<const ScannedFiles> files;

  std::string path(ScannedFiles::Id file) const { return files->path(file); }
  // Which file the path named when the scan compared it; none where the store was built
  // without a scan.
  std::optional<FileIdentity> identity(ScannedFiles::Id file) const;
};

template <class Gone>
void StoredGroup::erase_files(Gone gone) {
  std::vector<std::uint32_t> marks;
  std::size_t kept = 0;
  std::size_t next_mark = 0;
  std::size_t file_number = 0;            // of the entry looked at
  std::size_t last_kept_file = SIZE_MAX;  // the file number of the last entry kept
  for (std::size_t place = 0; place < files.size(); ++place) {
    const bool further = next_mark < same_file_rows.size() && same_file_rows[next_mark] == place;
    if (further) {
      ++next_mark;
    } else if (place > 0) {
      ++file_number;
    }
    if (gone(files[place])) continue;
    if (kept > 0 && file_number == last_kept_file) {
      marks.push_back(static_cast<std::uint32_t>(kept));
    }
    last_kept_file = file_number;
    files[kept++] = files[place];
  }
  files.resize(kept);
  same_file_rows = std::move(marks);
  if (distinct_files() >= 2) {
    total_wasted_size = file_size * (distinct_files() - 1);
    sizeStr = format_size(total_wasted_size);
  }
}

// Managed state. Hold `mutex` only for short reads and edits: never during file
// operations, waits or events.
struct ScannerState {
  std::mutex mutex;
  std::optional<ScanResults> results;  // empty until the first scan starts

  // The scan that owns `results` and the scan events: each scan start takes the next
  // number. It changes only while both `events_mutex` and `mutex` are held, so a scan that
  // finds its own number under either lock may merge (under `mutex`) or emit (under
  // `events_mutex`) before any later scan starts; a plain load serves for quick checks.
  std::atomic<std::uint64_t> generation{0};
  // Held by a scan while it emits, and by a scan start; taken before `mutex`, never after.
  std::mutex events_mutex;
  // Held for the whole of one action on the results, file operations included, so that
  // actions run one at a time and each sees what the one before it did. Taken before
  // `mutex`, never after.
  std::mutex actions_mutex;
};

// Managed state: set by cancel_scan, cleared when a scan starts, polled by the scan.
struct CancelFlag {
  std::atomic<bool> value{false};
};

// Totals over the groups that pass a filter: the reply of get_scan_summary.
struct ScanSummary {
  std::uint64_t totalWastedBytes = 0;
  std::string totalWastedStr;
  std::uint64_t totalGroups = 0;

  bool operator==(const ScanSummary&) const = default;
};

}  // namespace pairloom::engine
