#include "commands/junk_files.hpp"

#include <variant>

#include "engine/exclusions.hpp"
#include "engine/format_size.hpp"
#include "platform/directory_walker.hpp"
#include "platform/file_operations.hpp"
#include "platform/temp_folder.hpp"

namespace pairloom {
namespace {

constexpr std::int64_t kStaleAfterSeconds = 604'800;
constexpr std::size_t kJunkDepth = 3;

// Calls `visit` with every junk file below the folder. The walk is not pruned at excluded
// folders: each entry below one is left out by the same test.
template <class Visit>
void for_each_junk_file(const std::filesystem::path& folder,
                        std::span<const std::string> exclusions, Visit visit) {
  if (folder.empty()) return;
  engine::ExclusionMatcher excluded(exclusions);
  platform::DirectoryWalker walker(folder.native(), kJunkDepth);
  while (auto item = walker.next()) {
    const auto* entry = std::get_if<platform::WalkEntry>(&*item);
    if (entry == nullptr || entry->depth == 0 || !entry->is_file()) continue;
    if (excluded.excludes(entry->path)) continue;
    const platform::FileTime modified{entry->modified_seconds, entry->modified_nanoseconds};
    if (!is_stale_file(modified, platform::current_time())) continue;
    // Another user's file in the shared folder is not ours to count or remove.
    const auto metadata = platform::read_metadata(entry->path, platform::LinkMode::no_follow);
    if (!metadata || metadata->kind != platform::FileKind::regular ||
        !metadata->owned_by_current_user) {
      continue;
    }
    visit(*entry);
  }
}

}  // namespace

bool is_stale_file(const platform::FileTime& modified, const platform::FileTime& now) {
  if (modified > now) return false;
  std::int64_t seconds = 0;
  // A difference beyond the 64-bit range is older than any threshold.
  if (__builtin_sub_overflow(now.seconds, modified.seconds, &seconds)) return true;
  if (now.nanoseconds < modified.nanoseconds) --seconds;
  return seconds > kStaleAfterSeconds;
}

std::uint64_t measure_junk(const std::filesystem::path& folder,
                           std::span<const std::string> exclusions) {
  std::uint64_t total = 0;
  for_each_junk_file(folder, exclusions,
                     [&](const platform::WalkEntry& entry) { total += entry.length; });
  return total;
}

std::uint64_t remove_junk(const std::filesystem::path& folder,
                          std::span<const std::string> exclusions) {
  std::uint64_t freed = 0;
  for_each_junk_file(folder, exclusions, [&](const platform::WalkEntry& entry) {
    // Reached again from the folder itself: a folder on the way may have been swapped for
    // a link since the walk, and the removal must not follow it out of the folder.
    const auto relative = std::filesystem::path(entry.path).lexically_relative(folder);
    if (platform::remove_own_file_below(folder, relative).ok()) freed += entry.length;
  });
  return freed;
}

JunkReport scan_junk(std::span<const std::string> exclusions) {
  const std::uint64_t total = measure_junk(platform::user_temp_folder(), exclusions);
  const std::string size_text = format_size(total);
  return JunkReport{size_text, {JunkCategory{"Temporary Files", size_text, total}}};
}

std::string clean_junk_files(std::span<const std::string> exclusions) {
  const std::uint64_t freed = remove_junk(platform::user_temp_folder(), exclusions);
  return "Successfully freed " + format_size(freed) + " of space.";
}

}  // namespace pairloom
