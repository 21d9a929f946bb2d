#include "platform/free_name.hpp"

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pairloom::platform {
namespace {

namespace fs = std::filesystem;

// A folder's names, taken as a rename that never replaces would take them.
class FakeFolder {
 public:
  explicit FakeFolder(std::set<std::string> names = {}) : names_(std::move(names)) {}

  // Places `name` under its first free name in `folder`; counts the names tried.
  FileOutcome place(FreeNames& free, const fs::path& name, const FolderIdentity& folder = {1, 2}) {
    return free.with_first_free_name(folder, name, [&](const fs::path& candidate) {
      const std::lock_guard lock(mutex_);
      ++tries_;
      if (!names_.insert(candidate.string()).second) {
        return FileOutcome(FileErrorKind::name_taken, "File exists (os error 17)");
      }
      return FileOutcome();
    });
  }

  const std::set<std::string>& names() const { return names_; }
  std::size_t tries() const { return tries_; }

 private:
  std::mutex mutex_;
  std::set<std::string> names_;
  std::size_t tries_ = 0;
};

std::set<std::string> numbered(const fs::path& name, std::uint64_t first, std::uint64_t last) {
  std::set<std::string> names;
  for (std::uint64_t number = first; number <= last; ++number) {
    names.insert(numbered_name(name, number).string());
  }
  return names;
}

TEST(FreeName, NumbersNamesBeforeTheirExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"photo.jpg", "photo (2).jpg"},
      {"archive.tar.gz", "archive.tar (2).gz"},
      {".profile", ".profile (2)"},
      {"README", "README (2)"},
  };
  for (const auto& [name, numbered] : cases) EXPECT_EQ(numbered_name(name, 2), numbered);
  EXPECT_EQ(numbered_name("photo.jpg", 1), "photo.jpg");
  EXPECT_EQ(numbered_name("photo.jpg", 13), "photo (13).jpg");
}

TEST(FreeName, TakesNamesInOrderSkippingOnesAlreadyThere) {
  FakeFolder folder({"a.txt", "a (7).txt", "b.txt"});
  FreeNames free;
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(folder.place(free, "a.txt").ok());
  ASSERT_TRUE(folder.place(free, "c.txt").ok());
  auto expected = numbered("a.txt", 1, 9);
  expected.insert({"b.txt", "c.txt"});
  EXPECT_EQ(folder.names(), expected);
}

// Each search starts where the last one for the same folder and name ended, so that the
// names tried stay about one per file however many are already there.
TEST(FreeName, PlacesEverySameNamedFileWithoutTryingTheTakenNamesAgain) {
  constexpr std::uint64_t kFiles = 12'000;
  FakeFolder folder;
  FreeNames free;
  for (std::uint64_t i = 0; i < kFiles; ++i) ASSERT_TRUE(folder.place(free, "c.bin").ok()) << i;
  EXPECT_EQ(folder.names(), numbered("c.bin", 1, kFiles));
  EXPECT_EQ(folder.tries(), kFiles);

  // Another folder, or another name, starts from the name itself.
  FakeFolder other;
  ASSERT_TRUE(other.place(free, "c.bin", {1, 3}).ok());
  ASSERT_TRUE(other.place(free, "d.bin", {1, 2}).ok());
  EXPECT_EQ(other.names(), (std::set<std::string>{"c.bin", "d.bin"}));
}

TEST(FreeName, StopsAtAnyOtherFailureAndLaterTriesThatNameAgain) {
  FakeFolder folder({"a.txt", "a (2).txt"});
  FreeNames free;
  std::vector<std::string> tried;
  const auto refused = free.with_first_free_name({1, 2}, "a.txt", [&](const fs::path& candidate) {
    tried.push_back(candidate.string());
    if (candidate == "a (3).txt") {
      return FileOutcome(FileErrorKind::other, "Input/output error (os error 5)");
    }
    return FileOutcome(FileErrorKind::name_taken, "File exists (os error 17)");
  });
  EXPECT_EQ(refused.error(), "Input/output error (os error 5)");
  EXPECT_EQ(tried, (std::vector<std::string>{"a.txt", "a (2).txt", "a (3).txt"}));
  ASSERT_TRUE(folder.place(free, "a.txt").ok());
  EXPECT_EQ(folder.tries(), 1u);
  EXPECT_TRUE(folder.names().contains("a (3).txt"));
}

// Moves run side by side: every file gets a name of its own and none is left out between.
TEST(FreeName, SearchesOnManyThreadsLeaveNoNameTwiceNorAGap) {
  constexpr std::uint64_t kThreads = 8, kEach = 500;
  FakeFolder folder({"c (3).bin"});
  FreeNames free;
  std::vector<std::jthread> threads;
  for (std::uint64_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (std::uint64_t i = 0; i < kEach; ++i) EXPECT_TRUE(folder.place(free, "c.bin").ok());
    });
  }
  threads.clear();
  EXPECT_EQ(folder.names(), numbered("c.bin", 1, kThreads * kEach + 1));
}

}  // namespace
}  // namespace pairloom::platform
