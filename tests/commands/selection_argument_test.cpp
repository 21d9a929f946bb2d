/*
 * Checks how handle_duplicates turns a selection argument into the paths it acts on, how it
 * refuses a malformed one, and what count_duplicates reports over the same results. Each case runs
 * on a fresh app that holds three groups. The paths an action took are read back from the
 * failedPaths of its reply, while a refusal comes back as the reply's text.
 */
#include "commands/selection_argument.hpp"

#include <gtest/gtest.h>

#include "../support/results_builder.hpp"
#include "engine/scan_results.hpp"
#include "invoke_helpers.hpp"

namespace pairloom {
namespace {

using Paths = std::vector<std::string>;

// A store whose files carry no scan record: an action names every path it is given as not
// handled, in the order it took them, and touches nothing.
std::shared_ptr<shell::HeadlessApplication> app_with_groups() {
  // Every group has file size 1. h1 holds three jpg files, h2 two txt files and h3 two png files.
  auto app = testing::make_test_app();
  app->state().get<engine::ScannerState>()->results =
      testing::results_from_records({{"h1", 1, 2, "x", {"/d/a.jpg", "/d/a2.jpg", "/d/a3.jpg"}, {}},
                                     {"h2", 1, 1, "x", {"/d/b.txt", "/d/b2.txt"}, {}},
                                     {"h3", 1, 1, "x", {"/d/c.png", "/d/c2.png"}, {}}});
  return app;
}

// The paths the action took, or the refusal.
std::variant<Paths, std::string> taken(const nlohmann::json& files) {
  auto app = app_with_groups();
  nlohmann::json args = files;
  args["action"] = "delete";
  args["fileTypes"] = {"all"};
  auto reply = testing::invoke(app, "handle_duplicates", args);
  // An empty reply means the dispatcher has no such command, which is kept apart from a refusal.
  if (!reply) return std::string("unknown command");
  if (!reply->ok) return reply->body;
  return nlohmann::json::parse(reply->body).at("failedPaths").get<Paths>();
}

// Images picks h1 and h3, whose copies beyond the first file are a2, a3 and c2. except then drops
// a3, and plus appends b.txt last, even though b.txt is neither an image nor a copy.
TEST(SelectionArgument, ExpandsEveryCopyOfTheFilterLessExceptThenPlus) {
  // The groups are listed as h3 then h1, yet they still come out in the results' order, so a3
  // comes before c2. A listed group whose fileSize does not match, such as h1 with size 2, selects
  // nothing.
  const std::pair<nlohmann::json, Paths> cases[] = {
      {{{"selection",
         {{"generation", 0},
          {"fileTypes", {"Images"}},
          {"except", {"/d/a3.jpg"}},
          {"plus", {"/d/b.txt"}}}}},
       {"/d/a2.jpg", "/d/c2.png", "/d/b.txt"}},
      {{{"selection", {{"generation", 0}, {"fileTypes", {"all"}}}}},
       {"/d/a2.jpg", "/d/a3.jpg", "/d/b2.txt", "/d/c2.png"}},
      {{{"selection",
         {{"generation", 0}, {"fileTypes", {"all"}}, {"except", nullptr}, {"plus", nullptr}}}},
       {"/d/a2.jpg", "/d/a3.jpg", "/d/b2.txt", "/d/c2.png"}},
      // Every copy of the listed groups alone: the groups of a page.
      {{{"selection",
         {{"generation", 0},
          {"fileTypes", {"all"}},
          {"groups",
           {{{"hashOrName", "h3"}, {"fileSize", 1}}, {{"hashOrName", "h1"}, {"fileSize", 1}}}},
          {"except", {"/d/a2.jpg"}}}}},
       {"/d/a3.jpg", "/d/c2.png"}},
      {{{"selection",
         {{"generation", 0},
          {"fileTypes", {"all"}},
          {"groups", {{{"hashOrName", "h1"}, {"fileSize", 2}}}}}}},
       {}},
      // No selection: the paths as given.
      {{{"selection", nullptr}, {"paths", {"/d/c.png", "/d/a.jpg"}}}, {"/d/c.png", "/d/a.jpg"}},
  };
  // Each result is compared as a variant, so a refusal where paths were expected also fails.
  for (const auto& [files, expected] : cases) {
    EXPECT_EQ(taken(files), (std::variant<Paths, std::string>(expected))) << files.dump();
  }
}

// A map missing both fileTypes and generation reports fileTypes first. Once generation decodes, it
// is checked against the results: these answer to 0, so 1 gets the message to scan again.
TEST(SelectionArgument, RefusesAMalformedSelection) {
  // Every decoding error shares this prefix naming the argument and the command; the
  // stale-generation message does not.
  const std::string prefix = "invalid args `selection` for command `handle_duplicates`: ";
  // The plus path is built with an explicit length of 10, so its NUL byte stays in the string.
  const std::pair<nlohmann::json, std::string> cases[] = {
      {{{"selection", {"/d/a2.jpg"}}}, prefix + "invalid type: sequence, expected a map"},
      {{{"selection", {{"except", nlohmann::json::array()}}}},
       prefix + "missing field `fileTypes`"},
      {{{"selection", {{"fileTypes", "all"}}}},
       prefix + "field `fileTypes`: invalid type: string \"all\", expected a sequence of strings"},
      {{{"selection", {{"fileTypes", {"all"}}, {"except", {1}}}}},
       prefix + "field `except`: invalid type: integer 1, expected a string"},
      {{{"selection", {{"fileTypes", {"all"}}, {"plus", {std::string("/d/a.jpg\0x", 10)}}}}},
       prefix + "field `plus`: path contains a NUL character"},
      {{{"selection", {{"fileTypes", {"all"}}, {"groups", {"h1"}}}}},
       prefix +
           "field `groups`: invalid type: string \"h1\", expected a group {hashOrName, fileSize}"},
      // A selection names the results it was made for.
      {{{"selection", {{"fileTypes", {"all"}}}}}, prefix + "missing field `generation`"},
      {{{"selection", {{"fileTypes", {"all"}}, {"generation", "0"}}}},
       prefix +
           "field `generation`: invalid type: string \"0\", expected an unsigned 64-bit integer"},
      {{{"selection", {{"fileTypes", {"all"}}, {"generation", -1}}}},
       prefix +
           "field `generation`: invalid type: integer -1, expected an unsigned 64-bit integer"},
      {{{"selection", {{"fileTypes", {"all"}}, {"generation", 1}}}},
       "The selection was made for other scan results; scan again"},
  };
  for (const auto& [files, expected] : cases) {
    EXPECT_EQ(taken(files), (std::variant<Paths, std::string>(expected))) << files.dump();
  }
}

// With every type, all four copies are counted; with Images, the three of h1 and h3; with Videos,
// none.
TEST(CountDuplicates, CountsThePathsOfEveryDuplicateWithoutMakingThem) {
  auto app = app_with_groups();
  const std::pair<const char*, const char*> cases[] = {
      {R"({"fileTypes":["all"]})", "4"},
      {R"({"fileTypes":["Images"]})", "3"},
      {R"({"fileTypes":["Videos"]})", "0"},
  };
  for (const auto& [args, expected] : cases) {
    auto reply = testing::invoke_json(app, "count_duplicates", args);
    ASSERT_TRUE(reply && reply->ok) << args;
    EXPECT_EQ(reply->body, expected) << args;
  }
  // An app that has never scanned answers 0 rather than an error.
  auto before_any_scan = testing::invoke_json(testing::make_test_app(), "count_duplicates",
                                              R"({"fileTypes":["all"]})");
  ASSERT_TRUE(before_any_scan);
  EXPECT_EQ(before_any_scan->body, "0");
}

}  // namespace
}  // namespace pairloom
