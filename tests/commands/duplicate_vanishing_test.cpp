// A file that vanishes between the last check and the final rename of a trash or a move:
// the rename fails with ENOENT, and the reply must say what became of the file itself.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>

#include "../support/hermetic_environment.hpp"
#include "duplicate_store.hpp"
#include "engine/format_size.hpp"
#include "platform/file_below.hpp"
#include "removal/handle_duplicates.hpp"

namespace {

// Set by a test: the next rename removes its source first, as another program might in
// the moment between the check and the rename.
std::atomic<bool> vanish_before_next_rename{false};

}  // namespace

// Takes the place of the C library's renameat2 for this test program only.
extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned int flags) {
  if (vanish_before_next_rename.exchange(false)) ::unlinkat(from_folder, from, 0);
  return static_cast<int>(::syscall(SYS_renameat2, from_folder, from, to_folder, to, flags));
}

namespace pairloom {
namespace {

namespace fs = std::filesystem;

TEST(DuplicateHandlingVanishing, AFileGoneAtTheFinalRenameIsGoneForATrashAndNotMovedForAMove) {
  testing::ScratchFolder scratch;
  for (const char* action : {"trash", "move"}) {
    const std::string a = scratch.file("a/v.txt", std::string(1000, 'v')).string();
    const std::string b = scratch.file("b/v.txt", std::string(1000, 'v')).string();
    const fs::path destination = scratch.folder("dest");
    engine::ScannerState state;
    testing::GroupRecord group{{"h", 1000, 1000, format_size(1000), {a, b}}};
    for (const auto& path : group.group.files) {
      const auto relative = fs::path(path).lexically_relative(scratch.path());
      group.identities.push_back(platform::FileBelow::reach(scratch.path(), relative).identity());
    }
    state.results = testing::store_as_walked({group}, scratch.path().string());

    vanish_before_next_rename = true;
    const auto handled = handle_duplicates(
        state, DuplicateRequest{
                   {b}, file_action_named(action), destination.string(), {"all"}, std::nullopt});
    ASSERT_TRUE(handled.ok());
    EXPECT_FALSE(fs::exists(b));
    if (std::string_view(action) == "trash") {
      EXPECT_TRUE(handled->failures.empty()) << "already gone counts as trashed";
      EXPECT_TRUE(state.results->groups.empty());
    } else {
      EXPECT_EQ(handled->failures,
                (std::vector<FailedFile>{{b, std::string(reason_text(Reason::kGone))}}));
      EXPECT_TRUE(fs::is_empty(destination)) << "nothing moved";
    }
    EXPECT_FALSE(vanish_before_next_rename) << "the action renamed nothing";
    fs::remove_all(scratch.path() / "a");
  }
}

}  // namespace
}  // namespace pairloom
