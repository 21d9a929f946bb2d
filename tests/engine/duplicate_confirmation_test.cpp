/*
 * Tests confirming duplicates among files of equal size. keep_multi_file_sizes turns a
 * ScannedFiles table into size buckets. hash_buckets_in_parallel and start_hashing_job read the
 * buckets' files and send batches over a batch channel, then end the stream. records_of resolves
 * each batch's groups into DuplicateGroup records. In fast mode a group's key is the size plus the
 * digest of its first 65,536 bytes; in deep mode it is the size plus the group's first path. A
 * shared CancelFlag, passed through ScanStopToken, stops the job.
 */
#include "engine/duplicate_confirmation.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/results_builder.hpp"
#include "../support/temp_tree.hpp"
#include "engine/blake3_hasher.hpp"

namespace pairloom::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using testing::pattern_bytes;
using testing::TempTree;
using ::testing::UnorderedElementsAre;

// One mebibyte; 3 * kMiB is the 3145728 that appears in the deep-mode group key below.
constexpr std::uint64_t kMiB = 1048576;

// A batch as the page's records, its paths made from the files it names.
using Records = std::vector<DuplicateGroup>;

// Lists /proc/self/fd on Linux. The iterator's own descriptor is counted on every call, so counts
// taken before and after a job can still be compared.
std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// testing::record_of resolves a StoredGroup's files through the ScanResults table, so `files` must
// be the table of the bucket the batch came from.
Records records_of(const Batch& batch, std::shared_ptr<const ScannedFiles> files) {
  ScanResults results;
  results.files = std::move(files);
  Records records;
  for (const StoredGroup& group : batch) records.push_back(testing::record_of(results, group));
  return records;
}

// The batches of confirming one bucket, as the scan's job confirms it.
std::vector<Records> confirm(
    SizeBucket bucket, std::string_view mode,
    const std::shared_ptr<CancelFlag>& cancel = std::make_shared<CancelFlag>()) {
  // Copied out before the bucket is moved into the vector, because records_of still needs the
  // table afterwards.
  const auto files = bucket.files;
  auto [sender, receiver] = make_batch_channel<Batch>();
  std::vector<SizeBucket> one;
  one.push_back(std::move(bucket));
  // The sender is moved in, so the receive loop below ends only once hash_buckets_in_parallel has
  // dropped it.
  hash_buckets_in_parallel(std::move(sender), std::move(one), scan_mode_of(mode),
                           ScanStopToken(cancel));
  // One Records per received batch; the tests expect at most one batch per bucket.
  std::vector<Records> batches;
  while (auto batch = receiver.receive()) batches.push_back(records_of(*batch, files));
  return batches;
}

// A bucket of files known by their paths alone.
struct PathBucket {
  // The size the walk is taken to have seen for every path. The real files may be longer or
  // shorter, which several tests rely on.
  std::uint64_t size;
  std::vector<std::string> paths;
};

std::vector<Records> confirm(
    const PathBucket& bucket, std::string_view mode,
    const std::shared_ptr<CancelFlag>& cancel = std::make_shared<CancelFlag>()) {
  // Builds a real SizeBucket through testing::bucket_of and confirms it as above.
  return confirm(testing::bucket_of(bucket.size, bucket.paths), mode, cancel);
}

// Files by path, with the identity the walk would give them; inode 0 for none.
std::shared_ptr<const ScannedFiles> listed(
    std::initializer_list<std::tuple<std::string, std::uint64_t, std::uint64_t, std::uint64_t>>
        files) {
  auto table = std::make_shared<ScannedFiles>();
  for (const auto& [path, size, device, inode] : files) {
    // An identity is {device, inode, size}, so the same inode on another device counts as another
    // file, as a test below shows.
    const auto identity = platform::FileIdentity{device, inode, size};
    // With nullopt, keep_multi_file_sizes has no identity to merge names of one file, so such
    // entries differ only by their path text.
    table->add_path(path, size, inode == 0 ? std::nullopt : std::optional(identity));
  }
  return table;
}

// Spelled out rather than with operator+, which GCC 12 misjudges at -O3 (-Wrestrict).
std::string numbered(std::string_view prefix, unsigned number) {
  std::string name(prefix);
  name += std::to_string(number);
  return name;
}

