#include "engine/scan_queries.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/results_builder.hpp"

namespace pairloom::engine {
namespace {

DuplicateGroup make_group(std::string first_file, std::uint64_t size, std::size_t files = 2) {
  DuplicateGroup group;
  group.hash_or_name = "h-" + first_file;
  group.file_size = size;
  group.files.push_back(std::move(first_file));
  for (std::size_t i = 1; i < files; ++i) group.files.push_back("/copy" + std::to_string(i));
  group.total_wasted_size = size * (files - 1);
  group.sizeStr = "x";
  return group;
}

const std::vector<std::string> kAll = {"all"};

// The type filter as the program applies it: to the group as the store holds it.
bool group_matches_file_types(const DuplicateGroup& record, FileTypeFilter filter) {
  const ScanResults results = testing::results_from_records({record});
  return engine::group_matches_file_types(results, results.groups.front(), filter);
}

TEST(ScanQueries, BeforeAnyScanEverythingIsEmpty) {
  ScannerState state;
  EXPECT_EQ(get_scan_summary(state, kAll), (ScanSummary{0, "0 KB", 0}));
  EXPECT_TRUE(get_scan_page(state, 1, 50, kAll).empty());
  EXPECT_TRUE(get_all_duplicates(state, kAll).empty());
}

TEST(ScanQueries, EmptyResultsReadZeroWithADecimal) {
  ScannerState state;
  state.results.emplace();
  EXPECT_EQ(get_scan_summary(state, kAll), (ScanSummary{0, "0.0 KB", 0}));
}

TEST(ScanQueries, GroupFilterLooksOnlyAtTheFirstFile) {
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{}, true},         {{"Images", "all"}, true}, {{"All"}, false},
      {{"Images"}, true}, {{"images"}, false},       {{"Videos"}, false},
  };
  const auto photo = make_group("/p/photo.JPG", 10);
  for (const auto& [filter, passes] : cases) {
    EXPECT_EQ(group_matches_file_types(photo, filter), passes) << ::testing::PrintToString(filter);
  }
  auto mixed = make_group("/p/.gitignore", 10);
  mixed.files[1] = "/p/image.png";
  EXPECT_TRUE(group_matches_file_types(mixed, std::vector<std::string>{"Other"}));
  EXPECT_FALSE(group_matches_file_types(mixed, std::vector<std::string>{"Developer"}));
  EXPECT_FALSE(group_matches_file_types(mixed, std::vector<std::string>{"Images"}));
  DuplicateGroup no_files;
  EXPECT_FALSE(group_matches_file_types(no_files, std::vector<std::string>{"Other"}));
}

TEST(ScanQueries, SummaryAndSelectionCountOnlyPassingGroups) {
  ScannerState state;
  state.results = testing::results_from_records(
      {make_group("/a.jpg", 1024, 3), make_group("/b.txt", 2048), make_group("/c.png", 512)});
  const std::vector<std::string> images = {"Images"};
  EXPECT_EQ(get_scan_summary(state, images), (ScanSummary{2560, "2.5 KB", 2}));
  EXPECT_EQ(get_scan_summary(state, {}), (ScanSummary{4608, "4.5 KB", 3}));
  EXPECT_EQ(get_all_duplicates(state, images),
            (std::vector<std::string>{"/copy1", "/copy2", "/copy1"}));
  EXPECT_EQ(count_duplicates(state, images), 3u);
  EXPECT_EQ(count_duplicates(state, kAll), 4u);
}

TEST(ScanQueries, DuplicatesExceptKeepsTheOrderOfEveryDuplicateLessTheGivenPaths) {
  ScannerState state;
  EXPECT_EQ(count_duplicates(state, kAll), 0u);
  EXPECT_TRUE(duplicates_except(state, kAll, {}).empty());
  state.results =
      testing::results_from_records({{"h1", 1, 2, "x", {"/a.jpg", "/a2.jpg", "/a3.jpg"}, {}},
                                     {"h2", 1, 1, "x", {"/b.txt", "/b2.txt"}, {}},
                                     {"h3", 1, 1, "x", {"/c.png", "/c2.png"}, {}}});
  const std::vector<std::string> images = {"Images"};
  // Sorted, as the caller passes them; a first file or an unknown path takes nothing away.
  const std::vector<std::string> except = {"/a.jpg", "/a3.jpg", "/nowhere"};
  EXPECT_EQ(duplicates_except(state, images, except),
            (std::vector<std::string>{"/a2.jpg", "/c2.png"}));
  EXPECT_EQ(duplicates_except(state, kAll, {}), get_all_duplicates(state, kAll));
}

