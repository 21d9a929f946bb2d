// File metadata as the commands read it: kind, size, owner, and the creation, last-write and
// status-change times with their fractions of a second.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/result.hpp"

namespace pairloom::platform {

// A moment as whole seconds since 1970-01-01 00:00:00 UTC (negative before) plus the
// nanoseconds after that second, so that 1969-12-31 23:59:59.5 is {-1, 500'000'000}.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;

  auto operator<=>(const FileTime&) const = default;
};

enum class FileKind : std::uint8_t { regular, directory, symlink, other };

struct FileMetadata {
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;
  std::optional<FileTime> created;  // none where the file system keeps no creation time
  FileTime modified;
  FileTime status_changed;  // the last change of content, name, owner or mode; never set back
  // Linux shares some folders (the temporary folder) between users; the junk commands
  // touch only the caller's own files.
  bool owned_by_current_user = false;
};

enum class LinkMode : std::uint8_t { follow, no_follow };

// Fails with the system's error text.
Result<FileMetadata> read_metadata(const std::filesystem::path& path, LinkMode links);

// Whether a path names something, following links: `absent` only when the system says the
// path does not exist; `unknown` when it cannot tell (access denied, I/O error).
enum class PathPresence : std::uint8_t { present, absent, unknown };
PathPresence path_presence(const std::filesystem::path& path);

FileTime current_time();

}  // namespace pairloom::platform