// Used to build the fast-mode key, which is the size, "_", then this hex digest of the first
// 65,536 bytes.
std::string hex_digest(std::string_view bytes) {
  Blake3Hasher hasher;
  hasher.update(std::as_bytes(std::span(bytes.data(), bytes.size())));
  return to_hex(hasher.finalize());
}

// Flattens batches into their groups' file lists, dropping batch boundaries and keys.
std::vector<std::vector<std::string>> files_of(const std::vector<Records>& batches) {
  std::vector<std::vector<std::string>> files;
  for (const Records& batch : batches) {
    for (const DuplicateGroup& group : batch) files.push_back(group.files);
  }
  return files;
}

// Two files of 100,000 bytes equal in their first 65,536 bytes and different after.
struct SamePrefixPair {
  TempTree tree;
  std::string prefix = pattern_bytes(65536, 1);
  // a and b share the first 65,536 bytes and differ in the remaining 34,464 (100,000 − 65,536).
  // Fast mode groups them; deep mode parts them.
  std::string a = tree.write("a", prefix + pattern_bytes(100000 - 65536, 2));
  std::string b = tree.write("b", prefix + pattern_bytes(100000 - 65536, 3));
  // The bucket size, 100,000, matches the files' real size.
  SizeBucket bucket() const { return testing::bucket_of(100000, {a, b}); }
};

TEST(ConfirmDuplicatesTest, FastModeComparesTheFirstReadOnly) {
  SamePrefixPair pair;
  const auto batches = confirm(pair.bucket(), "fast");
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].size(), 1u);
  const DuplicateGroup& group = batches[0][0];
  EXPECT_EQ(group.hash_or_name, "100000_" + hex_digest(pair.prefix));
  EXPECT_EQ(group.file_size, 100000u);
  // The file size times one less than the number of files: 100,000 × (2 − 1).
  EXPECT_EQ(group.total_wasted_size, 100000u);
  // 100,000 / 1,024 = 97.66, so KB here means 1,024 bytes, shown to one decimal.
  EXPECT_EQ(group.sizeStr, "97.7 KB");
  // Files appear in the bucket's order.
  EXPECT_THAT(group.files, ElementsAre(pair.a, pair.b));
}

TEST(ConfirmDuplicatesTest, EveryModeTextButFastScansDeep) {
  // Only the exact text "fast" selects fast mode. Other capitals, a trailing space, empty text or
  // an unknown word all scan deep, where this pair yields no group.
  for (const char* mode : {"deep", "Fast", "FAST", "fast ", "", "quick"}) {
    SamePrefixPair pair;
    EXPECT_THAT(confirm(pair.bucket(), mode), IsEmpty()) << mode;
  }
}

TEST(ConfirmDuplicatesTest, FilesThatCannotBeOpenedOrReadTakeNoPartInEitherMode) {
  TempTree tree;
  const std::string content = pattern_bytes(5000, 7);
  const std::string a = tree.write("a", content);
  const std::string b = tree.write("b", content);
  const std::string missing1 = tree.path("missing1");
  const std::string missing2 = tree.path("missing2");
  // Opening a folder works; reading it fails.
  const std::string folder1 = tree.make_folder("folder1");
  const std::string folder2 = tree.make_folder("folder2");

  for (const char* mode : {"fast", "deep"}) {
    // Never a group of files whose content was never compared.
    EXPECT_THAT(confirm({5000, {missing1, missing2}}, mode), IsEmpty()) << mode;
    // A folder opens but fails on read, so it is dropped like a missing file.
    EXPECT_THAT(confirm({5000, {folder1, folder2}}, mode), IsEmpty()) << mode;
    // Mixed in with readable files, the missing and unreadable paths are left out, and a and b
    // still form one group in bucket order.
    EXPECT_THAT(files_of(confirm({5000, {missing1, a, folder1, b, missing2, folder2}}, mode)),
                ElementsAre(ElementsAre(a, b)))
        << mode;
  }
}

