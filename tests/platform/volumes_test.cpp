/*
 * Runs list_volumes against a FakeSystem built in a scratch folder. The fake has a table in the
 * mountinfo layout, a sysfs tree whose dev/block number links lead to device folders with
 * rotational, removable and partition flags, udev-style label links, and a map from mount point to
 * space; VolumeSources carries all of these. Each test builds the tree, writes the table, calls
 * list_volumes, and checks the mount points in order and each volume's label, kind, sizes and
 * removable flag. The last test reads this machine with the default sources.
 */
#include "platform/volumes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../support/hermetic_environment.hpp"

namespace pairloom::platform {
namespace {

using testing::ScratchFolder;
using testing::write_text_file;
namespace fs = std::filesystem;

// A fake system: a mount table, a sysfs tree with its device links, and udev label links.
class FakeSystem {
 public:
  // The table path is set but the file is written only by write_mount_table, so a test that never
  // calls it has no table at all. The space callback captures this, so sources() stays tied to
  // this FakeSystem and must not outlive it.
  FakeSystem() {
    sources_.mount_table = scratch_.path() / "mountinfo";
    sources_.sysfs_root = scratch_.folder("sys");
    sources_.labels_folder = scratch_.folder("by-label");
    sources_.space = [this](const std::string& mount_point) -> std::optional<VolumeSpace> {
      const auto found = space_.find(mount_point);
      // A mount point without set_space gets nullopt, which list_volumes reports as sizes of 0, as
      // the /data check shows.
      if (found == space_.end()) return std::nullopt;
      return found->second;
    };
  }

  // A whole disk with its flags; partitions are added below it.
  void add_disk(const std::string& name, const char* rotational, const char* removable) {
    const fs::path disk = scratch_.folder("sys/devices/" + name);
    // A null flag leaves its file out entirely; dm-0 below relies on this to have no rotational
    // flag.
    if (rotational != nullptr)
      write_text_file(disk / "queue" / "rotational", rotational + std::string("\n"));
    if (removable != nullptr) write_text_file(disk / "removable", removable + std::string("\n"));
  }
  void add_partition(const std::string& disk, const std::string& name, const std::string& number) {
    // add_partition("sda", "sda1", "8:1") writes devices/sda/sda1/partition and links
    // dev/block/8:1 to ../../devices/sda/sda1, so the partition's parent folder is its disk.
    write_text_file(scratch_.folder("sys/devices/" + disk + "/" + name) / "partition", "1\n");
    link_device(number, "../../devices/" + disk + "/" + name);
  }
  void link_device(const std::string& number, const std::string& target) {
    fs::create_directories(sources_.sysfs_root / "dev" / "block");
    // The relative target is resolved from sys/dev/block, whose two levels up are the sys root.
    // create_symlink also accepts a target that does not exist yet.
    fs::create_symlink(target, sources_.sysfs_root / "dev" / "block" / number);
  }
  void add_label(const std::string& link_name, const std::string& device) {
    // Link names carry udev escapes such as \x20, which list_volumes decodes into the label.
    fs::create_symlink("../../" + device, sources_.labels_folder / link_name);
  }
  void set_space(const std::string& mount_point, std::uint64_t total, std::uint64_t free) {
    space_[mount_point] = VolumeSpace{total, free};
  }
  void write_mount_table(const std::string& text) { write_text_file(sources_.mount_table, text); }

  const VolumeSources& sources() const { return sources_; }
  // Lets a test create files beside the fake tree, such as the file used as a mount point below.
  const ScratchFolder& scratch() const { return scratch_; }

