#include "commands/junk_files.hpp"

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "engine/exclusions.hpp"
#include "engine/format_size.hpp"
#include "platform/directory_walker.hpp"
#include "platform/file_operations.hpp"
#include "platform/temp_folder.hpp"

namespace pairloom {
namespace {

constexpr std::int64_t kStaleAfterSeconds = 604'800;
constexpr std::size_t kJunkDepth = 3;

// The metadata of an entry of the kind wanted that is past the stale age, written and
// changed in status; nothing otherwise. The walk's own write time spares a metadata read
// for every fresh entry.
std::optional<platform::FileMetadata> stale_metadata(const platform::WalkEntry& entry,
                                                     platform::FileKind kind, JunkClock now) {
  const platform::FileTime modified{entry.modified_seconds, entry.modified_nanoseconds};
  if (!is_past_stale_age(modified, now())) return std::nullopt;
  auto metadata = platform::read_metadata(entry.path, platform::LinkMode::no_follow);
  if (!metadata || metadata->kind != kind || !is_stale_file(*metadata, now())) return std::nullopt;
  return std::move(*metadata);
}

// Calls `visit` with every junk file below the folder. The walk is not pruned at excluded
// folders: each entry below one is left out by the same test.
//
// Moving a folder changes its own status-change time but not that of what it holds, so a
// folder moved in a moment ago brings old files along: a file is junk only when every
// folder between the temporary folder and it is past the stale age too.
template <class Visit>
void for_each_junk_file(const std::filesystem::path& folder,
                        std::span<const std::string> exclusions, JunkClock now, Visit visit) {
  if (folder.empty()) return;
  engine::ExclusionMatcher excluded(exclusions);
  platform::DirectoryWalker walker(folder.native(), kJunkDepth);
  // By depth: whether the folder the walk is in there, and every one above it below the
  // temporary folder, are stale.
  std::vector<bool> stale_folders{true};
  while (auto item = walker.next()) {
    const auto* entry = std::get_if<platform::WalkEntry>(&*item);
    if (entry == nullptr || entry->depth == 0) continue;
    const std::size_t depth = entry->depth;
    if (entry->is_directory()) {
      stale_folders.resize(depth + 1);
      stale_folders[depth] = stale_folders[depth - 1] &&
                             stale_metadata(*entry, platform::FileKind::directory, now).has_value();
      continue;
    }
    if (!entry->is_file() || !stale_folders[depth - 1]) continue;
    if (excluded.excludes(entry->path)) continue;
    // Another user's file in the shared folder is not ours to count or remove.
    const auto metadata = stale_metadata(*entry, platform::FileKind::regular, now);
    if (metadata && metadata->owned_by_current_user) visit(*entry);
  }
}

}  // namespace

bool is_past_stale_age(const platform::FileTime& time, const platform::FileTime& now) {
  if (time > now) return false;
  std::int64_t seconds = 0;
  // A difference beyond the 64-bit range is older than any threshold.
  if (__builtin_sub_overflow(now.seconds, time.seconds, &seconds)) return true;
  if (now.nanoseconds < time.nanoseconds) --seconds;
  return seconds > kStaleAfterSeconds;
}

bool is_stale_file(const platform::FileMetadata& metadata, const platform::FileTime& now) {
  return is_past_stale_age(metadata.modified, now) &&
         is_past_stale_age(metadata.status_changed, now);
}

std::uint64_t measure_junk(const std::filesystem::path& folder,
                           std::span<const std::string> exclusions, JunkClock now) {
  std::uint64_t total = 0;
  for_each_junk_file(folder, exclusions, now,
                     [&](const platform::WalkEntry& entry) { total += entry.length; });
  return total;
}

std::uint64_t remove_junk(const std::filesystem::path& folder,
                          std::span<const std::string> exclusions, JunkClock now) {
  std::uint64_t freed = 0;
  for_each_junk_file(folder, exclusions, now, [&](const platform::WalkEntry& entry) {
    // Reached again from the folder itself: a folder on the way may have been swapped for
    // a link since the walk, and the removal must not follow it out of the folder.
    const auto relative = std::filesystem::path(entry.path).lexically_relative(folder);
    if (platform::remove_own_file_below(folder, relative).ok()) freed += entry.length;
  });
  return freed;
}

JunkReport scan_junk(std::span<const std::string> exclusions, JunkClock now) {
  const std::uint64_t total = measure_junk(platform::user_temp_folder(), exclusions, now);
  const std::string size_text = format_size(total);
  return JunkReport{size_text, {JunkCategory{"Temporary Files", size_text, total}}};
}

std::string clean_junk_files(std::span<const std::string> exclusions, JunkClock now) {
  const std::uint64_t freed = remove_junk(platform::user_temp_folder(), exclusions, now);
  return "Successfully freed " + format_size(freed) + " of space.";
}

}  // namespace pairloom
