/*
 * Copies a sparse file into a small disk image through HiddenCopy and checks the copy. The test
 * writes 4 KiB at 100 MiB and extends the file to 200 MiB. It then hands the source descriptor,
 * its stat and the target folder's descriptor to HiddenCopy::make. The copy is read back by name
 * only after publish.
 */
#include "platform/linux/file_copy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "../support/disk_image_mount.hpp"
#include "../support/hermetic_environment.hpp"
#include "platform/linux/unique_fd.hpp"

namespace pairloom::platform {
namespace {

using testing::DiskImageMount;
using testing::ScratchFolder;
namespace fs = std::filesystem;

// A file of 200 MiB that holds 4 KiB of data in its middle and ends in a hole: its copy
// keeps the holes, so it fits a file system of a few MiB, and reads the same.
TEST(HiddenCopy, KeepsTheHolesOfASparseFileSoItFitsASmallerFileSystem) {
  ScratchFolder scratch;
  const DiskImageMount small(scratch.path() / "small");
  // Skipped where no disk image can be mounted.
  if (!small.mounted()) GTEST_SKIP() << testing::kNeedsDiskImageText;
  constexpr off_t kSize = off_t{200} << 20;
  constexpr off_t kDataAt = off_t{100} << 20;
  const std::string data(4096, 'd');
  const fs::path source_path = scratch.path() / "sparse.img";
  const UniqueFd source(::open(source_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_TRUE(source.valid());
  ASSERT_EQ(::pwrite(source.get(), data.data(), data.size(), kDataAt),
            static_cast<ssize_t>(data.size()));
  // The bytes before and after the data are holes that were never written.
  ASSERT_EQ(::ftruncate(source.get(), kSize), 0);
  struct stat info {};
  ASSERT_EQ(::fstat(source.get(), &info), 0);
  const UniqueFd folder(::open(small.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder.valid());

  auto copy = HiddenCopy::make(source.get(), info, folder.get(), "sparse.img");
  ASSERT_TRUE(copy.ok()) << copy.error();
  ASSERT_TRUE(copy->publish("sparse.img").ok());

  const fs::path copied = small.path() / "sparse.img";
  struct stat copied_info {};
  ASSERT_EQ(::stat(copied.c_str(), &copied_info), 0);
  EXPECT_EQ(copied_info.st_size, kSize);
  // st_blocks counts 512-byte units, so less than 1 MiB of the 200 MiB may take space on disk.
  EXPECT_LT(copied_info.st_blocks * 512, off_t{1} << 20);
  const UniqueFd reread(::open(copied.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(reread.valid());
  std::string got(data.size() + 2, '?');
  // Reads one byte on either side of the data; both must be zero.
  ASSERT_EQ(::pread(reread.get(), got.data(), got.size(), kDataAt - 1),
            static_cast<ssize_t>(got.size()));
  EXPECT_EQ(got, std::string(1, '\0') + data + std::string(1, '\0'));
  char last = '?';
  ASSERT_EQ(::pread(reread.get(), &last, 1, kSize - 1), 1);
  EXPECT_EQ(last, '\0');
}

}  // namespace
}  // namespace pairloom::platform
