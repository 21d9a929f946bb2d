/*
 * Drives the paged reply commands through the dispatcher against results set directly in the
 * scanner state, and compares the JSON they return. Each reply carries its own folder table, built
 * from the rows it holds in order of first appearance, and each row names its folder by index plus
 * the file's name. The head command also returns the state's generation, and a later rows request
 * that quotes that generation is answered only while it still matches.
 */
#include <gtest/gtest.h>

#include "../support/results_builder.hpp"
#include "engine/scan_results.hpp"
#include "invoke_helpers.hpp"

namespace pairloom {
namespace {

TEST(ScanPageByFolder, NamesEachFolderOnceAndEachFileByItsFolderAndName) {
  auto app = testing::make_test_app();
  // Folders keep their trailing slash, and the root file /c.png falls in folder "/". The quote
  // inside a name is escaped in the reply.
  app->state().get<engine::ScannerState>()->results = testing::results_from_records(
      {{"h1", 3, 6, "6 B", {"/d/a \"1\".txt", "/e/a.txt", "/d/b.txt"}, {}},
       {"h2", 1, 1, "1 B", {"/e/c.png", "/c.png"}, {}}});
  auto reply = testing::invoke_json(app, "get_scan_page_by_folder",
                                    R"({"page":1,"pageSize":50,"fileTypes":["all"]})");
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->body,
            R"({"folders":["/d/","/e/","/"],"groups":[)"
            R"({"hash_or_name":"h1","file_size":3,"total_wasted_size":6,"sizeStr":"6 B",)"
            R"("folders":[0,1,0],"names":["a \"1\".txt","a.txt","b.txt"]},)"
            R"({"hash_or_name":"h2","file_size":1,"total_wasted_size":1,"sizeStr":"1 B",)"
            R"("folders":[1,2],"names":["c.png","c.png"]}]})");

  // Both groups fit on the first page of fifty, so page two is empty but still writes both keys.
  reply = testing::invoke_json(app, "get_scan_page_by_folder",
                               R"({"page":2,"pageSize":50,"fileTypes":["all"]})");
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->body, R"({"folders":[],"groups":[]})");
}

TEST(ScanPageHead, CarriesCountsAndFirstRowsAndAnswersRowsByGroupName) {
  auto app = testing::make_test_app();
  auto state = app->state().get<engine::ScannerState>();
  state->results =
      testing::results_from_records({{"h1", 3, 6, "6 B", {"/d/a", "/e/b", "/d/c"}, {}}});
  state->generation = 2;
  // With rows set to 1, only each group's first row is sent, fileCount gives the whole count, and
  // the folder table holds /d/ alone.
  auto reply = testing::invoke_json(app, "get_scan_page_head",
                                    R"({"page":1,"pageSize":50,"fileTypes":["all"],"rows":1})");
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->body,
            R"({"generation":2,"folders":["/d/"],"groups":[)"
            R"({"hash_or_name":"h1","file_size":3,"total_wasted_size":6,"sizeStr":"6 B",)"
            R"("fileCount":3,"folders":[0],"names":["a"]}]})");

  const char* rows =
      R"({"generation":2,"hashOrName":"h1","fileSize":3,"fileCount":3,"from":1,"count":5})";
  // Starting at row 1 with a count of 5, the reply stops at the group's end and gives rows b and
  // c. Its folder table is rebuilt for these rows alone, so /e/ is now index 0.
  reply = testing::invoke_json(app, "get_group_rows", rows);
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->body,
            R"({"folders":["/e/","/d/"],"groups":[)"
            R"({"hash_or_name":"h1","file_size":3,"total_wasted_size":6,"sizeStr":"6 B",)"
            R"("folders":[0,1],"names":["b","c"]}]})");
  // Once the generation moves on, the same request gets null instead of rows from other results.
  state->generation = 3;
  reply = testing::invoke_json(app, "get_group_rows", rows);
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->body, "null");
}

// A file with several names is listed once per name, its further names right below it and
// marked by their place in the whole group; a reply of some rows carries the marks of those
// rows alone. The copies to select are every name but those of the first file.
TEST(ScanPageHead, MarksTheFurtherNamesOfAFileAmongTheRowsItCarries) {
  auto app = testing::make_test_app();
  auto state = app->state().get<engine::ScannerState>();
  engine::DuplicateGroup linked{"h1", 3, 3, "3 B", {"/d/f", "/e/f2", "/d/p", "/e/p2"}, {}};
  // Rows 1 and 3 are further names of the files just above them, so these four rows hold two
  // files.
  linked.same_file_rows = {1, 3};
  state->results = testing::results_from_records({linked});
  state->generation = 1;
  auto reply = testing::invoke_json(app, "get_scan_page_head",
                                    R"({"page":1,"pageSize":50,"fileTypes":["all"],"rows":3})");
  ASSERT_TRUE(reply && reply->ok);
  // Only three rows are carried, so only mark 1 is sent, yet furtherNames still counts both marks
  // of the group.
  EXPECT_EQ(reply->body,
            R"({"generation":1,"folders":["/d/","/e/"],"groups":[)"
            R"({"hash_or_name":"h1","file_size":3,"total_wasted_size":3,"sizeStr":"3 B",)"
            R"("fileCount":4,"furtherNames":2,"folders":[0,1,0],"names":["f","f2","p"],)"
            R"("sameFileAsAbove":[1]}]})");
  reply = testing::invoke_json(
      app, "get_group_rows",
      R"({"generation":1,"hashOrName":"h1","fileSize":3,"fileCount":4,"from":2,"count":2})");
  ASSERT_TRUE(reply && reply->ok);
  // Rows 2 and 3 carry the mark 3, which is the row's place in the whole group rather than in this
  // reply.
  EXPECT_EQ(reply->body,
            R"({"folders":["/d/","/e/"],"groups":[)"
            R"({"hash_or_name":"h1","file_size":3,"total_wasted_size":3,"sizeStr":"3 B",)"
            R"("folders":[0,1],"names":["p","p2"],"sameFileAsAbove":[3]}]})");
  reply =
      testing::invoke_json(app, "get_scan_page", R"({"page":1,"pageSize":50,"fileTypes":["all"]})");
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->body,
            R"([{"hash_or_name":"h1","file_size":3,"total_wasted_size":3,"sizeStr":"3 B",)"
            R"("files":["/d/f","/e/f2","/d/p","/e/p2"],"sameFileAsAbove":[1,3]}])");
  reply = testing::invoke_json(app, "get_all_duplicates", R"({"fileTypes":["all"]})");
  ASSERT_TRUE(reply && reply->ok);
  // Rows 0 and 1 belong to the first file, so only p and p2 are copies, and the count agrees with
  // that.
  EXPECT_EQ(reply->body, R"(["/d/p","/e/p2"])");
  reply = testing::invoke_json(app, "count_duplicates", R"({"fileTypes":["all"]})");
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_EQ(reply->body, "2");
}

}  // namespace
}  // namespace pairloom
