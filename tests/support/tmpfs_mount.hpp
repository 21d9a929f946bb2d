// A small file system of its own, mounted on a fresh folder for one test: a second file
// system for moves between file systems and for the trash at a file system's top. Mounting
// needs root; without it mounted() is false and the test skips with kNeedsTmpfsText.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

namespace pairloom::testing {

inline constexpr const char* kNeedsTmpfsText = "needs root to mount a tmpfs (CI runs as root)";

class TmpfsMount {
 public:
  explicit TmpfsMount(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    mounted_ =
        ::geteuid() == 0 && ::mount("pairloom-test", folder_.c_str(), "tmpfs", 0, "size=16m") == 0;
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace pairloom::testing
