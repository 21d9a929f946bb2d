/*
 * Checks the JSON texts the shell sends to the page and the scripts it installs there. An answer
 * carries the request id, which may be a number or a string, and an ok flag. On success it carries
 * the value's JSON text unchanged, and on failure it carries the error as a quoted string. An
 * event carries its name and payload in the same way. An empty value or payload becomes null, and
 * bytes that are not valid UTF-8 become replacement characters.
 */
#include "shell/gtk/page_messages.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace pairloom::shell::gtk {
namespace {

TEST(PageMessages, AnswersCarryTheRequestIdAndTheValueAsSent) {
  // The value text is embedded as JSON, not quoted, so the object and array come through as
  // structure.
  EXPECT_EQ(answer_message(7, true, R"({"a":[1,2]})"), R"({"id":7,"ok":true,"value":{"a":[1,2]}})");
  EXPECT_EQ(answer_message("probe-1", true, ""), R"({"id":"probe-1","ok":true,"value":null})");
  EXPECT_EQ(answer_message(8, false, "Command x not found"),
            R"({"id":8,"ok":false,"error":"Command x not found"})");
}

TEST(PageMessages, TextsAreQuotedSoThatTheyStayText) {
  // It mixes quotes, a script-closing tag, a backslash and a newline, so any unescaped quoting
  // would change the parsed error.
  const std::string hostile = "\"); window.evil(); (\"\n</script>\\ \xe2\x80\xa8";
  const auto message = nlohmann::json::parse(answer_message(1, false, hostile));
  EXPECT_EQ(message["error"], hostile);

  // The message goes to the page as it is, as an argument: it is never parsed as script.
  EXPECT_EQ(receive_argument(answer_message(1, false, hostile)), answer_message(1, false, hostile));
}

TEST(PageMessages, InvalidUtf8BecomesReplacementCharacters) {
  // The lone 0xff byte is replaced by the three bytes EF BF BD, and the result is wrapped in
  // double quotes.
  EXPECT_EQ(quote("a\xff"
                  "b"),
            "\"a\xef\xbf\xbd"
            "b\"");
  EXPECT_EQ(receive_argument("a\xff"), "a\xef\xbf\xbd");
  // The trailing 0xc3 begins a sequence that never ends, so it is replaced as well.
  const auto message = nlohmann::json::parse(event_message("scan\xc3", "null"));
  EXPECT_EQ(message["event"], "scan\xef\xbf\xbd");
}

TEST(PageMessages, EventsCarryNameAndPayload) {
  EXPECT_EQ(event_message("scan_progress", "null"), R"({"event":"scan_progress","payload":null})");
  // An empty payload yields the same null as the literal "null" above.
  EXPECT_EQ(event_message("scan_complete", ""), R"({"event":"scan_complete","payload":null})");
}

TEST(PageMessages, ScriptsUseTheRegisteredHandler) {
  EXPECT_NE(channel_script().find(std::string("messageHandlers.") + kMessageHandlerName),
            std::string::npos);
  EXPECT_NE(link_click_script().find("opener.openUrl"), std::string::npos);
}

}  // namespace
}  // namespace pairloom::shell::gtk
