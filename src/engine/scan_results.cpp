/*
 * Out-of-line members of the result store: a group finds the run of entries naming one file by
 * searching its sorted further-name marks, and a stored file's identity comes from the scan's file
 * table.
 */
#include "engine/scan_results.hpp"

#include <algorithm>
#include <utility>

namespace pairloom::engine {

std::size_t StoredGroup::first_copy() const {
  return names_of_file_at(0).second;
}

std::pair<std::size_t, std::size_t> StoredGroup::names_of_file_at(std::size_t place) const {
  const auto further = [&](std::size_t at) {
    return std::binary_search(same_file_rows.begin(), same_file_rows.end(), at);
  };
  // With marks {2,3} and place 3, first steps back to 1 and end forward to 4, giving [1,4).
  std::size_t first = place;
  while (first > 0 && further(first)) --first;
  std::size_t end = place + 1;
  while (end < files.size() && further(end)) ++end;
  return {first, std::min(end, files.size())};
}

std::optional<FileIdentity> ScanResults::identity(ScannedFiles::Id file) const {
  return files->identity(file);
}

}  // namespace pairloom::engine
