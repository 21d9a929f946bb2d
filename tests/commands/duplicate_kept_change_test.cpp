// The copy that stays changes while its group is being removed: rewritten the moment the
// group's first copy goes. Nothing more of the group may go after that.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>

#include "../support/hermetic_environment.hpp"
#include "duplicate_store.hpp"
#include "engine/format_size.hpp"
#include "platform/file_below.hpp"
#include "removal/handle_duplicates.hpp"

namespace {

// Set by a test: the file that the next removal rewrites, right after it removed its own.
std::atomic<const char*> rewrite_after_next_removal{nullptr};
// Set by a test: what the next removal does after it removed its own file.
std::function<void()> after_next_removal;
std::atomic<bool> call_after_next_removal{false};

}  // namespace

// Takes the place of the C library's unlinkat for this test program only.
extern "C" int unlinkat(int folder, const char* name, int flags) {
  const int result = static_cast<int>(::syscall(SYS_unlinkat, folder, name, flags));
  if (const char* path = rewrite_after_next_removal.exchange(nullptr)) {
    std::ofstream(path, std::ios::binary | std::ios::in) << "new";
  }
  if (call_after_next_removal.exchange(false)) after_next_removal();
  return result;
}

namespace pairloom {
namespace {

namespace fs = std::filesystem;

// A group of files of one content, each in its own folder, as a scan of `scratch` lists it.
testing::GroupRecord walked_group(const testing::ScratchFolder& scratch,
                                  const std::vector<std::string>& files) {
  testing::GroupRecord group{
      {"h", 4096, 4096 * (files.size() - 1), format_size(4096 * (files.size() - 1)), files}};
  for (const auto& path : files) {
    const auto relative = fs::path(path).lexically_relative(scratch.path());
    group.identities.push_back(platform::FileBelow::reach(scratch.path(), relative).identity());
  }
  return group;
}

std::vector<std::string> make_files(testing::ScratchFolder& scratch, int count,
                                    const std::string& content) {
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(scratch.file("f" + std::to_string(i) + "/k.bin", content).string());
  }
  return files;
}

// The copies selected one by one, or as every duplicate of the results, which is the same
// files here.
DuplicateRequest removal_of(const std::vector<std::string>& selected, bool every) {
  if (every)
    return {{}, FileAction::remove, {}, {"all"}, EveryDuplicate{{"all"}, {}, std::nullopt}};
  return {selected, FileAction::remove, {}, {"all"}, std::nullopt};
}

TEST(DuplicateHandlingKeptChange, AChangeOfTheCopyThatStaysStopsTheRestOfItsGroup) {
  for (const bool every : {false, true}) {
    testing::ScratchFolder scratch;
    const std::string content(4096, 'k');
    const auto files = make_files(scratch, 17, content);
    engine::ScannerState state;
    state.results =
        testing::store_as_walked({walked_group(scratch, files)}, scratch.path().string());
    const std::vector<std::string> selected(files.begin() + 1, files.end());

    rewrite_after_next_removal = files[0].c_str();
    const auto handled = handle_duplicates(state, removal_of(selected, every));
    ASSERT_TRUE(handled.ok());
    EXPECT_EQ(rewrite_after_next_removal.load(), nullptr) << "nothing was removed";

    // The first removal went ahead; every other copy is still there, unchanged, and named.
    ASSERT_EQ(handled->failures.size(), selected.size() - 1) << every;
    for (const auto& failure : handled->failures) {
      EXPECT_EQ(failure.reason, reason_text(Reason::kKeptChanged)) << failure.path;
      EXPECT_EQ(testing::read_text_file(failure.path), content) << failure.path;
    }
    EXPECT_EQ(state.results->groups.at(0).files.size(), selected.size());
  }
}

// A scan that starts while the removal runs lists the same files under new numbers: the
// files removed leave its results, and a file under a removed path that is another file
// stays.
TEST(DuplicateHandlingKeptChange, AScanStartedDuringTheRemovalLosesOnlyTheFilesRemoved) {
  for (const bool every : {false, true}) {
    testing::ScratchFolder scratch;
    const auto files = make_files(scratch, 5, std::string(4096, 'k'));
    const auto other = scratch.file("other/k.bin", std::string(4096, 'k')).string();
    engine::ScannerState state;
    const std::string root = scratch.path().string();
    state.results = testing::store_as_walked({walked_group(scratch, files)}, root);
    const std::vector<std::string> selected(files.begin() + 1, files.end());

    // The new scan lists every file as the first scan did, and one more group whose files
    // differ in identity from those of the first scan.
    auto rescanned = walked_group(scratch, files);
    auto unrelated = walked_group(scratch, {files[1], other});
    unrelated.group.hash_or_name = "u";
    unrelated.identities[0].modified_nanoseconds += 1;
    after_next_removal = [&] {
      std::lock_guard lock(state.mutex);
      state.results = testing::store_as_walked({rescanned, unrelated}, root);
    };
    call_after_next_removal = true;
    const auto handled = handle_duplicates(state, removal_of(selected, every));
    ASSERT_TRUE(handled.ok());
    EXPECT_TRUE(handled->failures.empty());
    ASSERT_EQ(state.results->groups.size(), 1u) << every;
    EXPECT_EQ(state.results->groups[0].hash_or_name, "u");
    EXPECT_EQ(state.results->groups[0].files.size(), 2u)
        << "another file under a removed path stays";
  }
}

}  // namespace
}  // namespace pairloom
