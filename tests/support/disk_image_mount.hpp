// A small ext4 file system in an image file, mounted through a loop device on a fresh
// folder for one test: another file system of the kind the desktop's trash serves. Needs
// root, mke2fs and a free loop device; without them mounted() is false and the test skips
// with kNeedsDiskImageText.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pairloom::testing {

inline constexpr const char* kNeedsDiskImageText =
    "needs root, mke2fs and a loop device to mount a disk image (CI runs as root)";

class DiskImageMount {
 public:
  explicit DiskImageMount(std::filesystem::path folder)
      : folder_(std::move(folder)), image_(folder_.string() + ".img") {
    std::filesystem::create_directories(folder_);
    if (::geteuid() != 0) return;
    const std::string make = "mke2fs -q -F -t ext4 " + quoted(image_) + " 8M >/dev/null 2>&1";
    const std::string mount =
        "mount -o loop " + quoted(image_) + " " + quoted(folder_) + " >/dev/null 2>&1";
    mounted_ = std::system(make.c_str()) == 0 && std::system(mount.c_str()) == 0;
  }
  ~DiskImageMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove(image_, ignored);
  }
  DiskImageMount(const DiskImageMount&) = delete;
  DiskImageMount& operator=(const DiskImageMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return folder_; }

 private:
  static std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    for (const char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
  }

  std::filesystem::path folder_;
  std::filesystem::path image_;
  bool mounted_ = false;
};

}  // namespace pairloom::testing
