/*
 * Splits scanned paths into a folder and a name below the root, and sizes how many folders a
 * removal may hold open. It also opens the removal's folders in parallel on the work pool. The
 * constructor gives every folder an entry in opened_, reached or failed. It then indexes the
 * folder texts by views into texts_, which is not changed afterward.
 */
#include "removal/held_folders.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>

#include "engine/work_pool.hpp"
#include "platform/open_file_limit.hpp"
#include "platform/path_text.hpp"
#include "removal/file_action.hpp"

namespace pairloom::removal {
namespace {

// Folders held open at once: with the files each pool thread compares, well below the
// usual limit of 1,024 open files a process starts with; under a lower limit, a quarter
// of it, which leaves the files compared room.
constexpr std::size_t kMostOpenFolders = 512;

}  // namespace

std::optional<PathBelowRoot> split_below_root(std::string_view root, std::string_view path) {
  const auto relative = path_below_root(root, path);
  if (!relative) return std::nullopt;
  const auto slash = relative->rfind('/');
  // A file directly in the root has an empty folder part.
  if (slash == std::string_view::npos) return PathBelowRoot{{}, *relative};
  return PathBelowRoot{relative->substr(0, slash), relative->substr(slash + 1)};
}

std::size_t most_open_folders() {
  // With a limit of 1,024 this is 256. With a limit of 8,192 it is clamped to 512, and with a
  // limit of 2 it is clamped to 1.
  return std::clamp<std::size_t>(platform::open_file_limit() / 4, 1, kMostOpenFolders);
}

HeldFolders::HeldFolders(const platform::RootFolder& root, std::vector<std::string> folders,
                         std::size_t most)
    : texts_(std::move(folders)) {
  opened_.resize(texts_.size());
  // The hard cap is the larger of `most` and half the limit. For example, `most` 256 with a limit
  // of 1,024 gives 512.
  const std::size_t most_held = std::max(most, platform::open_file_limit() / 2);
  std::atomic<std::size_t> next{0}, held{0};
  engine::run_in_parts(std::min(texts_.size(), engine::pool_concurrency()), [&](std::size_t) {
    // The shared counter hands each index to exactly one thread.
    for (std::size_t i = next++; i < texts_.size(); i = next++) {
      const auto relative = platform::path_from_text(texts_[i]);
      for (unsigned tries = 0;; ++tries) {
        if (held.load() >= most_held) {
          opened_[i] = platform::FolderBelow::unreached(
              platform::FileOutcome(platform::FileErrorKind::out_of_descriptors, EMFILE));
          break;
        }
        opened_[i] = platform::FolderBelow::reach(root, relative);
        const auto& status = opened_[i]->status();
        // A retry happens only when descriptors ran out, fewer than `most` are held, and waits
        // remain. Any other outcome is kept as it is.
        if (status.kind() != platform::FileErrorKind::out_of_descriptors || held.load() >= most ||
            tries == platform::kMostDescriptorWaits) {
          // Only reached folders count, and other threads read this count for both caps.
          if (status.ok()) ++held;
          break;
        }
        std::this_thread::sleep_for(platform::descriptor_wait(tries));
      }
    }
  });
  // Built after all threads are done, so the map sees every text in place.
  for (std::size_t i = 0; i < texts_.size(); ++i) index_.emplace(texts_[i], i);
}

}  // namespace pairloom::removal
