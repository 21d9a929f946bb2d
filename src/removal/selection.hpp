// The selected files of a removal, expanded from its request under the store's lock into
// the scan's own files, each with the copies of its group that stay.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scan_results.hpp"
#include "engine/scanned_files.hpp"
#include "removal/removal_reasons.hpp"
#include "removal/removal_request.hpp"
#include "removal/requested_paths.hpp"

namespace pairloom::removal {

struct KnownFile {
  engine::ScannedFiles::Id file = 0;
  engine::FileIdentity identity;
};

// The copies of one group that are not selected. A removal goes ahead only while the copy
// that vouched for it is still unchanged; once one is not, no removal of the group follows.
struct KeptCopies {
  std::vector<KnownFile> files;
  std::atomic<bool> changed{false};
};

inline constexpr std::uint32_t kNotRequested = UINT32_MAX;

// One selected path with what the file operations need from the store, taken under the
// lock: the file the scan compared (whose record, and its folder's, the scan's list of
// files keeps unchanged), and the copies of its group that are not selected. One is held
// for every selected file, so it names its path and its file by number: a file selected
// as one of every duplicate has no text of its path but the one the scan's list makes.
struct Target {
  KeptCopies* kept = nullptr;  // in Selection::kept
  // Its place in the request's paths; kNotRequested: its path is the one of `file`.
  std::uint32_t requested_path = kNotRequested;
  // In Selection::files; vouched for by the store once the target has no reason.
  engine::ScannedFiles::Id file = 0;
  // Empty when it was handled. The flags below may sit in its padding.
  [[no_unique_address]] WhyNotHandled reason;
  bool compared_in_part = false;  // a fast scan compared only the file's first part
  bool gone = false;
  bool later = false;  // a further name of a file, handled once its first name is done
  // Its bytes were found to differ from a copy that stays: it is no copy of its group.
  bool differs = false;
};

struct Selection {
  std::string root;
  const std::vector<std::string>* paths = nullptr;  // the request's, as it came
  // The scan's list, held so that it outlives a scan started meanwhile.
  std::shared_ptr<const engine::ScannedFiles> files;
  std::vector<Target> targets;  // each requested path once, in the request's order
  std::vector<std::unique_ptr<KeptCopies>> kept;
  // The targets that are further names of a file, each with the target of its first name.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> later_names = {};

  std::string path(const Target& target) const {
    return target.requested_path == kNotRequested ? files->path(target.file)
                                                  : (*paths)[target.requested_path];
  }
  // Only for a target the store vouched for, whose group's files all have a record.
  engine::FileIdentity identity(const Target& target) const {
    return *files->identity(target.file);
  }
  std::optional<platform::FolderIdentity> folder(const Target& target) const {
    return files->folder_identity(files->folder_of(target.file));
  }
};

// The selected files, each once: every duplicate first, when the request names them so, then
// the requested paths in their order, then the further names of their files. A path that the
// store cannot vouch for comes with its reason already. Called with the store locked.
Selection collect_selected(const engine::ScanResults& results, const DuplicateRequest& request,
                           const RequestedPaths& requested);

}  // namespace pairloom::removal
