/*
 * Drives commands through the dispatcher with JSON arguments and checks the error texts it
 * returns. Arguments are decoded in the command table's order, and the first one that fails names
 * itself and the command. Also checks exact name matching, unique table names, refusal of paths
 * holding a NUL before anything on disk changes, and ArgumentReader's optional text.
 */
#include "commands/dispatcher.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "../support/results_builder.hpp"
#include "commands/argument_reader.hpp"
#include "commands/command_table.hpp"
#include "engine/scan_results.hpp"
#include "invoke_helpers.hpp"

namespace pairloom {
namespace {

using testing::invoke;
using testing::invoke_json;

// Sends get_scan_page with every other argument valid, so any refusal can only come from the page
// value. Returns the error body, or "accepted" when the call succeeded or gave no reply at all.
std::string page_error(const char* page_json) {
  auto app = testing::make_test_app();
  const std::string args =
      std::string(R"({"page":)") + page_json + R"(,"pageSize":50,"fileTypes":["all"]})";
  auto reply = invoke_json(app, "get_scan_page", args.c_str());
  return reply && !reply->ok ? reply->body : "accepted";
}

TEST(Dispatcher, RejectsAnUnsigned64BitArgumentOfAnyOtherKind) {
  const std::string prefix = "invalid args `page` for command `get_scan_page`: ";
  // The bounds are exact. 18446744073709551615 is the largest unsigned 64-bit value and passes,
  // while one more is read as floating point and refused. 2.0 and 1e2 are also refused, though
  // they hold whole values.
  const std::pair<const char*, std::string> cases[] = {
      {"0", "accepted"},
      {"18446744073709551615", "accepted"},
      {"null", prefix + "invalid type: null, expected an unsigned 64-bit integer"},
      {"-1", prefix + "invalid value: integer -1, expected an unsigned 64-bit integer"},
      {"1.5", prefix + "invalid type: floating point 1.5, expected an unsigned 64-bit integer"},
      {"2.0", prefix + "invalid type: floating point 2.0, expected an unsigned 64-bit integer"},
      {"1e2", prefix + "invalid type: floating point 100.0, expected an unsigned 64-bit integer"},
      {"18446744073709551616", prefix + "invalid type: floating point 18446744073709551616.0, "
                                        "expected an unsigned 64-bit integer"},
      {"\"1\"", prefix + "invalid type: string \"1\", expected an unsigned 64-bit integer"},
      {"true", prefix + "invalid type: boolean true, expected an unsigned 64-bit integer"},
      {"[1]", prefix + "invalid type: sequence, expected an unsigned 64-bit integer"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(page_error(value), expected) << value;
}

TEST(Dispatcher, DecodesArgumentsInTableOrder) {
  auto app = testing::make_test_app();
  // With page valid and pageSize absent, the error names pageSize, the next key in table order,
  // before fileTypes is looked at.
  auto reply = invoke_json(app, "get_scan_page", R"({"page":1})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body,
            "invalid args `pageSize` for command `get_scan_page`: command get_scan_page missing "
            "required key pageSize");
  reply = invoke_json(app, "get_scan_page", R"({"page":-1,"pageSize":"x","fileTypes":null})");
  // All three values are wrong, yet only page is named, because decoding stops at the first
  // failing argument. rfind at position 0 checks the prefix.
  EXPECT_EQ(reply->body.rfind("invalid args `page` ", 0), 0u) << reply->body;
}

TEST(Dispatcher, ChecksTextListsAndIgnoresExtraKeys) {
  auto app = testing::make_test_app();
  auto reply = invoke_json(app, "get_scan_summary", R"({"fileTypes":[],"extra":1})");
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
  EXPECT_EQ(reply->body, R"({"totalWastedBytes":0,"totalWastedStr":"0 KB","totalGroups":0})");
  reply = invoke_json(app, "get_scan_summary", R"({"fileTypes":null})");
  EXPECT_EQ(reply->body,
            "invalid args `fileTypes` for command `get_scan_summary`: invalid type: null, "
            "expected a sequence of strings");
  reply = invoke_json(app, "get_all_duplicates", R"({"fileTypes":["Images",1]})");
  EXPECT_EQ(reply->body,
            "invalid args `fileTypes` for command `get_all_duplicates`: invalid type: integer 1, "
            "expected a string");
  // A bytes payload has no keys, so the first argument read fails for that reason rather than for
  // a type mismatch.
  reply = invoke(app, "get_all_duplicates", std::vector<std::uint8_t>{1, 2});
  EXPECT_EQ(reply->body,
            "invalid args `fileTypes` for command `get_all_duplicates`: command get_all_duplicates "
            "expected a value for key fileTypes but the IPC call used a bytes payload");
}

TEST(Dispatcher, RefusesNamesThatDoNotMatchExactly) {
  auto app = testing::make_test_app();
  for (const char* name : {"Get_Scan_Summary", "get_scan_summary ", "get_scan", "", "Get_Disks"}) {
    // An unknown or inexactly spelled name gives no reply at all, not an error body, so the falsy
    // result is what is checked.
    EXPECT_FALSE(invoke_json(app, name, R"({"fileTypes":[]})")) << name;
  }
  EXPECT_EQ(command_not_found_text("Get_Disks"), "Command Get_Disks not found");
}

TEST(Dispatcher, CancelScanSetsTheFlagWhateverItsArguments) {
  auto app = testing::make_test_app();
  auto reply = invoke_json(app, "cancel_scan", R"({"anything":[1,2]})");
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
  EXPECT_EQ(reply->body, "null");
  EXPECT_TRUE(app->state().get<engine::CancelFlag>()->value.load());
}

TEST(Dispatcher, EveryTableNameIsUnique) {
  const auto table = command_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Each name must lead find_command back to its own entry. A name used twice would send one of
    // the two indices to the other entry.
    EXPECT_EQ(find_command(table[i].name), &table[i]);
  }
}

// The system would read each of these paths only up to the NUL: "a.txt\0x" names a.txt, and
// a move into "dest\0x" finds every name taken in "dest".
TEST(Dispatcher, RefusesEveryPathArgumentHoldingNulAndTouchesNothing) {
  namespace fs = std::filesystem;
  testing::ScratchFolder scratch;
  const std::string a = scratch.file("a.txt", "same").string();
  const std::string b = scratch.file("b.txt", "same").string();
  const fs::path dest = scratch.path() / "dest";
  fs::create_directories(dest);
  auto app = testing::make_test_app();
  auto state = app->state().get<engine::ScannerState>();
  // The group holds both paths, so a delete or move of either would go through if the NUL were
  // dropped. The checks after the loop show that neither file nor the stored group changed.
  state->results =
      testing::results_from_records({engine::DuplicateGroup{"h", 4, 4, "4 B", {a, b}, {}}});

  // The two-argument constructor keeps the NUL inside the string; a plain literal would end before
  // it.
  const std::string nul("\0x", 2);
  const std::string root = scratch.path().string();
  const std::tuple<const char*, const char*, nlohmann::json> cases[] = {
      {"get_file_properties", "path", {{"path", a + nul}}},
      {"analyze_disk", "path", {{"path", root + nul}, {"exclusions", nlohmann::json::array()}}},
      {"advanced_scan",
       "path",
       {{"path", root + nul}, {"mode", "deep"}, {"exclusions", {"/x"}}, {"fileTypes", {"all"}}}},
      {"open_file_path", "path", {{"path", a + nul}}},
      {"handle_duplicates",
       "paths",
       {{"paths", {b, a + nul}}, {"action", "delete"}, {"fileTypes", {"all"}}}},
      // Last: without the refusal, this one never answers.
      {"handle_duplicates",
       "destDir",
       {{"paths", {a}},
        {"action", "move"},
        {"destDir", dest.string() + nul},
        {"fileTypes", {"all"}}}},
  };
  for (const auto& [command, key, args] : cases) {
    auto reply = testing::invoke(app, command, args);
    ASSERT_TRUE(reply);
    // The ASSERT stops at the first command that is not refused, so no later case runs after it,
    // including the move that would not answer.
    ASSERT_EQ(reply->body, std::string("invalid args `") + key + "` for command `" + command +
                               "`: path contains a NUL character");
  }
  EXPECT_TRUE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_TRUE(fs::is_empty(dest));
  EXPECT_EQ(state->results->groups.at(0).files.size(), 2u);
}

TEST(ArgumentReader, OptionalTextIsAbsentWhenMissingOrNull) {
  const auto read = [](const char* args) {
    shell::Invocation invocation{
        "handle_duplicates", nlohmann::json::parse(args), nullptr, "main", {}};
    // optional_text gives an error on a wrong type; otherwise it gives an optional that is empty
    // for a missing key or null.
    auto value = ArgumentReader(invocation).optional_text("destDir");
    return value ? (value->value_or("<absent>")) : "error: " + value.error();
  };
  EXPECT_EQ(read("{}"), "<absent>");
  EXPECT_EQ(read(R"({"destDir":null})"), "<absent>");
  EXPECT_EQ(read(R"({"destDir":"/d"})"), "/d");
  EXPECT_EQ(read(R"({"destDir":5})"),
            "error: invalid args `destDir` for command `handle_duplicates`: invalid type: integer "
            "5, expected a string");
}

}  // namespace
}  // namespace pairloom
