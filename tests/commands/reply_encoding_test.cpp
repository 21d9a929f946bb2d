/*
 * Pins the exact JSON text that the reply encoders write for each record the commands return, and
 * the string escaping they all share. Keys come in a fixed order with no spaces, so each test
 * compares whole strings, and any change of key name, order or spacing fails here.
 */
#include "commands/reply_encoding.hpp"

#include <gtest/gtest.h>

#include "commands/json_writer.hpp"

namespace pairloom {
namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\a", R"("C:\\a")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x1f", 2), R"("\u0000\u001f")"},
      {"a/b\x7f", "\"a/b\x7f\""},
      {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"</script>", R"("</script>")"},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(json::encode_string(text), json);
}

TEST(ReplyEncoding, WritesEveryRecordCompactWithKeysInOrder) {
  engine::DuplicateGroup group{"abc", 10, 10, "0.0 KB", {"C:\\a", "C:\\b"}, {}};
  EXPECT_EQ(encode_group_list(std::vector{group}),
            R"([{"hash_or_name":"abc","file_size":10,"total_wasted_size":10,"sizeStr":"0.0 KB",)"
            R"("files":["C:\\a","C:\\b"]}])");
  // The largest unsigned 64-bit value and 2^53+1, which no double can hold exactly, both come out
  // digit for digit, so counts never pass through a floating-point number.
  EXPECT_EQ(encode_scan_summary({18446744073709551615ull, "17179869184.0 GB", 9007199254740993ull}),
            R"({"totalWastedBytes":18446744073709551615,"totalWastedStr":"17179869184.0 GB",)"
            R"("totalGroups":9007199254740993})");
  DiskInfo disk{"/", "root", "SSD", 100, 50, 0, true};
  EXPECT_EQ(encode_disk_list(std::vector{disk}),
            R"([{"id":"/","name":"root","type":"SSD","totalSpace":100,"freeSpace":50,)"
            R"("duplicateSpace":0,"isRemovable":true}])");
  DiskAnalysis analysis{{{"/a", "1.0 KB", 100, 1024}}, {{"Images", "1.0 KB", 1024}}, 1024};
  EXPECT_EQ(encode_disk_analysis(analysis),
            R"({"folders":[{"path":"/a","sizeStr":"1.0 KB","percentage":100,"size_bytes":1024}],)"
            R"("extensions":[{"label":"Images","sizeStr":"1.0 KB","size_bytes":1024}],)"
            R"("totalScannedBytes":1024})");
  // A default analysis still writes every key, with empty lists and a zero total.
  EXPECT_EQ(encode_disk_analysis({}), R"({"folders":[],"extensions":[],"totalScannedBytes":0})");
  JunkReport junk{"1.0 KB", {{"Temporary Files", "1.0 KB", 1024}}};
  EXPECT_EQ(encode_junk_report(junk),
            R"({"totalSizeStr":"1.0 KB","categories":[{"name":"Temporary Files",)"
            R"("sizeStr":"1.0 KB","size_bytes":1024}]})");
  // Control bytes inside a name or a path are escaped the same way as in encode_string.
  FileProperties properties{"a\x1f", "/a\x1f", "0.0 KB", 0, 1, 2};
  EXPECT_EQ(encode_file_properties(properties),
            R"({"name":"a\u001f","path":"/a\u001f","size_str":"0.0 KB","size_bytes":0,)"
            R"("created_secs":1,"modified_secs":2})");
}

TEST(ReplyEncoding, WritesListsTextsAndNull) {
  EXPECT_EQ(encode_group_list({}), "[]");
  EXPECT_EQ(encode_text_list(std::vector<std::string>{"a", "b"}), R"(["a","b"])");
  EXPECT_EQ(encode_text("x"), R"("x")");
  EXPECT_EQ(encode_optional_text(std::nullopt), "null");
  EXPECT_EQ(encode_optional_text("x"), R"("x")");
  EXPECT_EQ(encode_null(), "null");
}

}  // namespace
}  // namespace pairloom