TEST(ConfirmDuplicatesTest, DeepModeGroupsIdenticalFilesAfterComparingEveryRange) {
  TempTree tree;
  const std::string content = pattern_bytes(3 * kMiB, 4);
  // The names sort as a-second, m-third, z-first, which differs from bucket order; the key and the
  // list below follow bucket order, so "z-first" leads.
  const std::string first = tree.write("z-first", content);
  const std::string second = tree.write("a-second", content);
  const std::string third = tree.write("m-third", content);
  std::string late_difference = content;
  // Flips only the very last of the 3,145,728 bytes, so only a read to the end finds the
  // difference.
  late_difference[3 * kMiB - 1] ^= 1;
  const std::string fourth = tree.write("differs-at-end", late_difference);

  const auto batches = confirm({3 * kMiB, {first, second, fourth, third}}, "deep");
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].size(), 1u);
  const DuplicateGroup& group = batches[0][0];
  // The deep key is the size, "_", then the group's first path in bucket order.
  EXPECT_EQ(group.hash_or_name, "3145728_" + first);
  EXPECT_EQ(group.total_wasted_size, 6291456u);
  // 6,291,456 wasted bytes (3,145,728 × 2) / 1,048,576 = 6.0 MB.
  EXPECT_EQ(group.sizeStr, "6.0 MB");
  EXPECT_THAT(group.files, ElementsAre(first, second, third));
}

TEST(ConfirmDuplicatesTest, DeepModeReadsTheLastPartialRange) {
  struct Case {
    std::uint64_t size;
    bool grouped_when_last_byte_differs;
  };
  // Cases: exactly one MiB, one MiB plus one byte (a last range of a single byte), and a 10-byte
  // file. In each, only the last byte of "other" differs, and it must still be parted from a and
  // b.
  for (const Case c : {Case{kMiB, false}, Case{kMiB + 1, false}, Case{10, false}}) {
    TempTree tree;
    const std::string content = pattern_bytes(c.size, 5);
    std::string changed = content;
    changed.back() ^= 1;
    const std::string a = tree.write("a", content);
    const std::string b = tree.write("b", content);
    const std::string other = tree.write("other", changed);
    EXPECT_THAT(files_of(confirm({c.size, {a, other, b}}, "deep")), ElementsAre(ElementsAre(a, b)))
        << c.size;
  }
}

TEST(ConfirmDuplicatesTest, DeepModeNarrowsCandidateSetsPassByPass) {
  TempTree tree;
  const std::string range_ab = pattern_bytes(kMiB, 10);
  const std::string range_cd = pattern_bytes(kMiB, 11);
  // A and B share their first MiB and differ in their second. C and D are equal in both, so the
  // first pass splits {A, B} from {C, D} and the second pass parts A from B.
  const std::string a = tree.write("A", range_ab + pattern_bytes(kMiB, 12));
  const std::string b = tree.write("B", range_ab + pattern_bytes(kMiB, 13));
  const std::string c = tree.write("C", range_cd + pattern_bytes(kMiB, 14));
  const std::string d = tree.write("D", range_cd + pattern_bytes(kMiB, 14));

  const auto batches = confirm({2 * kMiB, {a, b, c, d}}, "deep");
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].size(), 1u);
  // The key takes C, the first surviving file in bucket order.
  EXPECT_EQ(batches[0][0].hash_or_name, "2097152_" + c);
  EXPECT_THAT(batches[0][0].files, ElementsAre(c, d));
}

TEST(ConfirmDuplicatesTest, DeepModeDropsAFileWhoseSizeChangedSinceTheWalk) {
  TempTree tree;
  const std::string common = pattern_bytes(3000, 20);
  // Grown since the walk: the added bytes are compared with nothing, so a grown file never
  // joins a group, whether the first 3,000 bytes match or not.
  const std::string grown_a = tree.write("grown-a", common + "tail one");
  const std::string grown_b = tree.write("grown-b", common + "another tail");
  const std::string unchanged = tree.write("unchanged", common);
  // Both grown files carry extra tails and the unchanged file is left with no partner, so nothing
  // is sent.
  EXPECT_THAT(confirm({3000, {grown_a, grown_b, unchanged}}, "deep"), IsEmpty());
  const std::string big = pattern_bytes(2 * kMiB, 21);
  // One byte over 2 MiB: dropped, while big_a and big_b still group.
  const std::string big_grown = tree.write("big-grown", big + "x");
  const std::string big_a = tree.write("big-a", big);
  const std::string big_b = tree.write("big-b", big);
  EXPECT_THAT(files_of(confirm({2 * kMiB, {big_grown, big_a, big_b}}, "deep")),
              ElementsAre(ElementsAre(big_a, big_b)));

  // Shrunk since the walk: it reaches its end early and leaves its partner.
  const std::string whole = tree.write("whole", common);
  // Holds 2,000 of the 3,000 bytes the bucket claims.
  const std::string shrunk = tree.write("shrunk", common.substr(0, 2000));
  EXPECT_THAT(confirm({3000, {whole, shrunk}}, "deep"), IsEmpty());
  // Files shorter than a digest are compared by their bytes: still with their number.
  const std::string tiny = tree.write("tiny", std::string("ab\0", 3));
  // Written from a literal, this file is 2 bytes; the explicit length keeps the NUL in the other
  // two, so only the byte count sets it apart.
  const std::string tiny_shrunk = tree.write("tiny-shrunk", "ab");
  const std::string tiny_copy = tree.write("tiny-copy", std::string("ab\0", 3));
  EXPECT_THAT(files_of(confirm({3, {tiny, tiny_shrunk, tiny_copy}}, "deep")),
              ElementsAre(ElementsAre(tiny, tiny_copy)));
}

