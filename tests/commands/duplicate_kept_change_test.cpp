// The copy that stays changes while its group is being removed: rewritten the moment the
// group's first copy goes. Nothing more of the group may go after that.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>

#include "../support/hermetic_environment.hpp"
#include "commands/duplicate_handling.hpp"
#include "duplicate_store.hpp"
#include "engine/format_size.hpp"
#include "platform/file_below.hpp"

namespace {

// Set by a test: the file that the next removal rewrites, right after it removed its own.
std::atomic<const char*> rewrite_after_next_removal{nullptr};

}  // namespace

// Takes the place of the C library's unlinkat for this test program only.
extern "C" int unlinkat(int folder, const char* name, int flags) {
  const int result = static_cast<int>(::syscall(SYS_unlinkat, folder, name, flags));
  if (const char* path = rewrite_after_next_removal.exchange(nullptr)) {
    std::ofstream(path, std::ios::binary | std::ios::in) << "new";
  }
  return result;
}

namespace pairloom {
namespace {

namespace fs = std::filesystem;

TEST(DuplicateHandlingKeptChange, AChangeOfTheCopyThatStaysStopsTheRestOfItsGroup) {
  testing::ScratchFolder scratch;
  const std::string content(4096, 'k');
  std::vector<std::string> files;
  for (int i = 0; i < 17; ++i) {
    files.push_back(scratch.file("f" + std::to_string(i) + "/k.bin", content).string());
  }
  engine::DuplicateGroup group{"h", 4096, 4096 * 16, format_size(4096 * 16), files, {}};
  for (const auto& path : files) {
    const auto relative = fs::path(path).lexically_relative(scratch.path());
    group.identities.push_back(platform::FileBelow::reach(scratch.path(), relative).identity());
  }
  engine::ScannerState state;
  state.results = testing::store_as_walked({group}, scratch.path().string());
  const std::vector<std::string> selected(files.begin() + 1, files.end());

  rewrite_after_next_removal = files[0].c_str();
  const auto handled = handle_duplicates(state, DuplicateRequest{selected, "delete", {}, {"all"}});
  ASSERT_TRUE(handled.ok());
  EXPECT_EQ(rewrite_after_next_removal.load(), nullptr) << "nothing was removed";

  // The first removal went ahead; every other copy is still there, unchanged, and named.
  ASSERT_EQ(handled->failures.size(), selected.size() - 1);
  for (const auto& failure : handled->failures) {
    EXPECT_EQ(failure.reason, failure_reason::kKeptChanged) << failure.path;
    EXPECT_EQ(testing::read_text_file(failure.path), content) << failure.path;
  }
  EXPECT_EQ(state.results->groups.at(0).files.size(), selected.size());
}

}  // namespace
}  // namespace pairloom
