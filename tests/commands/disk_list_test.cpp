/*
 * Checks how mounted volumes become the disk records that get_disks returns. Sizes are given in
 * whole gibibytes, the name is the label or else the mount point, and the device kind is shown as
 * HDD or SSD text. The last test registers volume sources it builds itself, so the command's reply
 * depends only on the test and not on the host.
 */
#include "commands/disk_list.hpp"

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "../support/record_printers.hpp"
#include "invoke_helpers.hpp"

namespace pairloom {
namespace {

using platform::DeviceKind;
using platform::Volume;

TEST(DiskList, BuildsOneDiskPerEntryWithWholeGibibytes) {
  // Byte counts truncate. 1'610'612'736 is 1.5 GiB and gives 1, and 1'073'741'823, one byte short
  // of 1 GiB, gives 0.
  const std::vector<Volume> volumes{
      {"", "/", DeviceKind::rotating, 536'870'912'000, 1'610'612'736, false},
      {"USB", "/media/usb", DeviceKind::solid_state, 1'073'741'824, 1'073'741'823, true},
      {"", "/data", DeviceKind::undetermined, 0, 0, false},
      {"bad\xFF", "/mnt/\xFE", DeviceKind::solid_state, 1'073'741'823, 0, false},
  };
  const auto disks = disks_from_volumes(volumes);
  ASSERT_EQ(disks.size(), 4u);
  EXPECT_EQ(disks[0], (DiskInfo{"/", "/", "HDD", 500, 1, 0, false}));
  EXPECT_EQ(disks[1], (DiskInfo{"/media/usb", "USB", "SSD", 1, 0, 0, true}));
  // An empty label falls back to the mount point for the name, and an undetermined kind is
  // reported as SSD.
  EXPECT_EQ(disks[2], (DiskInfo{"/data", "/data", "SSD", 0, 0, 0, false}));
  // Each byte that is not UTF-8 becomes U+FFFD, written as EF BF BD, in both the mount point and
  // the label.
  EXPECT_EQ(disks[3], (DiskInfo{"/mnt/\xEF\xBF\xBD", "bad\xEF\xBF\xBD", "SSD", 0, 0, 0, false}));
}

TEST(DiskList, AVolumeWithTwoMountPointsGivesTwoDisksSharingItsData) {
  const std::vector<Volume> volumes{
      {"", "/srv/a", DeviceKind::rotating, 5ull << 30, 2ull << 30, true},
      {"", "/srv/b", DeviceKind::rotating, 5ull << 30, 2ull << 30, true},
  };
  const auto disks = disks_from_volumes(volumes);
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0], (DiskInfo{"/srv/a", "/srv/a", "HDD", 5, 2, 0, true}));
  EXPECT_EQ(disks[1], (DiskInfo{"/srv/b", "/srv/b", "HDD", 5, 2, 0, true}));
}

// The sources a host registers are the ones the command lists: here an empty mount table and
// a "/" of a size no machine's own root has.
TEST(DiskList, TheCommandListsTheVolumeSourcesTheHostRegistered) {
  testing::ScratchFolder scratch;
  auto sources = std::make_shared<platform::VolumeSources>();
  sources->mount_table = scratch.file("mountinfo", "");
  sources->sysfs_root = scratch.folder("sys");
  sources->labels_folder = scratch.folder("by-label");
  sources->space = [](const std::string&) {
    return std::optional<platform::VolumeSpace>({7ull << 30, 3ull << 30});
  };
  auto app = testing::make_test_app();
  // Registering the sources in the app's state makes get_disks read these files and this space
  // callback instead of the host's.
  app->state().manage(sources);
  const auto reply = testing::invoke_json(app, "get_disks", "{}");
  ASSERT_TRUE(reply && reply->ok);
  const auto disks = nlohmann::json::parse(reply->body);
  ASSERT_EQ(disks.size(), 1u) << reply->body;
  EXPECT_EQ(disks[0]["id"], "/");
  // The callback reports 7 GiB total and 3 GiB free for any path, so these exact counts show that
  // its answer reached the reply.
  EXPECT_EQ(disks[0]["totalSpace"], 7);
  EXPECT_EQ(disks[0]["freeSpace"], 3);
}

}  // namespace
}  // namespace pairloom