// A file that holds less than its size says (as /sys files that report 4096 bytes do) or
// that shrank to the same bytes as another: equal shortened contents are no duplicates of
// the size the walk saw, in pairs and in larger sets, in both modes.
TEST(ConfirmDuplicatesTest, FilesWhoseReadEndsBeforeTheirSizeTakeNoPartInEitherMode) {
  TempTree tree;
  std::vector<std::string> short_files;
  for (const char* name : {"online-1", "online-2", "online-3"}) {
    // Each holds 2 bytes while the buckets below claim 4,096.
    short_files.push_back(tree.write(name, "1\n"));
  }
  const std::string big_prefix = pattern_bytes(3000, 30);
  const std::string cut_a = tree.write("cut-a", big_prefix);
  const std::string cut_b = tree.write("cut-b", big_prefix);
  for (const char* mode : {"fast", "deep"}) {
    for (const std::size_t count : {2u, 3u}) {
      const std::vector<std::string> paths(short_files.begin(), short_files.begin() + count);
      // Checked for a pair and for a set of three, since larger sets may take another path through
      // the code.
      EXPECT_THAT(confirm({4096, paths}, mode), IsEmpty()) << mode << " " << count;
    }
    // 3,000 real bytes against a claimed 100,000, where fast mode's 65,536-byte read already runs
    // short, and against 3 MiB.
    EXPECT_THAT(confirm({100000, {cut_a, cut_b}}, mode), IsEmpty()) << mode;
    EXPECT_THAT(confirm({3 * kMiB, {cut_a, cut_b}}, mode), IsEmpty()) << mode;
  }
}

// Two files alone in a set are compared byte for byte over all their ranges, which
// several workers may share; a difference anywhere, or a file grown since the walk, parts
// them.
TEST(ConfirmDuplicatesTest, DeepModeComparesAPairOfLargeFilesInFull) {
  TempTree tree;
  // 17 × 1,048,576 + 3 = 17,825,795 bytes: many full ranges and a last range of 3 bytes.
  const std::uint64_t size = 17 * kMiB + 3;
  const std::string content = pattern_bytes(size, 50);
  const std::string original = tree.write("original", content);
  struct Case {
    const char* name;
    std::uint64_t changed_at;  // size: unchanged
    bool grouped;
  };
  for (const Case c : {Case{"copy", size, true}, Case{"first byte", 0, false},
                       Case{"middle", 9 * kMiB + 17, false}, Case{"last byte", size - 1, false}}) {
    std::string other = content;
    // A changed_at equal to the size leaves the content unchanged.
    if (c.changed_at < size) other[c.changed_at] ^= 1;
    const std::string path = tree.write(c.name, other);
    const auto groups = files_of(confirm({size, {original, path}}, "deep"));
    if (c.grouped) {
      EXPECT_THAT(groups, ElementsAre(ElementsAre(original, path))) << c.name;
    } else {
      EXPECT_THAT(groups, IsEmpty()) << c.name;
    }
  }
  const std::string grown = tree.write("grown", content + "x");
  EXPECT_THAT(confirm({size, {original, grown}}, "deep"), IsEmpty());
  // "copy" is the file the first case wrote, still in the tree.
  const auto batches = confirm({size, {original, tree.path("copy")}}, "deep");
  ASSERT_EQ(batches.size(), 1u);
  // The key uses original, the first path in the bucket.
  EXPECT_EQ(batches[0][0].hash_or_name, std::to_string(size) + "_" + original);
}

