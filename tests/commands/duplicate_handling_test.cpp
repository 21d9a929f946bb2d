#include "commands/duplicate_handling.hpp"

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "../support/record_printers.hpp"
#include "engine/format_size.hpp"

namespace pairloom {
namespace {

using engine::DuplicateGroup;
using engine::ScanSummary;
using testing::HermeticEnvironment;
using testing::ScratchFolder;
namespace fs = std::filesystem;

const std::vector<std::string> kAll{"all"};

// A store whose groups name real files of 1,000 bytes below a scratch folder.
class DuplicateHandling : public ::testing::Test {
 protected:
  std::string file(const std::string& relative) {
    return scratch_.file(relative, std::string(1000, relative.back())).string();
  }

  DuplicateGroup group(const std::string& key, std::vector<std::string> files) {
    const std::uint64_t wasted = 1000 * (files.size() - 1);
    return DuplicateGroup{key, 1000, wasted, format_size(wasted), std::move(files), {}};
  }

  void store(std::vector<DuplicateGroup> groups) {
    state_.results = engine::ScanResults{std::move(groups), {}, false};
  }

  const std::vector<DuplicateGroup>& groups() const { return state_.results->groups; }

  ScanSummary handle(std::vector<std::string> paths, std::string action,
                     std::optional<std::string> destination = std::nullopt,
                     std::vector<std::string> file_types = kAll) {
    auto summary =
        handle_duplicates(state_, DuplicateRequest{std::move(paths), std::move(action),
                                                   std::move(destination), std::move(file_types)});
    EXPECT_TRUE(summary.ok()) << summary.error();
    return summary.ok() ? *summary : ScanSummary{};
  }

  ScratchFolder scratch_;
  engine::ScannerState state_;
};

TEST_F(DuplicateHandling, DeletesTheSelectedCopiesAndRecomputesTheGroups) {
  const auto a = file("a/one.txt"), b = file("b/one.txt"), c = file("c/one.txt");
  const auto d = file("a/two.png"), e = file("b/two.png");
  store({group("h1", {a, b, c}), group("h2", {d, e})});

  EXPECT_EQ(handle({a, d}, "delete"), (ScanSummary{1000, "1.0 KB", 1}));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(d));
  EXPECT_TRUE(fs::exists(e));
  ASSERT_EQ(groups().size(), 1u);
  EXPECT_EQ(groups()[0], group("h1", {b, c})) << "the second file becomes the first";
}

TEST_F(DuplicateHandling, TrashesIntoTheUsersTrash) {
  const auto a = file("a/trash-handled.txt"), b = file("b/trash-handled-too.txt");
  store({group("h", {a, b})});
  EXPECT_EQ(handle({b}, "trash"), (ScanSummary{0, "0.0 KB", 0}));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::exists(HermeticEnvironment::get().trash_files() / "trash-handled-too.txt"));
  EXPECT_TRUE(fs::exists(a));
  EXPECT_TRUE(groups().empty());
}

TEST_F(DuplicateHandling, MovesIntoTheFolderWithoutReplacingAndKeepsTheGroupOrder) {
  const auto a = file("a/same.txt"), b = file("b/same.txt"), c = file("c/same.txt");
  const auto d = file("a/x.png"), e = file("b/x.png");
  const auto f = file("a/y.png"), g = file("b/y.png");
  store({group("big", {a, b, c}), group("mid", {d, e}), group("small", {f, g})});
  const fs::path destination = scratch_.folder("dest");

  EXPECT_EQ(handle({b, c, d}, "move", destination.string()), (ScanSummary{1000, "1.0 KB", 1}));
  EXPECT_TRUE(fs::exists(destination / "same.txt"));
  EXPECT_TRUE(fs::exists(destination / "same (2).txt"));
  EXPECT_TRUE(fs::exists(destination / "x.png"));
  ASSERT_EQ(groups().size(), 1u);
  EXPECT_EQ(groups()[0].hash_or_name, "small");
}

