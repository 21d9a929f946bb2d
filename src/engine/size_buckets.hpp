// The size-bucket stage of a scan: the walked files grouped by size, every size shared by
// two or more files kept as one bucket, each file in it once (the hand-off to the
// confirmation, see duplicate_confirmation.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scanned_files.hpp"

namespace pairloom::engine {

// Files of one size, at least two, in the order the walk found them.
struct SizeBucket {
  SizeBucket() = default;
  SizeBucket(std::uint64_t size_, std::shared_ptr<const ScannedFiles> files_,
             std::vector<ScannedFiles::Id> ids_)
      : size(size_), files(std::move(files_)), ids(std::move(ids_)) {}

  std::string path(std::size_t index) const { return files->path(ids[index]); }

  std::uint64_t size = 0;
  std::shared_ptr<const ScannedFiles> files;
  std::vector<ScannedFiles::Id> ids;
  // The further names of the files in `ids`, each as (that name, the file's first name in
  // `ids`), in walk order: they are read no more than once, and join their file's group.
  // Empty unless a file of this size has several names.
  std::vector<std::pair<ScannedFiles::Id, ScannedFiles::Id>> further_names;
};

// One bucket per size shared by two or more files, each file listed once by its first name
// (see keep_one_name_per_file); the rest are dropped.
std::vector<SizeBucket> keep_multi_file_sizes(std::shared_ptr<const ScannedFiles> files);

}  // namespace pairloom::engine