TEST(ConfirmDuplicatesTest, DeepModeDropsAFileThatCannotBeOpenedAndMayLeaveNoGroup) {
  TempTree tree;
  const std::string content = pattern_bytes(4000, 30);
  const std::string present = tree.write("present", content);
  // "gone" is never written, so present is left alone and no group forms.
  EXPECT_THAT(confirm({4000, {present, tree.path("gone")}}, "deep"), IsEmpty());
}

TEST(ConfirmDuplicatesTest, AllDifferentFilesSendNothingAndOneBucketSendsOneBatch) {
  TempTree tree;
  std::vector<std::string> paths;
  for (unsigned i = 0; i < 6; ++i) {
    // Even indexes take pattern 40 and odd ones 40 + i (41, 43, 45), giving three equal files and
    // three unique ones.
    paths.push_back(tree.write(numbered("f", i), pattern_bytes(700, i % 2 == 0 ? 40 : 40 + i)));
  }
  for (const char* mode : {"fast", "deep"}) {
    // Two different files send no batch at all, not an empty batch.
    EXPECT_THAT(confirm({700, {paths[1], paths[3]}}, mode), IsEmpty()) << mode;
    // f0, f2 and f4 are equal; the rest differ.
    const auto batches = confirm({700, paths}, mode);
    ASSERT_EQ(batches.size(), 1u) << mode;
    EXPECT_THAT(files_of(batches), ElementsAre(ElementsAre(paths[0], paths[2], paths[4])));
  }
}

TEST(ConfirmDuplicatesTest, ABucketTakenAfterCancelOpensNoFileAndSendsNothing) {
  TempTree tree;
  const std::string content = pattern_bytes(2000, 50);
  const std::string a = tree.write("a", content);
  const std::string b = tree.write("b", content);

  // Watches the tree's root for IN_OPEN events. It is non-blocking, so a read with nothing queued
  // fails instead of waiting.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, tree.root().c_str(), IN_OPEN), 0);
  auto cancel = std::make_shared<CancelFlag>();
  // Set before either confirm call, so every bucket is taken after cancellation.
  cancel->value.store(true);
  for (const char* mode : {"fast", "deep"}) {
    EXPECT_THAT(confirm({2000, {a, b}}, mode, cancel), IsEmpty()) << mode;
  }
  alignas(inotify_event) char events[4096];
  // A failed read means no open event was queued for the tree during either mode.
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "a file was opened";
  ::close(watch);
}

TEST(ConfirmDuplicatesTest, ABucketOfSizeZeroIsOneGroupWithoutReading) {
  // The paths don't exist, yet they form one group, which shows a zero-size bucket is grouped
  // without opening anything.
  const auto batches = confirm({0, {"/nonexistent/one", "/nonexistent/two"}}, "deep");
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0][0].hash_or_name, "0_/nonexistent/one");
  EXPECT_EQ(batches[0][0].total_wasted_size, 0u);
  // Zero bytes still shows with one decimal and the KB unit.
  EXPECT_EQ(batches[0][0].sizeStr, "0.0 KB");
}

TEST(KeepMultiFileSizesTest, KeepsOnlySizesSharedByTwoOrMorePathsInWalkOrder) {
  // Inode 0 gives no identity, so each path counts on its own; sizes 10 and 7 are shared, and
  // "lonely" at 20 is not.
  auto buckets = keep_multi_file_sizes(listed({{"c", 10, 0, 0},
                                               {"lonely", 20, 0, 0},
                                               {"a", 10, 0, 0},
                                               {"x", 7, 0, 0},
                                               {"b", 10, 0, 0},
                                               {"y", 7, 0, 0}}));
  // Sorted because bucket order is not what this test checks; within a bucket, paths keep walk
  // order, c, a, b.
  std::sort(buckets.begin(), buckets.end(),
            [](const SizeBucket& a, const SizeBucket& b) { return a.size < b.size; });
  ASSERT_EQ(buckets.size(), 2u);
  EXPECT_EQ(buckets[0].size, 7u);
  EXPECT_THAT(testing::paths_of(buckets[0]), ElementsAre("x", "y"));
  EXPECT_EQ(buckets[1].size, 10u);
  EXPECT_THAT(testing::paths_of(buckets[1]), ElementsAre("c", "a", "b"));
}

