#include "removal/removal_reasons.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace pairloom {
namespace {

using platform::FileErrorKind;
using platform::FileOutcome;

// The reply's text of a failed file operation: the system's message without its number,
// after the text the system layer told before it; a change is the program's own reason.
TEST(WhyNotHandled, TellsAFailedOperationAsTheReplyShowsIt) {
  const struct {
    FileOutcome outcome;
    const char* text;
  } cases[] = {
      {FileOutcome(FileErrorKind::other, EACCES), "Permission denied"},
      {FileOutcome(FileErrorKind::absent, ENOENT), "No such file or directory"},
      {FileOutcome(FileErrorKind::other, EXDEV, "No trash can take the file: "),
       "No trash can take the file: Invalid cross-device link"},
      {FileOutcome(FileErrorKind::changed, EISDIR), "The file changed since the scan"},
      {FileOutcome(FileErrorKind::other, "The file is already in that folder"),
       "The file is already in that folder"},
      // A text a Result carried up, its number inside.
      {FileOutcome(FileErrorKind::other, "Could not copy: Input/output error (os error 5)"),
       "Could not copy: Input/output error"},
  };
  for (const auto& [outcome, text] : cases) {
    WhyNotHandled why;
    why.set_from(outcome);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(why.text(), text) << outcome.error();
  }
  // Every outcome still tells the whole text to whoever reads it as one.
  EXPECT_EQ(FileOutcome(FileErrorKind::other, EXDEV, "No trash can take the file: ").error(),
            "No trash can take the file: Invalid cross-device link (os error 18)");
}

TEST(WhyNotHandled, TakesTheLastReasonGivenAndKeepsItWhenCopied) {
  WhyNotHandled why;
  EXPECT_TRUE(why.empty());
  EXPECT_EQ(why.text(), "");
  why.set_system_message("told");
  why.set(Reason::kKeptChanged);
  const WhyNotHandled copy = why;
  EXPECT_EQ(copy.text(), reason_text(Reason::kKeptChanged));
  why.set_error_number(ENOENT);
  EXPECT_EQ(why.text(), "No such file or directory");
  EXPECT_EQ(copy.text(), reason_text(Reason::kKeptChanged));
}

}  // namespace
}  // namespace pairloom
