// The mounted fixed and removable volumes, one entry per mount point, in the system's order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pairloom::platform {

enum class DeviceKind : std::uint8_t { rotating, solid_state, undetermined };

struct Volume {
  std::string label;        // system text; empty when the volume has none
  std::string mount_point;  // system text
  DeviceKind kind = DeviceKind::undetermined;
  std::uint64_t total_bytes = 0;
  std::uint64_t free_bytes = 0;  // all free bytes, not only those left to the caller
  bool removable = false;
};

struct VolumeSpace {
  std::uint64_t total_bytes = 0;
  std::uint64_t free_bytes = 0;
};

// Where the listing reads the system's tables: by default the process's own. Tests point it
// at a tree of their own, and the headless host at a mount table it is given.
struct VolumeSources {
  std::filesystem::path mount_table = "/proc/self/mountinfo";
  std::filesystem::path sysfs_root = "/sys";
  std::filesystem::path labels_folder = "/dev/disk/by-label";
  // The sizes of the volume mounted at a mount point; none when they cannot be read.
  std::function<std::optional<VolumeSpace>(const std::string& mount_point)> space;
};

// Reads the volumes afresh on every call; nothing is kept between calls.
std::vector<Volume> list_volumes();
std::vector<Volume> list_volumes(const VolumeSources& sources);

}  // namespace pairloom::platform