TEST(KeepMultiFileSizesTest, ListsAReplacedNameOnlyOnceSoAFileIsNeverItsOwnCopy) {
  // "/d/a\xff", "/d/a\xfe" and a real "/d/a\uFFFD" all reach the scan as one text.
  const std::string replaced = "/d/a\xEF\xBF\xBD";
  // The same text appears with different inodes. Listed once, the size-10 name has no partner, and
  // the size-20 name pairs only with "/d/b".
  auto buckets = keep_multi_file_sizes(listed({{replaced, 10, 1, 1},
                                               {replaced, 10, 1, 2},
                                               {replaced + "2", 20, 1, 3},
                                               {replaced + "2", 20, 1, 4},
                                               {"/d/b", 20, 1, 5},
                                               {replaced + "2", 20, 1, 6}}));
  ASSERT_EQ(buckets.size(), 1u);
  EXPECT_EQ(buckets[0].size, 20u);
  EXPECT_THAT(testing::paths_of(buckets[0]), ElementsAre(replaced + "2", "/d/b"));
}

TEST(KeepMultiFileSizesTest, ListsTheNamesOfOneFileOnceByTheFirstTheWalkFound) {
  // Three names of one file and one copy; a file with two names and nothing else; the same
  // number on another file system, which is another file.
  auto buckets = keep_multi_file_sizes(listed({{"/x/1", 10, 3, 77},
                                               {"/y/1", 20, 3, 88},
                                               {"/x/2", 10, 3, 77},
                                               {"/x/copy", 10, 3, 78},
                                               {"/y/2", 20, 3, 88},
                                               {"/x/3", 10, 3, 77},
                                               {"/mnt/1", 10, 4, 77}}));
  ASSERT_EQ(buckets.size(), 1u);
  EXPECT_THAT(testing::paths_of(buckets[0]), ElementsAre("/x/1", "/x/copy", "/mnt/1"));
  // The further names wait beside their first, to join its group unread.
  std::vector<std::pair<std::string, std::string>> further;
  // Each entry pairs a later name with its first name; the table's path() resolves both to text.
  for (const auto& [name, first] : buckets[0].further_names) {
    further.emplace_back(buckets[0].files->path(name), buckets[0].files->path(first));
  }
  EXPECT_THAT(further, ElementsAre(Pair("/x/2", "/x/1"), Pair("/x/3", "/x/1")));

  // A bucket too large to compare every pair takes the same rule.
  auto many = std::make_shared<ScannedFiles>();
  for (unsigned i = 0; i < 100; ++i) {
    // 100 names over 40 inodes (1000 + i % 40), all 5 bytes, so names 40 to 99 become further
    // names of /m/0 to /m/39.
    many->add_path(numbered("/m/", i), 5, platform::FileIdentity{1, 1000 + i % 40, 5});
  }
  buckets = keep_multi_file_sizes(std::move(many));
  ASSERT_EQ(buckets.size(), 1u);
  const auto paths = testing::paths_of(buckets[0]);
  ASSERT_EQ(paths.size(), 40u);
  EXPECT_EQ(paths.front(), "/m/0");
  EXPECT_EQ(paths.back(), "/m/39");
}

TEST(HashBucketsInParallelTest, SendsOneBatchPerConfirmedBucketThenEndsTheStream) {
  TempTree tree;
  std::vector<SizeBucket> buckets;
  // 40 buckets of sizes 100 to 139. Even i writes both files with seed i; odd i gives b seed i +
  // 1000, so only even buckets confirm.
  for (unsigned i = 0; i < 40; ++i) {
    const std::size_t size = 100 + i;
    const bool duplicates = i % 2 == 0;
    const std::string a = tree.write(numbered("a", i), pattern_bytes(size, i));
    const std::string b =
        tree.write(numbered("b", i), pattern_bytes(size, duplicates ? i : i + 1000));
    buckets.push_back(testing::bucket_of(size, {a, b}));
  }
  for (const char* mode : {"fast", "deep"}) {
    // Counted per mode so that every descriptor the job opened must be closed by the time the
    // stream ends.
    const std::size_t open_before = open_descriptors();
    auto [sender, receiver] = make_batch_channel<Batch>();
    start_hashing_job(std::move(sender), buckets, scan_mode_of(mode),
                      ScanStopToken(std::make_shared<CancelFlag>()));
    std::vector<std::uint64_t> sizes;
    while (auto batch = receiver.receive()) {
      // Each bucket holds one pair, so a confirmed bucket's batch has exactly one group.
      ASSERT_EQ(batch->size(), 1u);
      sizes.push_back(batch->front().file_size);
    }
    // Once the stream ends the scan counts as done, and a disk it read may be unmounted.
    EXPECT_EQ(open_descriptors(), open_before) << mode;
    std::sort(sizes.begin(), sizes.end());
    ASSERT_EQ(sizes.size(), 20u) << mode;
    // The 20 confirmed sizes are the even-i ones: 100, 102, …, 138, that is 100 + 2i.
    for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], 100 + 2 * i);
  }
}