 private:
  ScratchFolder scratch_;
  VolumeSources sources_;
  std::map<std::string, VolumeSpace> space_;
};

// Reduces volumes to their mount points so that order and membership are compared in one
// assertion.
std::vector<std::string> mount_points(const std::vector<Volume>& volumes) {
  std::vector<std::string> points;
  for (const auto& volume : volumes) points.push_back(volume.mount_point);
  return points;
}

// proc and tmpfs, with 0:N numbers and no dev/block link, are left out. "\040" in the table
// becomes a space and "Data\x20Disk" becomes "Data Disk". Kind and removable come from the
// partition's parent disk: sda has rotational 1, sdb has rotational 0 and removable 1.
TEST(Volumes, ListsBlockBackedMountsWithLabelKindSizesAndRemovableFlag) {
  FakeSystem system;
  system.add_disk("sda", "1", "0");
  system.add_partition("sda", "sda1", "8:1");
  system.add_partition("sda", "sda2", "8:2");
  system.add_disk("sdb", "0", "1");
  system.add_partition("sdb", "sdb1", "8:17");
  system.add_label("Data\\x20Disk", "sda2");
  system.add_label("USB", "sdb1");
  // 536'870'912'000 is 500 × 1'073'741'824 and 1'610'612'736 is 1.5 × 1'073'741'824.
  system.set_space("/", 536'870'912'000, 1'610'612'736);
  system.set_space("/media/usb stick", 1'073'741'824, 0);
  system.write_mount_table(
      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "28 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "29 28 0:26 / /tmp rw - tmpfs tmpfs rw\n"
      "30 28 8:2 / /data rw,relatime shared:2 master:3 - ext4 /dev/sda2 rw\n"
      "31 28 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n");

  const auto volumes = list_volumes(system.sources());
  ASSERT_EQ(mount_points(volumes), (std::vector<std::string>{"/", "/data", "/media/usb stick"}));

  EXPECT_EQ(volumes[0].label, "");
  EXPECT_EQ(volumes[0].kind, DeviceKind::rotating);
  EXPECT_EQ(volumes[0].total_bytes, 536'870'912'000u);
  EXPECT_EQ(volumes[0].free_bytes, 1'610'612'736u);
  EXPECT_FALSE(volumes[0].removable);

  EXPECT_EQ(volumes[1].label, "Data Disk");
  EXPECT_EQ(volumes[1].kind, DeviceKind::rotating);
  // /data has no set_space entry.
  EXPECT_EQ(volumes[1].total_bytes, 0u) << "sizes that cannot be read are 0";
  EXPECT_EQ(volumes[1].free_bytes, 0u);

  EXPECT_EQ(volumes[2].label, "USB");
  EXPECT_EQ(volumes[2].kind, DeviceKind::solid_state);
  EXPECT_TRUE(volumes[2].removable);
  EXPECT_EQ(volumes[2].total_bytes, 1'073'741'824u);
}

// /srv/hidden is mounted from sdc1 and then from sda1 on top of it. The single entry carries
// "Shared", so only the later mount is reported. "/" is listed although the table has no root
// line.
TEST(Volumes, AVolumeMountedTwiceGivesTwoEntriesAndAnOvermountedPointOne) {
  FakeSystem system;
  system.add_disk("sda", "1", "0");
  system.add_partition("sda", "sda1", "8:1");
  system.add_disk("sdc", "0", "0");
  system.add_partition("sdc", "sdc1", "8:33");
  system.add_label("Shared", "sda1");
  system.set_space("/srv/a", 10, 5);
  system.set_space("/srv/b", 10, 5);
  system.write_mount_table(
      "40 1 8:1 / /srv/a rw - ext4 /dev/sda1 rw\n"
      "41 1 8:33 / /srv/hidden rw - ext4 /dev/sdc1 rw\n"
      "42 1 8:1 /sub /srv/b rw - ext4 /dev/sda1 rw\n"
      "43 1 8:1 / /srv/hidden rw - ext4 /dev/sda1 rw\n");

  const auto volumes = list_volumes(system.sources());
  ASSERT_EQ(mount_points(volumes),
            (std::vector<std::string>{"/", "/srv/a", "/srv/b", "/srv/hidden"}));
  // Index 0 is "/", which is not in the table and has no label.
  for (std::size_t i = 1; i < volumes.size(); ++i) {
    EXPECT_EQ(volumes[i].label, "Shared") << volumes[i].mount_point;
    EXPECT_EQ(volumes[i].kind, DeviceKind::rotating) << volumes[i].mount_point;
  }
  // Both mounts of sda1 were given the same space, so their totals match.
  EXPECT_EQ(volumes[1].total_bytes, volumes[2].total_bytes);
}

// The overlay root is kept as "/" with kind undetermined. tmpfs, the iso9660 mount of sr0, the
// cifs share and the ext4 bind of a single file onto a file are all left out.
TEST(Volumes, LeavesOutPseudoOpticalAndFileMountsButAlwaysListsTheRoot) {
  FakeSystem system;
  // The link is made before sr0's folder exists; add_disk then creates the target.
  system.link_device("11:0", "../../devices/sr0");
  system.add_disk("sr0", "1", "1");
  system.add_disk("sdd", "0", "0");
  system.add_partition("sdd", "sdd1", "8:49");
  const fs::path hosts = system.scratch().file("hosts", "127.0.0.1 localhost\n");
  system.write_mount_table(
      "50 1 0:60 / / rw - overlay overlay rw\n"
      "51 50 0:61 / /run rw - tmpfs tmpfs rw\n"
      "52 50 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
      "53 50 0:62 / /mnt/share rw - cifs //server/share rw\n"
      "54 50 8:49 /etc/hosts " +
      hosts.string() + " rw - ext4 /dev/sdd1 rw\n");

  const auto volumes = list_volumes(system.sources());
  ASSERT_EQ(mount_points(volumes), (std::vector<std::string>{"/"}));
  EXPECT_EQ(volumes[0].kind, DeviceKind::undetermined);
  EXPECT_FALSE(volumes[0].removable);
}

// A chroot or a build container: "/" is no mount of the process, or nothing can be read.
TEST(Volumes, ListsTheRootFirstWhenItIsNoMountOfTheProcess) {
  struct Case {
    const char* name;
    // nullopt means write_mount_table is never called, so the table file does not exist.
    std::optional<std::string> table;  // none: the table cannot be read
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a bind mount of the host only",
       "70 69 0:70 /tmp/.X11-unix /tmp/.X11-unix rw - tmpfs tmpfs rw\n"
       "71 69 8:1 /srv /data rw - ext4 /dev/sda1 rw\n",
       {"/", "/data"}},
      {"an empty table", "", {"/"}},
      {"no table", std::nullopt, {"/"}},
  };
  for (const auto& c : cases) {
    FakeSystem system;
    system.add_disk("sda", "1", "0");
    system.add_partition("sda", "sda1", "8:1");
    // 20 × 1'073'741'824 total and 3 × 1'073'741'824 free, both expected back unchanged for "/".
    system.set_space("/", 20 * 1'073'741'824ull, 3 * 1'073'741'824ull);
    if (c.table) system.write_mount_table(*c.table);

    const auto volumes = list_volumes(system.sources());
    // The host's tmpfs bind is left out and /data comes from 8:1. "/" is put first although no
    // table line mounts it.
    ASSERT_EQ(mount_points(volumes), c.expected) << c.name;
    EXPECT_EQ(volumes[0].label, "") << c.name;
    // Although 8:1 is an sda partition with rotational 1, the root line is not tied to any device,
    // so its kind is undetermined.
    EXPECT_EQ(volumes[0].kind, DeviceKind::undetermined) << c.name;
    EXPECT_FALSE(volumes[0].removable) << c.name;
    EXPECT_EQ(volumes[0].total_bytes, 20 * 1'073'741'824ull) << c.name;
    EXPECT_EQ(volumes[0].free_bytes, 3 * 1'073'741'824ull) << c.name;
  }
}

// 0:45 has no dev/block link, so the disk is found through the source /dev/nvme0n1p2 and
// class/block/nvme0n1p2. That link leads to the partition folder, whose parent nvme0n1 has
// rotational 0, giving solid_state. dm-0 is a whole disk with no partition file and no rotational
// flag, giving undetermined.
TEST(Volumes, FindsTheDeviceOfAnAnonymousNumberThroughItsSourceAndReadsUnpartitionedDisks) {
  FakeSystem system;
  system.add_disk("nvme0n1", "0", "0");
  system.add_partition("nvme0n1", "nvme0n1p2", "259:2");
  fs::create_directories(system.sources().sysfs_root / "class" / "block");
  fs::create_symlink("../../devices/nvme0n1/nvme0n1p2",
                     system.sources().sysfs_root / "class" / "block" / "nvme0n1p2");
  system.add_disk("dm-0", nullptr, "0");  // a mapped device without a rotational flag
  system.link_device("253:0", "../../devices/dm-0");
  system.add_label("caf\\xc3\\xa9", "dm-0");
  system.write_mount_table(
      "60 1 0:45 / /home rw - btrfs /dev/nvme0n1p2 rw\n"
      "61 1 253:0 / /vault rw - ext4 /dev/mapper/vault rw\n");

  const auto volumes = list_volumes(system.sources());
  ASSERT_EQ(mount_points(volumes), (std::vector<std::string>{"/", "/home", "/vault"}));
  EXPECT_EQ(volumes[1].kind, DeviceKind::solid_state);
  EXPECT_EQ(volumes[2].kind, DeviceKind::undetermined);
  // The escapes in the link name become the two raw bytes of the expected label.
  EXPECT_EQ(volumes[2].label, "caf\xc3\xa9");
}

// On the real machine, "/" is always expected, and every volume's free bytes must not exceed its
// total.
TEST(Volumes, ReadsThisMachine) {
  const auto volumes = list_volumes();
  ASSERT_THAT(mount_points(volumes), ::testing::Contains("/"));
  for (const auto& volume : volumes) EXPECT_LE(volume.free_bytes, volume.total_bytes);
}

}  // namespace
}  // namespace pairloom::platform
