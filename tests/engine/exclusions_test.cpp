#include "engine/exclusions.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/temp_tree.hpp"
#include "../support/unprivileged.hpp"

namespace pairloom::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempTree;

struct ExclusionCase {
  const char* name;
  std::string path;
  std::vector<std::string> exclusions;
  bool excluded;
};

void PrintTo(const ExclusionCase& c, std::ostream* out) {
  *out << c.path;
}

class IsExcludedTest : public ::testing::TestWithParam<ExclusionCase> {};

TEST_P(IsExcludedTest, CoversTheFolderAndWhatLiesBelowIt) {
  const ExclusionCase& c = GetParam();
  EXPECT_EQ(is_excluded(c.path, c.exclusions), c.excluded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsExcludedTest,
    ::testing::Values(
        ExclusionCase{"TheFolderItself", "/a/proj", {"/a/proj"}, true},
        ExclusionCase{"AFileBelowIt", "/a/proj/x", {"/a/proj"}, true},
        ExclusionCase{"DeepBelowIt", "/a/proj/x/y/z.txt", {"/a/proj"}, true},
        ExclusionCase{"NotASiblingWithALongerName", "/a/proj-old", {"/a/proj"}, false},
        ExclusionCase{"NorWhatLiesBelowTheSibling", "/a/proj-old/x", {"/a/proj"}, false},
        ExclusionCase{"NorASiblingWithoutPunctuation", "/a/projx", {"/a/proj"}, false},
        ExclusionCase{"NorTheParent", "/a", {"/a/proj"}, false},
        ExclusionCase{"TrailingSeparatorSparesTheFolderItself", "/a/proj", {"/a/proj/"}, false},
        ExclusionCase{"TrailingSeparatorExcludesItsContents", "/a/proj/x", {"/a/proj/"}, true},
        ExclusionCase{"TrailingSeparatorSparesTheSibling", "/a/proj-old/x", {"/a/proj/"}, false},
        ExclusionCase{"ASystemDefaultExcludesBelowIt", "/usr/lib/libc.so", {"/usr/"}, true},
        ExclusionCase{"ASystemDefaultSparesASibling", "/usrdata/x", {"/usr/"}, false},
        ExclusionCase{"ThePathWithATrailingSeparator", "/a/proj/", {"/a/proj"}, true},
        ExclusionCase{"CaseDoesNotMatter", "/A/Proj/X.TXT", {"/a/PROJ"}, true},
        ExclusionCase{"CaseDoesNotMatterForTheSibling", "/A/Proj-Old", {"/a/PROJ"}, false},
        ExclusionCase{"TheRootExcludesEverything", "/home/user/x", {"/"}, true},
        ExclusionCase{"TheRootExcludesItself", "/", {"/"}, true},
        ExclusionCase{"ARelativeEntryNeverMatchesAnAbsolutePath",
                      "/System Volume Information",
                      {"System Volume Information"},
                      false},
        ExclusionCase{"ARelativeEntryMatchesItsOwnText",
                      "System Volume Information/x",
                      {"System Volume Information"},
                      true},
        ExclusionCase{"EmptyEntryMatchesEverything", "/any/path", {""}, true},
        ExclusionCase{"EmptyListExcludesNothing", "/any/path", {}, false},
        ExclusionCase{"LettersBeyondAToZAreFolded", "/home/jörg/file", {"/HOME/JÖRG"}, true},
        ExclusionCase{"KelvinSignFoldsToK", "/data/k", {"/DATA/\u212A"}, true},
        ExclusionCase{"NoNormalisationOfDotParts", "/a/./b", {"/a/b"}, false},
        ExclusionCase{"AnyEntryOfTheListMatches", "/tmp/cache/x", {"/var", "/TMP/cache"}, true},
        ExclusionCase{"InvalidBytesCompareAsReplacementCharacter",
                      "/data/\xff/file",
                      {"/data/\uFFFD"},
                      true}),
    [](const auto& test) { return std::string(test.param.name); });

std::vector<std::string> filtered_walk(const std::string& root,
                                       const std::vector<std::string>& exclusions) {
  FilteredWalk walk = walk_without_excluded(platform::DirectoryWalker(root), exclusions);
  std::vector<std::string> lines;
  while (auto item = walk.next()) {
    if (const auto* entry = std::get_if<platform::WalkEntry>(&*item)) {
      lines.push_back(entry->path.size() > root.size() ? entry->path.substr(root.size() + 1)
                                                       : std::string("<root>"));
    } else {
      lines.push_back("error " + std::get<platform::WalkError>(*item).path.substr(root.size()));
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(WalkWithoutExcludedTest, DropsExcludedEntriesAndEverythingBelowThem) {
  TempTree tree;
  tree.write("Keep/a", "1");
  tree.write("Skip/b", "2");
  tree.write("Skip-old/c", "3");
  tree.write("SkipToo.txt", "4");

  EXPECT_THAT(filtered_walk(tree.root(), {tree.path("skip")}),
              ElementsAre("<root>", "Keep", "Keep/a", "Skip-old", "Skip-old/c", "SkipToo.txt"));
}

TEST(WalkWithoutExcludedTest, AnEntryWithATrailingSeparatorKeepsTheFolderButNotItsContents) {
  TempTree tree;
  tree.write("Cache/entry", "1");
  tree.write("Cache/nested/entry", "2");

  EXPECT_THAT(filtered_walk(tree.root(), {tree.path("cache/")}), ElementsAre("<root>", "Cache"));
}

TEST(WalkWithoutExcludedTest, AnExcludedRootYieldsNothing) {
  TempTree tree;
  tree.write("a/b", "1");
  EXPECT_THAT(filtered_walk(tree.root(), {tree.root()}), IsEmpty());
  EXPECT_THAT(filtered_walk(tree.root(), {""}), IsEmpty());
}

TEST(WalkWithoutExcludedTest, LinksAreYieldedUnlessExcludedAndNeverEntered) {
  TempTree tree;
  tree.write("elsewhere/inside", "1");
  tree.link(tree.path("elsewhere"), "walked/to-folder");
  tree.link(tree.path("elsewhere/inside"), "walked/to-file");

  const std::string root = tree.path("walked");
  EXPECT_THAT(filtered_walk(root, {}), ElementsAre("<root>", "to-file", "to-folder"));
  EXPECT_THAT(filtered_walk(root, {root + "/TO-FOLDER"}), ElementsAre("<root>", "to-file"));
}

TEST(WalkWithoutExcludedTest, PrunedFoldersAreNeverListed) {
  const auto base = testing::temp_folder_others_can_reach();
  if (!base) GTEST_SKIP() << testing::kNoReachableTempText;
  TempTree tree(*base);
  tree.write("locked/inside", "1");
  tree.write("open/inside", "2");
  ::chmod(tree.path("locked").c_str(), 0);

  const auto walked = testing::run_unprivileged([&] {
    std::string text;
    for (const std::string& line : filtered_walk(tree.root(), {tree.path("LOCKED")})) {
      text += line + "\n";
    }
    return text;
  });
  ASSERT_TRUE(walked.has_value());
  // Never listed, so its listing cannot fail: no error item.
  EXPECT_EQ(*walked, "<root>\nopen\nopen/inside\n");
}

}  // namespace
}  // namespace pairloom::engine
