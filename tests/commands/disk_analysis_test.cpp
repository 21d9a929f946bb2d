/*
 * Exercises analyze_disk and the extension helpers on scratch trees. Each subfolder of the root
 * becomes a row whose bytes come from its own files and from those one level deeper; files in the
 * root itself or further down are ignored. Only the four largest folders are kept, and their
 * percentages are taken against all counted bytes. Extensions are grouped under category labels. A
 * root that cannot be listed gives the empty analysis.
 */
#include "commands/disk_analysis.hpp"

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "../support/record_printers.hpp"

namespace pairloom {
namespace {

using testing::ScratchFolder;
namespace fs = std::filesystem;

std::string bytes(std::size_t count) {
  return std::string(count, 'x');
}

std::vector<std::string> folder_paths(const DiskAnalysis& analysis) {
  std::vector<std::string> paths;
  for (const auto& folder : analysis.folders) paths.push_back(folder.path);
  return paths;
}

TEST(DiskAnalysis, CountsTwoLevelsBelowEachSubfolderAndNothingInTheRootItself) {
  ScratchFolder scratch;
  const fs::path root = scratch.folder("root");
  scratch.file("root/top.txt", bytes(1000));
  scratch.file("root/A/f1.txt", bytes(10));
  scratch.file("root/A/B/f2.txt", bytes(20));
  // This file sits three levels below A and is not counted, so there is no video row and A holds
  // 10 + 20 = 30 bytes.
  scratch.file("root/A/B/C/f3.mp4", bytes(400));

  const auto analysis = analyze_disk(root.string(), {});
  ASSERT_EQ(analysis.folders.size(), 1u);
  EXPECT_EQ(analysis.folders[0], (FolderUsage{(root / "A").string(), "0.0 KB", 100, 30}));
  EXPECT_EQ(analysis.totalScannedBytes, 30u);
  ASSERT_EQ(analysis.extensions.size(), 1u);
  EXPECT_EQ(analysis.extensions[0], (ExtensionUsage{"Documents (.txt)", "0.0 KB", 30}));
}

TEST(DiskAnalysis, KeepsTheFourLargestFoldersWithPercentagesOfEverythingCounted) {
  ScratchFolder scratch;
  const fs::path root = scratch.folder("root");
  // Listing order is the file system's; sizes decide, so the order of creation does not.
  for (const auto& [name, size] :
       {std::pair{"e", 10}, {"a", 50}, {"c", 30}, {"b", 40}, {"d", 20}}) {
    scratch.file(fs::path("root") / name / "data.bin", bytes(static_cast<std::size_t>(size)));
  }
  const auto analysis = analyze_disk(root.string(), {});
  EXPECT_EQ(folder_paths(analysis),
            (std::vector<std::string>{(root / "a").string(), (root / "b").string(),
                                      (root / "c").string(), (root / "d").string()}));
  std::vector<std::uint64_t> percentages;
  for (const auto& folder : analysis.folders) percentages.push_back(folder.percentage);
  // Percentages are truncated against the 150 bytes of all five folders, e included: 50/150 gives
  // 33, 40/150 gives 26, 30/150 gives 20 and 20/150 gives 13.
  EXPECT_EQ(percentages, (std::vector<std::uint64_t>{33, 26, 20, 13}));
  EXPECT_EQ(analysis.totalScannedBytes, 150u);
}

TEST(DiskAnalysis, SkipsExcludedFoldersLinksAndFoldersOfEmptyFiles) {
  ScratchFolder scratch;
  const fs::path root = scratch.folder("root");
  scratch.file("root/Keep/a.png", bytes(5));
  scratch.file("root/Keep/Cache/skip.png", bytes(500));
  scratch.file("root/Skipped/b.png", bytes(700));
  scratch.file("root/Empty/nothing.iso", "");
  fs::create_directory_symlink(root / "Skipped", root / "Link");
  fs::create_directory_symlink(root / "Skipped", root / "Keep" / "DeepLink");

  // Exclusions match regardless of case: SKIPPED drops Skipped, and keep/cache drops Keep/Cache.
  const std::vector<std::string> exclusions{(root / "SKIPPED").string(),
                                            (root / "keep" / "cache").string()};
  const auto analysis = analyze_disk(root.string(), exclusions);
  // Neither link is followed, and Empty holds only a zero-byte file, so Keep with its 5 bytes is
  // the only row.
  EXPECT_EQ(folder_paths(analysis), (std::vector<std::string>{(root / "Keep").string()}));
  EXPECT_EQ(analysis.totalScannedBytes, 5u);
  ASSERT_EQ(analysis.extensions.size(), 2u);
  EXPECT_EQ(analysis.extensions[0], (ExtensionUsage{"Images (.png)", "0.0 KB", 5}));
  // An extension seen only in empty files still gets a row, with zero bytes, placed after the
  // larger one.
  EXPECT_EQ(analysis.extensions[1], (ExtensionUsage{"Files (.iso)", "0.0 KB", 0}));

  // Excluding the root itself leaves nothing to count.
  EXPECT_EQ(analyze_disk(root.string(), std::vector<std::string>{root.string()}), DiskAnalysis{});
}

TEST(DiskAnalysis, GivesTheEmptyAnalysisForRootsThatCannotBeListed) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("file.txt", "x");
  for (const std::string& root :
       {std::string(), (scratch.path() / "missing").string(), file.string()}) {
    EXPECT_EQ(analyze_disk(root, {}), DiskAnalysis{}) << root;
  }
}

TEST(DiskAnalysis, ReturnsFiveExtensionRowsWhenMoreTieAtTheCut) {
  ScratchFolder scratch;
  const fs::path root = scratch.folder("root");
  for (const char* name : {"a.aa", "b.bb", "c.cc", "d.dd", "e.ee", "f.ff", "g.gg"}) {
    scratch.file(fs::path("root/sub") / name, "1234");
  }
  // Seven extensions of four bytes each all tie, yet the result still stops at five rows.
  EXPECT_EQ(analyze_disk(root.string(), {}).extensions.size(), 5u);
}

TEST(DiskAnalysis, KeysAndLabelsExtensions) {
  const std::pair<const char*, const char*> cases[] = {
      {"/r/Photo.JPG", "Images (.jpg)"},
      {"/r/a.tar.gz", "Archives (.gz)"},
      {"/r/.profile", "Others"},
      {"/r/notes.", "Files (.)"},
      {"/r/x.others", "Others"},
      {"/r/README", "Others"},
      {"/r/clip.MKV", "Videos (.mkv)"},
      {"/r/report.docx", "Documents (.docx)"},
      {"/r/disk.dmg", "Archives (.dmg)"},
      {"/r/pic.tif", "Files (.tif)"},
      {"/r/pic.jpe", "Files (.jpe)"},
      {"/r/a.abcde", "Files (.abcde)"},
      {"/r/a.ABCDEFG", "Files (.abcdefg)"},
      {"/r/\xC3\x89T\xC3\x89.\xC3\x89T\xC3\x89", "Files (.\xC3\xA9t\xC3\xA9)"},
  };
  // The key is the lower-cased text after the last dot. A name whose only dot comes first, a name
  // with no dot, or the key "others" gives Others. Known extensions get their category, and any
  // other one, even jpe or tif, falls to Files.
  for (const auto& [path, label] : cases)
    EXPECT_EQ(extension_label(extension_key(path)), label) << path;
  // An extension that is not valid UTF-8 is keyed as a replacement character, not as its raw byte.
  EXPECT_EQ(extension_key("/r/bad.\xFF"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace pairloom
