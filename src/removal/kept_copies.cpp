#include "removal/kept_copies.hpp"

#include <string>

#include "platform/path_text.hpp"

namespace pairloom::removal {
namespace {

// Whether a copy that stays could not be looked at for a reason of its own, rather than
// being gone or changed: a read error, or no descriptor to spare.
bool troubled(const platform::FileOutcome& outcome) {
  return !outcome.ok() && outcome.kind() != platform::FileErrorKind::absent &&
         outcome.kind() != platform::FileErrorKind::changed;
}

bool one_file(const engine::FileIdentity& a, const engine::FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace

std::vector<KeptCopyPlace> places_of(const Selection& selection, const HeldFolders& folders,
                                     const std::vector<KnownFile>& kept) {
  std::vector<KeptCopyPlace> places(kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::string path = selection.files->path(kept[k].file);
    if (const auto place = split_below_root(selection.root, path)) {
      places[k] = {&folders.at(place->folder), platform::path_from_text(place->name)};
    }
  }
  return places;
}

std::vector<std::optional<std::size_t>> check_kept_copies(
    const std::vector<KnownFile>& kept, const std::vector<KeptCopyPlace>& places, bool compare,
    bool removal, const std::vector<Target*>& waiting,
    const std::vector<const platform::FileBelow*>& files) {
  using Comparison = platform::FileBelow::Comparison;
  std::vector<std::optional<std::size_t>> served(waiting.size());
  std::vector<bool> settled(waiting.size()), differs(waiting.size()), itself(waiting.size());
  // Why the last copy that could not be looked at could not, when neither gone nor changed:
  // with no copy to serve, that is the reason, not that none is left.
  WhyNotHandled trouble;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (places[k].folder == nullptr) continue;
    std::vector<const platform::FileBelow*> open;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (settled[i]) continue;
      open.push_back(files[i]);
      which.push_back(i);
    }
    if (open.empty()) break;
    if (!compare) {
      const auto copy = platform::FileBelow::reach(*places[k].folder, places[k].name);
      if (troubled(copy.status())) trouble.set_from(copy.status());
      if (!copy.status().ok() || copy.identity() != kept[k].identity) continue;
      for (const std::size_t i : which) {
        if (one_file(files[i]->identity(), copy.identity())) {
          itself[i] = true;
        } else {
          served[i] = k;
          settled[i] = true;
        }
      }
      continue;
    }
    const auto results = platform::FileBelow::compare_with(*places[k].folder, places[k].name,
                                                           kept[k].identity, open);
    // Not the copy the scan compared, or unreadable: the next copy may serve.
    if (!results) {
      const auto copy = platform::FileBelow::reach(*places[k].folder, places[k].name);
      if (troubled(copy.status())) {
        trouble.set_from(copy.status());
      } else if (copy.status().ok() && copy.identity() == kept[k].identity) {
        trouble.set_system_message(system_message(results.error()));
      }
      continue;
    }
    for (std::size_t j = 0; j < which.size(); ++j) {
      const std::size_t i = which[j];
      // Another name of the file holds its bytes, so a move moves a true copy.
      if ((*results)[j] == Comparison::same ||
          (!removal && (*results)[j] == Comparison::one_file)) {
        served[i] = k;
        settled[i] = true;
      } else if ((*results)[j] == Comparison::differs) {
        differs[i] = true;
      } else if ((*results)[j] == Comparison::one_file) {
        itself[i] = true;
      } else if (auto now = files[i]->check_unchanged(); !now.ok()) {
        waiting[i]->reason.set_from(now);
        settled[i] = true;
      }
    }
  }
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (settled[i]) continue;
    waiting[i]->differs = differs[i];
    if (!differs[i] && !itself[i] && !trouble.empty()) {
      waiting[i]->reason = trouble;
      continue;
    }
    waiting[i]->reason.set(differs[i]  ? Reason::kDiffers
                           : itself[i] ? Reason::kSameFile
                                       : Reason::kNoCopyLeft);
  }
  return served;
}

bool kept_copy_holds(KeptCopies& kept, const KeptCopyPlace& place, const KnownFile& copy) {
  if (kept.changed.load(std::memory_order_relaxed)) return false;
  const auto now = platform::FileBelow::reach(*place.folder, place.name);
  if (now.status().ok() && now.identity() == copy.identity) return true;
  kept.changed.store(true, std::memory_order_relaxed);
  return false;
}

}  // namespace pairloom::removal