// A path leaves its group only when its file is gone; every other outcome keeps it there.
TEST_F(DuplicateHandling, KeepsPathsWhoseOperationDidNotHappen) {
  const auto a = file("a/k.txt"), b = file("b/k.txt"), c = file("c/k.txt");
  const struct {
    const char* action;
    std::optional<std::string> destination;
  } cases[] = {
      {"Delete", std::nullopt},
      {"erase", std::nullopt},
      {"move", std::nullopt},
      {"move", (scratch_.path() / "no-such-folder").string()},
  };
  for (const auto& attempt : cases) {
    store({group("h", {a, b, c})});
    EXPECT_EQ(handle({b, c}, attempt.action, attempt.destination), (ScanSummary{2000, "2.0 KB", 1}))
        << attempt.action;
    EXPECT_EQ(groups()[0].files, (std::vector<std::string>{a, b, c}));
    EXPECT_TRUE(fs::exists(b) && fs::exists(c));
  }
}

TEST_F(DuplicateHandling, KeepsAPathWhoseTrashFails) {
  const auto a = file("a/t.txt"), b = file("b/t.txt");
  store({group("h", {a, b})});
  const fs::path trash = HermeticEnvironment::get().data_home() / "Trash";
  const fs::path aside = HermeticEnvironment::get().data_home() / "Trash.aside";
  if (fs::exists(trash)) fs::rename(trash, aside);
  testing::write_text_file(trash, "not a folder");
  const auto summary = handle({b}, "trash");
  fs::remove(trash);
  if (fs::exists(aside)) fs::rename(aside, trash);

  EXPECT_EQ(summary, (ScanSummary{1000, "1.0 KB", 1}));
  EXPECT_TRUE(fs::exists(b));
}

TEST_F(DuplicateHandling, DropsPathsWhoseFileIsAlreadyGoneWithoutTryingAnything) {
  const auto a = file("a/g.txt"), b = file("b/g.txt"), c = file("c/g.txt");
  store({group("h", {a, b, c})});
  fs::remove(c);
  EXPECT_EQ(handle({c}, "unknown action"), (ScanSummary{1000, "1.0 KB", 1}));
  EXPECT_EQ(groups()[0].files, (std::vector<std::string>{a, b}));
}

TEST_F(DuplicateHandling, KeepsAPathWhoseTextCannotNameItsFile) {
  const auto a = file("a/u.txt");
  const fs::path real = scratch_.file("b/bad\xFF.txt", std::string(1000, 't'));
  const std::string text = (scratch_.path() / "b" / "bad\xEF\xBF\xBD.txt").string();
  store({group("h", {a, text})});
  EXPECT_EQ(handle({text}, "delete"), (ScanSummary{1000, "1.0 KB", 1}));
  EXPECT_TRUE(fs::exists(real));
}

TEST_F(DuplicateHandling, LeavesPathsOfHiddenGroupsAndUnknownPathsAlone) {
  const auto a = file("a/doc.txt"), b = file("b/doc.txt");
  const auto p = file("a/pic.png"), q = file("b/pic.png");
  store({group("doc", {a, b}), group("pic", {p, q})});

  const auto summary = handle({b, q, "/nowhere/else.txt"}, "delete", std::nullopt, {"Images"});
  EXPECT_EQ(summary, (ScanSummary{0, "0.0 KB", 0})) << "only passing groups count";
  EXPECT_TRUE(fs::exists(b));
  EXPECT_FALSE(fs::exists(q));
  ASSERT_EQ(groups().size(), 1u);
  EXPECT_EQ(groups()[0].files, (std::vector<std::string>{a, b}));
}

TEST_F(DuplicateHandling, AnEmptySelectionOrATwiceGivenPathChangesOnlyWhatItShould) {
  const auto a = file("a/e.txt"), b = file("b/e.txt"), c = file("c/e.txt");
  store({group("h", {a, b, c})});
  EXPECT_EQ(handle({}, "delete"), (ScanSummary{2000, "2.0 KB", 1}));
  EXPECT_EQ(handle({c, c}, "delete"), (ScanSummary{1000, "1.0 KB", 1}));
  EXPECT_EQ(groups()[0].files, (std::vector<std::string>{a, b}));
}

TEST_F(DuplicateHandling, FailsWithoutResultsAndTouchesNoFile) {
  const auto a = file("a/n.txt");
  const auto summary =
      handle_duplicates(state_, DuplicateRequest{{a}, "delete", std::nullopt, kAll});
  ASSERT_FALSE(summary.ok());
  EXPECT_EQ(summary.error(), "No active scan state");
  EXPECT_TRUE(fs::exists(a));
}

}  // namespace
}  // namespace pairloom