TEST(ScanQueries, PagesCountFromOneWithoutOverflow) {
  ScannerState state;
  std::vector<DuplicateGroup> stored;
  for (int i = 0; i < 120; ++i) stored.push_back(make_group("/g" + std::to_string(i), 1));
  state.results = testing::results_from_records(std::move(stored));
  const auto first_of = [&](std::uint64_t page, std::uint64_t size) {
    const auto groups = get_scan_page(state, page, size, kAll);
    return std::make_pair(groups.size(),
                          groups.empty() ? std::string() : groups.front().files.front());
  };
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(first_of(1, 50), std::make_pair(std::size_t{50}, std::string("/g0")));
  EXPECT_EQ(first_of(0, 50), std::make_pair(std::size_t{50}, std::string("/g0")));
  EXPECT_EQ(first_of(2, 50), std::make_pair(std::size_t{50}, std::string("/g50")));
  EXPECT_EQ(first_of(3, 50), std::make_pair(std::size_t{20}, std::string("/g100")));
  EXPECT_EQ(first_of(4, 50).first, 0u);
  EXPECT_EQ(first_of(1, 0).first, 0u);
  EXPECT_EQ(first_of(std::uint64_t{1} << 63, 4).first, 0u);
  EXPECT_EQ(first_of(kMax, kMax).first, 0u);
  EXPECT_EQ(first_of(1, kMax).first, 120u);
  EXPECT_EQ(first_of(2, kMax).first, 0u);
}

TEST(ScanQueries, CancelSetsTheFlagAndLeavesTheStore) {
  CancelFlag flag;
  cancel_scan(flag);
  EXPECT_TRUE(flag.value.load());
}

}  // namespace
}  // namespace pairloom::engine

namespace pairloom::engine {
namespace {

TEST(ScanQueries, APageByFolderJoinsBackIntoThePathsOfThePage) {
  ScannerState state;
  EXPECT_TRUE(get_scan_page_by_folder(state, 1, 50, kAll).groups.empty());
  std::vector<DuplicateGroup> stored;
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i);
    stored.push_back(
        {"h" + n, 1, 2, "x", {"/a/" + n + ".jpg", "/b/c/" + n + ".jpg", "/" + n + ".jpg"}, {}});
  }
  state.results = testing::results_from_records(std::move(stored));
  for (const std::uint64_t page : {1u, 2u}) {
    const auto plain = get_scan_page(state, page, 50, kAll);
    const auto foldered = get_scan_page_by_folder(state, page, 50, kAll);
    ASSERT_EQ(foldered.groups.size(), plain.size());
    for (std::size_t g = 0; g < plain.size(); ++g) {
      const auto& group = foldered.groups[g];
      EXPECT_EQ(group.hash_or_name, plain[g].hash_or_name);
      std::vector<std::string> joined;
      for (std::size_t f = 0; f < group.names.size(); ++f) {
        joined.push_back(foldered.folders.at(group.folders[f]) + std::string(group.names[f]));
      }
      EXPECT_EQ(joined, plain[g].files);
    }
    // Each folder once, however many files it holds.
    EXPECT_EQ(foldered.folders, (std::vector<std::string>{"/a/", "/b/c/", "/"}));
  }
  EXPECT_TRUE(get_scan_page_by_folder(state, 3, 50, kAll).groups.empty());
}

// A page holding only its groups' first rows, and the rest fetched by the group's name, which
// stops answering once the results it was made from have changed.
TEST(ScanQueries, APageHeadCarriesFirstRowsAndTheRestComeByGroupName) {
  ScannerState state;
  EXPECT_EQ(get_group_rows(state, {"h", 1, 2, 0}, 0, 10), std::nullopt);
  state.results =
      testing::results_from_records({{"h", 1, 4, "x", {"/a/0", "/b/1", "/a/2", "/c/3", "/a/4"}, {}},
                                     {"h", 2, 2, "x", {"/z/0", "/z/1", "/z/2"}, {}}});
  state.generation = 7;
  const auto head = get_scan_page_by_folder(state, 1, 50, kAll, 2);
  EXPECT_EQ(head.generation, 7u);
  ASSERT_EQ(head.groups.size(), 2u);
  EXPECT_EQ(head.groups[0].file_count, 5u);
  EXPECT_EQ(head.groups[0].names, (std::vector<std::string_view>{"0", "1"}));
  EXPECT_EQ(head.folders, (std::vector<std::string>{"/a/", "/b/", "/z/"}));

  const auto joined = [](const std::optional<FolderedPage>& rows) {
    std::vector<std::string> paths;
    const auto& group = rows.value().groups.at(0);
    for (std::size_t f = 0; f < group.names.size(); ++f) {
      paths.push_back(rows->folders.at(group.folders[f]) + std::string(group.names[f]));
    }
    return paths;
  };
  const std::pair<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::string>> ranges[] = {
      {{2, 2}, {"/a/2", "/c/3"}}, {{3, 100}, {"/c/3", "/a/4"}}, {{5, 1}, {}}, {{9, 1}, {}}};
  for (const auto& [range, paths] : ranges) {
    EXPECT_EQ(joined(get_group_rows(state, {"h", 1, 5, 7}, range.first, range.second)), paths);
  }
  // The same key with another size is another group.
  EXPECT_EQ(joined(get_group_rows(state, {"h", 2, 3, 7}, 1, 9)),
            (std::vector<std::string>{"/z/1", "/z/2"}));
  // Another count (files taken out since) or another scan: not the group the page showed.
  EXPECT_EQ(get_group_rows(state, {"h", 1, 4, 7}, 0, 9), std::nullopt);
  EXPECT_EQ(get_group_rows(state, {"h", 1, 5, 8}, 0, 9), std::nullopt);
  EXPECT_EQ(get_group_rows(state, {"g", 1, 5, 7}, 0, 9), std::nullopt);
}

}  // namespace
}  // namespace pairloom::engine
