/*
 * Tests the permission table built by make_page_permissions: its entries and how check answers an
 * operation for a window label and an execution context. It also tests which URLs the opener scope
 * accepts and how GlobPattern matches stars and question marks.
 */
#include "config/page_permissions.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace pairloom::config {
namespace {

// Built once at static initialisation and shared, read-only, by every test below.
const PagePermissions kPermissions = make_page_permissions();

TEST(PagePermissions, Has103DistinctEntriesForTheMainWindowsLocalPages) {
  // The count is checked twice, for entries and for distinct operation names, so a repeated
  // operation would show as fewer than 103 names.
  ASSERT_EQ(kPermissions.entries().size(), 103u);
  std::set<std::string_view> operations;
  for (const PermissionEntry& entry : kPermissions.entries()) {
    operations.insert(entry.operation);
    EXPECT_EQ(entry.context, ExecutionContext::local) << entry.operation;
    // Every entry is limited to the window pattern "main", as text() gives it back.
    EXPECT_EQ(entry.windows.text(), "main") << entry.operation;
  }
  EXPECT_EQ(operations.size(), 103u);
}

TEST(PagePermissions, GrantsThePagesOperationsToMainOnly) {
  for (const char* operation :
       {"window.minimize", "window.toggleMaximize", "window.internalToggleMaximize", "window.close",
        "window.startDragging", "event.listen", "event.unlisten", "dialog.open",
        "opener.revealItemInDir", "opener.openUrl", "app.version"}) {
    // Each operation passes only for the exact label "main" in a local context. A remote context,
    // another label, or a label that shortens or extends "main" all fail.
    EXPECT_TRUE(kPermissions.check(operation, "main", ExecutionContext::local).ok()) << operation;
    const auto splash = kPermissions.check(operation, "splashscreen", ExecutionContext::local);
    ASSERT_FALSE(splash.ok()) << operation;
    // A refusal by window names the operation and the window in this exact wording.
    EXPECT_EQ(splash.error(), std::string(operation) + " not allowed on window \"splashscreen\"");
    EXPECT_FALSE(kPermissions.check(operation, "main", ExecutionContext::remote).ok()) << operation;
    EXPECT_FALSE(kPermissions.check(operation, "main2", ExecutionContext::local).ok());
    EXPECT_FALSE(kPermissions.check(operation, "mai", ExecutionContext::local).ok());
  }
}

TEST(PagePermissions, RefusesOperationsOutsideTheTableForEveryPage) {
  for (const char* operation : {"window.setSize", "window.setPosition", "fs.readFile",
                                "shell.execute", "http.fetch", "window", ""}) {
    for (const char* label : {"main", "splashscreen"}) {
      const auto result = kPermissions.check(operation, label, ExecutionContext::local);
      ASSERT_FALSE(result.ok()) << operation;
      // An operation no entry lists gets this message, not the one refused by window, for either
      // label. The empty name and the bare prefix "window" are refused the same way.
      EXPECT_EQ(result.error(),
                std::string(operation) + " not allowed: no permission grants this operation");
    }
  }
}

// Matching is case-sensitive from the first character: http and https with anything after "://",
// even nothing, plus mailto and tel. Other schemes, capitals, a leading space and the empty string
// are out.
TEST(PagePermissions, OpenerScopeHoldsWebMailAndPhoneUrlsOnly) {
  for (const char* url : {"https://example.org/help", "http://localhost:8080/", "mailto:a@b.c",
                          "tel:+491234", "https://"}) {
    EXPECT_TRUE(kPermissions.url_in_scope(url)) << url;
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/file",
                          "httpx://host", "HTTPS://EXAMPLE.ORG", "smb://share", "",
                          "pairloom://localhost/index.html", " https://x"}) {
    EXPECT_FALSE(kPermissions.url_in_scope(url)) << url;
  }
}

struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

// A star matches any run, including none; '?' matches exactly one character, and every other
// character matches only itself, case included. The whole text must match, so "a*b*c" fails on
// "acb", since nothing is left for 'c' after the 'b'.
TEST(GlobPattern, MatchesStarsAndQuestionMarks) {
  const GlobCase cases[] = {
      {"main", "main", true},        {"main", "Main", false},
      {"main", "main ", false},      {"*", "", true},
      {"*", "anything", true},       {"ma?n", "main", true},
      {"ma?n", "man", false},        {"a*b", "ab", true},
      {"a*b", "axxb", true},         {"a*b", "a", false},
      {"a*b", "ba", false},          {"*b*", "abc", true},
      {"a*b*c", "abbbc", true},      {"a*b*c", "acb", false},
      {"http://*", "http://", true}, {"http://*", "http:/", false},
      {"*.svg", ".svg", true},       {"*.svg", "svg", false},
  };
  for (const GlobCase& c : cases) {
    EXPECT_EQ(GlobPattern(c.pattern).matches(c.text), c.matches) << c.pattern << " " << c.text;
  }
}

}  // namespace
}  // namespace pairloom::config
