// The disk list of the device panel, and the eject button behind it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "commands/reply_records.hpp"
#include "platform/volumes.hpp"

namespace pairloom {

inline constexpr std::string_view kEjectUnsupportedText =
    "Eject is only supported on macOS for this demo.";

// One DiskInfo per volume entry, in the entries' order: sizes in whole GiB, the label or
// else the mount point as name.
std::vector<DiskInfo> disks_from_volumes(std::span<const platform::Volume> volumes);

// The volumes of the system tables the sources name. A host that lists another mount table
// than the process's own (the headless host in tests) registers its sources as managed state,
// and get_disks reads them from there.
std::vector<DiskInfo> get_disks(const platform::VolumeSources& sources);

}  // namespace pairloom
