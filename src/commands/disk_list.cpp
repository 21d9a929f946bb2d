/*
 * Turns platform volume records into the disk panel's rows, one per volume in the same order.
 * get_disks only lists the volumes its sources name and converts them here.
 */
#include "commands/disk_list.hpp"

#include "platform/utf8.hpp"

namespace pairloom {

std::vector<DiskInfo> disks_from_volumes(std::span<const platform::Volume> volumes) {
  std::vector<DiskInfo> disks;
  disks.reserve(volumes.size());
  for (const auto& volume : volumes) {
    DiskInfo disk;
    disk.id = to_valid_utf8(volume.mount_point);
    disk.name = to_valid_utf8(volume.label);
    if (disk.name.empty()) disk.name = disk.id;
    // Every kind other than rotating is reported as SSD.
    disk.type = volume.kind == platform::DeviceKind::rotating ? "HDD" : "SSD";
    // Shifting by 30 truncates to whole GiB: 1.9 GiB shows as 1, and anything under 1 GiB shows as
    // 0.
    disk.totalSpace = volume.total_bytes >> 30;
    disk.freeSpace = volume.free_bytes >> 30;
    disk.isRemovable = volume.removable;
    disks.push_back(std::move(disk));
  }
  return disks;
}

std::vector<DiskInfo> get_disks(const platform::VolumeSources& sources) {
  return disks_from_volumes(platform::list_volumes(sources));
}

}  // namespace pairloom
