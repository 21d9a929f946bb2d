/*
 * Tests content_type_for, which picks a MIME type from a path and the file's bytes in a fixed
 * order. An ".svg" ending decides first, then signatures sniffed from the bytes, then the path's
 * ending, with text/html for anything left. sniff_content_type, the byte step, is also tested
 * alone for its rule on HTML tags.
 */
#include "config/content_type.hpp"

#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace pairloom::config {
namespace {

// Views the text's bytes without copying, so the text must outlive the span; here it is always a
// literal or a case's view of one.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct TypeCase {
  std::string_view path;
  std::string_view bytes;
  std::string_view type;
};

class ContentType : public testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, FollowsSvgThenSignaturesThenEnding) {
  const TypeCase& c = GetParam();
  EXPECT_EQ(content_type_for(c.path, bytes_of(c.bytes)), c.type) << c.path;
}

using namespace std::string_view_literals;
// The sv suffix keeps the embedded zero bytes, at which a plain C string would end.
constexpr std::string_view kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv;
constexpr std::string_view kHtml = "<!doctype html>\n<html lang=\"en\"></html>"sv;

// In page.js the HTML signature is found after leading spaces and in capitals. .DS_Store starts
// with zero bytes and has no known ending, so it falls to text/html.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentType,
    testing::Values(
        // ".svg" decides before the bytes, even when they are a page or a picture.
        TypeCase{"eject.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
        TypeCase{"missing.svg", kHtml, "image/svg+xml"},
        TypeCase{"drawing.svg", kPng, "image/svg+xml"},
        // Signatures win over the ending.
        TypeCase{"icon.png", kPng, "image/png"}, TypeCase{"picture.txt", kPng, "image/png"},
        TypeCase{"index.html", kHtml, "text/html"},
        TypeCase{"page.js", "  <HTML>\n<body></body>", "text/html"},
        TypeCase{"photo", "\xff\xd8\xff\xe0", "image/jpeg"},
        TypeCase{"anim", "GIF89a....", "image/gif"}, TypeCase{"font.bin", "wOF2\0\1", "font/woff2"},
        // Then the ending.
        TypeCase{"assets/index-x.js", "(function(){const a=1})()", "text/javascript"},
        TypeCase{"module.mjs", "export {}", "text/javascript"},
        TypeCase{"assets/index-x.css", "*,:before{box-sizing:border-box}", "text/css"},
        TypeCase{"theme.less", "a{}", "text/css"}, TypeCase{"theme.sass", "a{}", "text/css"},
        TypeCase{"theme.styl", "a{}", "text/css"}, TypeCase{"data.csv", "a,b", "text/csv"},
        TypeCase{"plain.html", "text without tags", "text/html"},
        TypeCase{"favicon.ico", "xx", "image/vnd.microsoft.icon"},
        TypeCase{"data.json", "{}", "application/json"},
        TypeCase{"data.jsonld", "{}", "application/ld+json"},
        TypeCase{"clip.mp4", "....", "video/mp4"},
        TypeCase{"doc.rtf", "{\\rtf1", "application/rtf"},
        TypeCase{"notes.txt", "hello", "text/plain"},
        TypeCase{"blob.bin", "\x01\x02", "application/octet-stream"},
        // Anything else, and no ending at all, is served as a page.
        TypeCase{".DS_Store", "\0\0\0\1Bud1"sv, "text/html"},
        TypeCase{"archive.zzz", "data", "text/html"}, TypeCase{"README", "data", "text/html"},
        TypeCase{"folder.d/file", "data", "text/html"}),
    // Each case is named by its path, spelled with the letters and digits a test name allows.
    [](const auto& test) {
      // "assets/index-x.js" becomes "assets_index_x_js". Paths differing only in punctuation would
      // give equal names, which the parameterised suite rejects.
      std::string name(test.param.path);
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// "<p>" counts because the tag name ends at '>', while "<pre>" does not, since 'r' follows "<p".
// An unfinished "<html" with nothing after it is not enough either.
TEST(SniffContentType, RequiresATagToEndBeforeTheNextCharacter) {
  EXPECT_EQ(sniff_content_type(bytes_of("<p>x</p>")), "text/html");
  EXPECT_EQ(sniff_content_type(bytes_of("<pre>x</pre>")), std::nullopt);
  EXPECT_EQ(sniff_content_type(bytes_of("<!-- c -->")), "text/html");
  // Empty bytes give no type, not a default.
  EXPECT_EQ(sniff_content_type(bytes_of("")), std::nullopt);
  EXPECT_EQ(sniff_content_type(bytes_of("<html")), std::nullopt);
}

}  // namespace
}  // namespace pairloom::config
