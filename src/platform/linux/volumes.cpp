// Volumes on Linux: every mount of /proc/self/mountinfo that a block device backs, plus
// "/"; labels from /dev/disk/by-label, the rotating and removable flags from sysfs of the
// whole disk, sizes from statvfs.
#include "platform/volumes.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace pairloom::platform {
namespace {

namespace fs = std::filesystem;

struct Mount {
  std::string device_number;  // "major:minor"
  std::string mount_point;
  std::string type;
  std::string source;
};

// Mount points escape blanks, tabs, newlines and backslashes as \ and three octal digits.
std::string unescape_octal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto octal = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '7'; };
    if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                               (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// udev names label links with \x and two hex digits for blanks, slashes and the like.
std::string unescape_hex(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hex(text[i + 2]) >= 0 &&
        hex(text[i + 3]) >= 0) {
      out += static_cast<char>(hex(text[i + 2]) * 16 + hex(text[i + 3]));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<Mount> read_mount_table(const fs::path& table) {
  std::vector<Mount> mounts;
  std::ifstream in(table);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    // id parent major:minor root mount-point options [optional...] - type source options
    std::size_t separator = 6;
    while (separator < words.size() && words[separator] != "-") ++separator;
    if (words.size() < 6 || separator + 2 >= words.size()) continue;
    mounts.push_back(Mount{words[2], unescape_octal(words[4]), words[separator + 1],
                           unescape_octal(words[separator + 2])});
  }
  return mounts;
}

std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The sysfs folder of the block device behind a mount, or empty when none backs it.
fs::path block_device_folder(const fs::path& sysfs, const Mount& mount) {
  if (mount.device_number.empty()) return {};
  std::error_code error;
  fs::path folder = fs::canonical(sysfs / "dev" / "block" / mount.device_number, error);
  if (!error && fs::is_directory(folder, error)) return folder;
  // Some file systems (btrfs) report an anonymous device number; the source names the device.
  if (mount.source.starts_with("/dev/")) {
    folder = fs::canonical(sysfs / "class" / "block" / fs::path(mount.source).filename(), error);
    if (!error && fs::is_directory(folder, error)) return folder;
  }
  return {};
}

// Kernel device name (sda1, dm-0) to label, from the label links of udev.
std::unordered_map<std::string, std::string> read_labels(const fs::path& folder) {
  std::unordered_map<std::string, std::string> labels;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code link_error;
    const fs::path target = fs::read_symlink(it->path(), link_error);
    if (link_error) continue;
    labels.emplace(target.filename().native(), unescape_hex(it->path().filename().native()));
  }
  return labels;
}

bool is_optical(const Mount& mount, const std::string& device_name) {
  return mount.type == "iso9660" || mount.type == "udf" || device_name.starts_with("sr");
}

// A file bind-mounted over another file (as containers do for /etc/hosts) is no volume.
bool is_file_mount(const std::string& mount_point) {
  struct stat info {};
  return ::stat(mount_point.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<VolumeSpace> statvfs_space(const std::string& mount_point) {
  struct statvfs info {};
  if (::statvfs(mount_point.c_str(), &info) != 0) return std::nullopt;
  return VolumeSpace{static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize,
                     static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize};
}

}  // namespace

std::vector<Volume> list_volumes() {
  return list_volumes(VolumeSources{});
}

std::vector<Volume> list_volumes(const VolumeSources& sources) {
  std::vector<Mount> mounts = read_mount_table(sources.mount_table);
  // In a chroot or a container "/" may be no mount of this process, or the table unreadable;
  // it is still where every path starts, so it leads the list.
  if (std::none_of(mounts.begin(), mounts.end(),
                   [](const Mount& mount) { return mount.mount_point == "/"; })) {
    mounts.insert(mounts.begin(), Mount{{}, "/", {}, {}});
  }
  const auto labels = read_labels(sources.labels_folder);

  // A later mount on the same point hides the earlier one, which nothing can reach then.
  std::unordered_map<std::string, std::size_t> last_mount_at;
  for (std::size_t i = 0; i < mounts.size(); ++i) last_mount_at[mounts[i].mount_point] = i;

  std::vector<Volume> volumes;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const Mount& mount = mounts[i];
    if (last_mount_at[mount.mount_point] != i) continue;
    const bool is_root = mount.mount_point == "/";
    const fs::path device = block_device_folder(sources.sysfs_root, mount);
    const std::string device_name = device.filename().native();
    if (!is_root &&
        (device.empty() || is_optical(mount, device_name) || is_file_mount(mount.mount_point))) {
      continue;
    }

    Volume volume;
    volume.mount_point = mount.mount_point;
    if (!device.empty()) {
      if (const auto label = labels.find(device_name); label != labels.end()) {
        volume.label = label->second;
      }
      std::error_code error;
      // A partition's flags live on its whole disk, one folder up.
      const fs::path disk = fs::exists(device / "partition", error) ? device.parent_path() : device;
      const std::string rotational = first_line(disk / "queue" / "rotational");
      if (rotational == "1") volume.kind = DeviceKind::rotating;
      if (rotational == "0") volume.kind = DeviceKind::solid_state;
      volume.removable = first_line(disk / "removable") == "1";
    }
    const auto space =
        sources.space ? sources.space(mount.mount_point) : statvfs_space(mount.mount_point);
    if (space) {
      volume.total_bytes = space->total_bytes;
      volume.free_bytes = space->free_bytes;
    }
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

}  // namespace pairloom::platform