TEST(HashBucketsInParallelTest, AnEmptyListOrACancelledJobStillEndsTheStream) {
  auto cancel = std::make_shared<CancelFlag>();
  cancel->value.store(true);
  {
    auto [sender, receiver] = make_batch_channel<Batch>();
    // An empty bucket list with an uncancelled flag.
    start_hashing_job(std::move(sender), {}, ScanMode::deep,
                      ScanStopToken(std::make_shared<CancelFlag>()));
    EXPECT_EQ(receiver.receive(), std::nullopt);
  }
  {
    auto [sender, receiver] = make_batch_channel<Batch>();
    // Two buckets of nonexistent paths under a cancelled flag; either way the sender is dropped
    // and receive returns nullopt.
    start_hashing_job(std::move(sender),
                      {testing::bucket_of(5, {"/a", "/b"}), testing::bucket_of(6, {"/c", "/d"})},
                      ScanMode::deep, ScanStopToken(cancel));
    EXPECT_EQ(receiver.receive(), std::nullopt);
  }
}

// Buckets whose passes span several units, so that their files are read by several
// workers at once: the groups must be those of reading them one by one in walk order.
struct SplitBuckets {
  TempTree tree;
  std::vector<SizeBucket> buckets;
  // Per mode, the groups expected of each bucket, by size.
  std::map<std::uint64_t, std::vector<std::vector<std::string>>> deep;
  std::map<std::uint64_t, std::vector<std::vector<std::string>>> fast;

  SplitBuckets() {
    // Equal in their first range, B differs in the second; unreadable and vanished files
    // among them.
    const std::uint64_t big = kMiB + kMiB / 2;
    const std::string a = pattern_bytes(big, 70);
    // b equals a in the first MiB and differs in the last half MiB.
    const std::string b = a.substr(0, kMiB) + pattern_bytes(big - kMiB, 71);
    std::vector<std::string> mixed;
    std::vector<std::string> as, bs;
    for (unsigned i = 0; i < 12; ++i) {
      const std::string name = numbered("mixed/f", i);
      // Index 3 is a folder, index 8 is never written, and index 10 has unique content of the
      // right size. Of the rest, even indexes take a (0, 2, 4, 6) and odd ones take b (1, 5, 7, 9,
      // 11).
      if (i == 3) {
        mixed.push_back(tree.make_folder(name));
      } else if (i == 8) {
        mixed.push_back(tree.path(name));
      } else if (i == 10) {
        mixed.push_back(tree.write(name, pattern_bytes(big, 72)));
      } else {
        mixed.push_back(tree.write(name, i % 2 == 0 ? a : b));
        (i % 2 == 0 ? as : bs).push_back(mixed.back());
      }
    }
    // Deep mode reads to the end, so a's and b's copies form two groups.
    deep[big] = {as, bs};
    std::vector<std::string> same_prefix;
    for (const std::string& path : mixed) {
      if (std::find(as.begin(), as.end(), path) != as.end() ||
          std::find(bs.begin(), bs.end(), path) != bs.end()) {
        same_prefix.push_back(path);
      }
    }
    // Fast mode sees only the shared first 65,536 bytes, so every a and b copy forms one group, in
    // bucket order.
    fast[big] = {same_prefix};
    buckets.push_back(testing::bucket_of(big, mixed));

    // Grown and shrunk since the walk: the deep mode leaves them out, the fast mode, which
    // reads the first 64 KiB only, does not.
    const std::uint64_t changed_size = 2 * kMiB;
    const std::string c = pattern_bytes(changed_size, 73);
    // "grown" has 4 bytes too many and "shrunk" holds kMiB + 7 bytes. Both still hold more than
    // 65,536 bytes, so fast mode groups all five.
    const std::vector<std::string> changed = {
        tree.write("changed/grown", c + "more"), tree.write("changed/a", c),
        tree.write("changed/shrunk", c.substr(0, kMiB + 7)), tree.write("changed/b", c),
        tree.write("changed/c", c)};
    // Deep mode keeps only the three files of the right size.
    deep[changed_size] = {{changed[1], changed[3], changed[4]}};
    fast[changed_size] = {changed};
    buckets.push_back(testing::bucket_of(changed_size, changed));

    // Many small files, several units to a pass and more than are split by one sort: three
    // contents, taking turns.
    const std::uint64_t small = 3000;
    std::vector<std::string> many;
    std::vector<std::vector<std::string>> by_content(3);
    // 5,000 files of 3,000 bytes with seeds 80, 81 and 82 in turn, so each content group takes
    // every third file (1,667, 1,667 and 1,666).
    for (unsigned i = 0; i < 5000; ++i) {
      many.push_back(tree.write(numbered("many/f", i), pattern_bytes(small, 80 + i % 3)));
      by_content[i % 3].push_back(many.back());
    }
    deep[small] = by_content;
    fast[small] = by_content;
    buckets.push_back(testing::bucket_of(small, many));
  }
};

