#include "engine/size_buckets.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "engine/work_pool.hpp"

namespace pairloom::engine {
namespace {

// Which files of a bucket are a file that an earlier one is already, and for each such
// place, in `first_of`, the place of that file's first name. A file without a recorded
// identity is taken for a file of its own. The link count does not decide: a file renamed
// during the walk, or reached again through a mount, has one name and is still listed
// twice.
std::vector<bool> further_names(const ScannedFiles& files, const std::vector<ScannedFiles::Id>& ids,
                                std::vector<std::pair<std::uint32_t, std::uint32_t>>& first_of) {
  const std::size_t count = ids.size();
  std::vector<bool> further(count, false);
  // Sorted by inode alone, and by walk order within one inode: the run of one inode is
  // nearly always a single file, and only there do devices need comparing.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> by_inode;
  std::vector<std::uint64_t> devices(count);
  by_inode.reserve(count);
  for (std::uint32_t place = 0; place < count; ++place) {
    if (const auto identity = files.identity(ids[place])) {
      by_inode.emplace_back(identity->inode, place);
      devices[place] = identity->device;
    }
  }
  std::sort(by_inode.begin(), by_inode.end());
  for (std::size_t first = 0; first < by_inode.size();) {
    std::size_t last = first + 1;
    while (last < by_inode.size() && by_inode[last].first == by_inode[first].first) ++last;
    for (std::size_t a = first + 1; a < last; ++a) {
      const std::uint32_t place = by_inode[a].second;
      for (std::size_t b = first; b < a && !further[place]; ++b) {
        further[place] = devices[by_inode[b].second] == devices[place];
        if (further[place]) first_of.emplace_back(place, by_inode[b].second);
      }
    }
    first = last;
  }
  return further;
}

// Each file of a bucket is read once. Names of one file (hard links) are no copies of each
// other, so only the first the walk found stands for the file; the others are kept aside in
// `further_names`, to join its group as its names. Names that are not valid UTF-8 reach us
// with U+FFFD in place of their bad bytes, so two files can share one text, and a real file
// may bear it too: all of them open that one file. Listing it twice would offer the only
// copy for removal as its own duplicate.
void keep_one_name_per_file(SizeBucket& bucket) {
  const ScannedFiles& files = *bucket.files;
  std::vector<ScannedFiles::Id>& ids = bucket.ids;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> first_of;  // by place in the bucket
  const std::vector<bool> further = further_names(files, ids, first_of);
  if (!first_of.empty()) {
    // Walk order within one file: the places count in walk order.
    std::sort(first_of.begin(), first_of.end(), [](const auto& a, const auto& b) {
      return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    bucket.further_names.reserve(first_of.size());
    for (const auto& [place, first] : first_of) {
      // A name that no text spells tells no file: it stays out, as its first name would.
      if (files.path_has_replacement(ids[place])) continue;
      bucket.further_names.emplace_back(ids[place], ids[first]);
    }
  }
  std::vector<std::string> seen;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (further[i]) continue;
    if (files.path_has_replacement(ids[i])) {
      std::string path = files.path(ids[i]);
      if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
      seen.push_back(std::move(path));
    }
    ids[kept++] = ids[i];
  }
  ids.resize(kept);
}

}  // namespace

std::vector<SizeBucket> keep_multi_file_sizes(std::shared_ptr<const ScannedFiles> files) {
  // By size, and by walk order (the files' numbers) within a size.
  const std::size_t count = files->file_count();
  std::vector<std::pair<std::uint64_t, ScannedFiles::Id>> order;
  order.reserve(count);
  for (ScannedFiles::Id id = 0; id < count; ++id) order.emplace_back(files->size(id), id);
  sort_in_parallel(order);

  std::vector<SizeBucket> buckets;
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first + 1;
    while (last < order.size() && order[last].first == order[first].first) ++last;
    if (last - first >= 2) {
      std::vector<ScannedFiles::Id> ids;
      ids.reserve(last - first);
      for (std::size_t i = first; i < last; ++i) ids.push_back(order[i].second);
      buckets.emplace_back(order[first].first, files, std::move(ids));
    }
    first = last;
  }
  // Every file of a bucket is looked at, so the buckets are spread over the pool's threads.
  const std::size_t parts = std::min(pool_concurrency(), buckets.size());
  run_in_parts(parts, [&](std::size_t part) {
    for (std::size_t i = part; i < buckets.size(); i += parts) keep_one_name_per_file(buckets[i]);
  });
  std::erase_if(buckets, [](const SizeBucket& bucket) { return bucket.ids.size() < 2; });
  return buckets;
}

}  // namespace pairloom::engine
