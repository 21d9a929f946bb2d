/*
 * Checks read_page_message, which turns one page message into an optional id and either a request
 * (a cmd text with an args object) or an error text. describe flattens each result into one
 * comparable line. The tests cover well-formed and malformed messages and the 64-level nesting
 * limit, including inputs deep enough that building the tree at all would overflow the stack.
 */
#include "shell/page_request.hpp"

#include <gtest/gtest.h>

namespace pairloom::shell {
namespace {

const std::string kMalformed =
    "a request must be a JSON object with a cmd text and an object of args";
const std::string kTooDeep = "a request may nest arrays and objects at most 64 levels deep";

// `levels` arrays, one inside the other.
std::string nested(std::size_t levels) {
  // nested(2) gives "[[]]".
  return std::string(levels, '[') + std::string(levels, ']');
}

std::string describe(const PageMessage& message) {
  // The id is kept beside a refused request, so the error can still be answered. A null id counts
  // as no id.
  std::string text = message.id ? "id " + message.id->dump() : "no id";
  if (!message.request) return text + ": " + message.request.error();
  return text + ": " + message.request->cmd + " " + message.request->args.dump();
}

TEST(PageRequest, ReadsTheIdCommandAndArguments) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"id":1,"cmd":"get_disks","args":{"a":[1]}})", R"(id 1: get_disks {"a":[1]})"},
      {R"({"id":"s","cmd":"get_disks"})", R"(id "s": get_disks {})"},
      {R"({"id":2,"cmd":"get_disks","args":null})", "id 2: get_disks {}"},
      // The shell's own scripts send no id: carried out, never answered.
      {R"({"cmd":"opener.openUrl","args":{"url":"https://x"}})",
       R"(no id: opener.openUrl {"url":"https://x"})"},
      {R"({"id":null,"cmd":"cancel_scan"})", "no id: cancel_scan {}"},
      {"not json", "no id: " + kMalformed},
      {"[1,2]", "no id: " + kMalformed},
      {R"({"id":3,"cmd":7})", "id 3: " + kMalformed},
      {R"({"id":4,"args":{}})", "id 4: " + kMalformed},
      {R"({"id":5,"cmd":"get_disks","args":[1]})", "id 5: " + kMalformed},
  };
  // A missing or null args becomes {}. A non-object message, a missing or non-text cmd, and
  // non-object args are all refused, yet the id survives whenever the top-level object was read.
  for (const auto& [text, expected] : cases) EXPECT_EQ(describe(read_page_message(text)), expected);
}

TEST(PageRequest, RefusesAMessageNestedPastTheLimitWithoutBuildingIt) {
  // The message object is the first level; args here holds 63 more.
  EXPECT_EQ(describe(read_page_message(R"({"id":6,"cmd":"c","args":{"a":)" + nested(62) + "}}")),
            "id 6: c {\"a\":" + nested(62) + "}");
  EXPECT_EQ(describe(read_page_message(R"({"id":6,"cmd":"c","args":{"a":)" + nested(63) + "}}")),
            "id 6: " + kTooDeep);
  // Deep enough to overflow the stack of any recursive copy, print or destruction.
  const std::string deep = nested(160000);
  EXPECT_EQ(describe(read_page_message(R"({"id":7,"cmd":"get_disks","args":)" + deep + "}")),
            "id 7: " + kTooDeep);
  // When the id itself is too deep, the whole message is refused and no id is kept.
  EXPECT_EQ(describe(read_page_message(R"({"id":)" + deep + R"(,"cmd":"get_disks"})")),
            "no id: " + kTooDeep);
  EXPECT_EQ(describe(read_page_message(deep)), "no id: " + kTooDeep);
}

}  // namespace
}  // namespace pairloom::shell
