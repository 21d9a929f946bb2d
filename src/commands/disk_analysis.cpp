/*
 * Sizes each direct subfolder of a root and totals file bytes by extension. analyze_disk lists the
 * root one level deep and hands each subfolder to measure_subfolder. That walk applies the
 * exclusions and adds every file both to the subfolder's own sum and to the shared extension map.
 * keep_largest then trims both lists, and folder percentages are taken against the total of all
 * subfolders, not only the rows kept.
 */
#include "commands/disk_analysis.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <variant>

#include "engine/exclusions.hpp"
#include "engine/file_category.hpp"
#include "engine/format_size.hpp"
#include "engine/lower_case.hpp"
#include "platform/directory_walker.hpp"
#include "platform/utf8.hpp"

namespace pairloom {
namespace {

// With six non-empty subfolders, only the four largest stay as rows, but all six count toward the
// total.
constexpr std::size_t kFolderRows = 4;
constexpr std::size_t kExtensionRows = 5;
// Subfolder itself at depth 0: its files and those of its direct subfolders count.
constexpr std::size_t kSubfolderDepth = 2;

// Extensions are lower-case so that they match what extension_key produces.
struct LabelGroup {
  std::string_view prefix;
  std::array<std::string_view, 4> extensions;
};

constexpr LabelGroup kLabelGroups[] = {
    {"Videos", {"mp4", "mov", "mkv", "avi"}},
    {"Images", {"jpg", "png", "gif", "jpeg"}},
    {"Archives", {"zip", "tar", "dmg", "gz"}},
    {"Documents", {"pdf", "doc", "txt", "docx"}},
};

// The subfolder's files: their sum, each added to the extension totals as well.
std::uint64_t measure_subfolder(const std::string& folder, std::span<const std::string> exclusions,
                                std::unordered_map<std::string, std::uint64_t>& extension_totals) {
  std::uint64_t sum = 0;
  auto walk =
      engine::walk_without_excluded(platform::DirectoryWalker(folder, kSubfolderDepth), exclusions);
  while (auto item = walk.next()) {
    // Walk items that hold no WalkEntry are skipped, so they reduce the sum without failing the
    // analysis.
    const auto* entry = std::get_if<platform::WalkEntry>(&*item);
    if (entry == nullptr || !entry->is_file()) continue;
    sum += entry->length;
    // operator[] starts a new key at zero before adding to it.
    extension_totals[extension_key(entry->path)] += entry->length;
  }
  return sum;
}

// A stable descending sort, so ties keep their input order: listing order for folders, and the
// unordered map's order for extensions, so tied extensions can come out in any order.
template <class Row>
void keep_largest(std::vector<Row>& rows, std::size_t count) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.size_bytes > b.size_bytes; });
  if (rows.size() > count) rows.resize(count);
}

}  // namespace

std::string extension_key(std::string_view path) {
  const auto extension = engine::file_extension(path);
  if (!extension) return "others";
  return engine::to_lower(*extension);
}

// A file "A.JPG" gives key "jpg" and the label "Images (.jpg)"; key "xyz" gives "Files (.xyz)".
std::string extension_label(std::string_view key) {
  if (key == "others") return "Others";
  for (const auto& group : kLabelGroups) {
    if (std::find(group.extensions.begin(), group.extensions.end(), key) !=
        group.extensions.end()) {
      return std::string(group.prefix) + " (." + std::string(key) + ")";
    }
  }
  return "Files (." + std::string(key) + ")";
}

DiskAnalysis analyze_disk(std::string_view path, std::span<const std::string> exclusions) {
  DiskAnalysis analysis;
  std::unordered_map<std::string, std::uint64_t> extension_totals;

  // One level: the root, then its entries, none entered.
  platform::DirectoryWalker listing{std::string(path), 1};
  while (auto item = listing.next()) {
    const auto* entry = std::get_if<platform::WalkEntry>(&*item);
    // Only directories at depth 1 are measured; files lying directly in the root are passed over
    // here.
    if (entry == nullptr || entry->depth != 1 || !entry->is_directory()) continue;
    const std::uint64_t sum = measure_subfolder(entry->path, exclusions, extension_totals);
    analysis.totalScannedBytes += sum;
    // A subfolder whose files hold no bytes is still walked but gets no row.
    if (sum > 0) {
      // The percentage starts at zero and is set only after trimming.
      analysis.folders.push_back(FolderUsage{to_valid_utf8(entry->path), format_size(sum), 0, sum});
    }
  }

  keep_largest(analysis.folders, kFolderRows);
  // The guard avoids dividing by zero when nothing was counted. Integer division truncates, so
  // three equal folders each get 33 and the shares sum to 99.
  if (analysis.totalScannedBytes > 0) {
    for (auto& folder : analysis.folders) {
      folder.percentage = folder.size_bytes * 100 / analysis.totalScannedBytes;
    }
  }

  // Every extension is labelled first; the sort then keeps only the five largest.
  analysis.extensions.reserve(extension_totals.size());
  for (const auto& [key, bytes] : extension_totals) {
    analysis.extensions.push_back(ExtensionUsage{extension_label(key), format_size(bytes), bytes});
  }
  keep_largest(analysis.extensions, kExtensionRows);
  return analysis;
}

}  // namespace pairloom