// Keys groups by file size, since every bucket here has a distinct size.
std::map<std::uint64_t, std::vector<std::vector<std::string>>> groups_by_size(
    const std::vector<Records>& batches) {
  std::map<std::uint64_t, std::vector<std::vector<std::string>>> groups;
  for (const Records& batch : batches) {
    // A size seen twice means one bucket was sent in two batches.
    EXPECT_EQ(groups.count(batch.front().file_size), 0u) << "two batches for one bucket";
    auto& of_size = groups[batch.front().file_size];
    for (const DuplicateGroup& group : batch) {
      EXPECT_EQ(group.file_size, batch.front().file_size);
      of_size.push_back(group.files);
    }
    // Sorted so that comparisons ignore the order in which groups arrive.
    std::sort(of_size.begin(), of_size.end());
  }
  return groups;
}

TEST(HashBucketsInParallelTest, BucketsReadBySeveralWorkersGiveTheGroupsOfReadingInWalkOrder) {
  SplitBuckets fixture;
  for (auto& [size, groups] : fixture.deep) std::sort(groups.begin(), groups.end());
  for (auto& [size, groups] : fixture.fast) std::sort(groups.begin(), groups.end());
  for (const char* mode : {"deep", "fast"}) {
    auto [sender, receiver] = make_batch_channel<Batch>();
    start_hashing_job(std::move(sender), fixture.buckets, scan_mode_of(mode),
                      ScanStopToken(std::make_shared<CancelFlag>()));
    // Each bucket's files by its size.
    std::map<std::uint64_t, std::shared_ptr<const ScannedFiles>> files;
    // Batches arrive in any order, so each one is resolved with the table of the bucket whose size
    // it carries.
    for (const SizeBucket& bucket : fixture.buckets) files[bucket.size] = bucket.files;
    std::vector<Records> parallel;
    while (auto batch = receiver.receive()) {
      parallel.push_back(records_of(*batch, files.at(batch->front().file_size)));
    }
    const bool fast = std::string_view(mode) == "fast";
    EXPECT_EQ(groups_by_size(parallel), fast ? fixture.fast : fixture.deep) << mode;

    // The same keys as one worker gives, bucket by bucket.
    std::vector<std::string> keys;
    for (const Records& batch : parallel) {
      for (const DuplicateGroup& group : batch) keys.push_back(group.hash_or_name);
    }
    std::vector<std::string> one_by_one;
    for (const SizeBucket& bucket : fixture.buckets) {
      // Reference keys come from confirming each bucket on its own through
      // hash_buckets_in_parallel.
      for (const Records& batch : confirm(bucket, mode)) {
        for (const DuplicateGroup& group : batch) one_by_one.push_back(group.hash_or_name);
      }
    }
    // Both lists are sorted because batch order differs between runs.
    std::sort(keys.begin(), keys.end());
    std::sort(one_by_one.begin(), one_by_one.end());
    EXPECT_EQ(keys, one_by_one) << mode;
    if (!fast) {
      for (const Records& batch : parallel) {
        for (const DuplicateGroup& group : batch) {
          // A deep key must name the group's first file in bucket order; together with the equal
          // key lists, this shows parallel reading picked the same first file as reading one by
          // one.
          EXPECT_EQ(group.hash_or_name,
                    std::to_string(group.file_size) + "_" + group.files.front());
        }
      }
    }
  }
}

}  // namespace
}  // namespace pairloom::engine
