/*
 * Tests how a request path is turned into an embedded asset. resolve_asset_request normalises the
 * path by percent-decoding it, unifying separators and dropping dot components, then looks it up
 * in an AssetTable. When nothing usable is found it falls back to /index.html, and it reports a
 * content type with the body. The cases run against the built embedded table, whose hashed script
 * and style names are found by scanning its listing, and against small tables of Brotli streams
 * made here. asset_key and percent_decode, the two normalising steps, are also checked on their
 * own.
 */
#include "config/asset_request.hpp"

#include <string>
#include <string_view>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "config/embedded_assets.hpp"

namespace pairloom::config {
namespace {

// The hashed names of the page's script and style sheet change with every page build.
std::string entry_with(std::string_view prefix, std::string_view suffix) {
  // Takes the first listed entry whose path has both the prefix and the suffix, so the listing
  // order decides if several match.
  for (const AssetEntry& entry : embedded_asset_table().list()) {
    if (entry.path.starts_with(prefix) && entry.path.ends_with(suffix)) {
      return std::string(entry.path);
    }
  }
  // An empty name when nothing matches. The first test asserts against that, so a page build
  // without a script or style fails there rather than inside the parameterised cases.
  return {};
}

// Computed during static initialisation, before any test runs, because the case list below is
// built from these two values.
const std::string kScript = entry_with("/assets/", ".js");
const std::string kStyle = entry_with("/assets/", ".css");

// Copies the bytes one per char so the page can be searched with std::string::find.
std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(AssetRequest, TheApplicationPageRefersToThisBuildsScriptAndStyle) {
  ASSERT_FALSE(kScript.empty());
  ASSERT_FALSE(kStyle.empty());
  const auto page = embedded_asset_table().get("/index.html");
  ASSERT_TRUE(page);
  // Looks for the exact attribute text, quotes included, so a name that only shares a prefix with
  // the hashed file does not pass.
  EXPECT_NE(text_of(*page).find("src=\"" + kScript + "\""), std::string::npos);
  EXPECT_NE(text_of(*page).find("href=\"" + kStyle + "\""), std::string::npos);
}

// One request and what it must resolve to: the key of the entry served and the content type
// reported.
struct RequestCase {
  const char* name;
  std::string request;
  std::string served_key;
  std::string_view content_type;
};

class AssetRequestRule : public testing::TestWithParam<RequestCase> {};

TEST_P(AssetRequestRule, ServesTheEntryWithItsType) {
  const RequestCase& c = GetParam();
  const AssetResponse response = resolve_asset_request(embedded_asset_table(), c.request);
  EXPECT_EQ(response.key, c.served_key) << "request " << c.request;
  EXPECT_EQ(response.content_type, c.content_type) << "request " << c.request;
  // The body must equal the decompressed entry for the served key, so each fallback case expects
  // the application page's bytes.
  EXPECT_EQ(response.body, embedded_asset_table().get(c.served_key)) << "request " << c.request;
}

// Drops the first character, turning "/assets/x.js" into "assets/x.js". It is only given keys that
// start with a slash.
std::string without_leading_slash(const std::string& key) {
  return key.substr(1);
}

// Each case runs as its own test, named by its name field through the lambda at the end, so names
// must be unique letters and digits. BackslashInScriptPath cuts the eight characters of "/assets/"
// from the script key and joins the rest after a backslash. The ParentOf cases miss because
// asset_key keeps ".." as a literal component, so no entry carries that key.
INSTANTIATE_TEST_SUITE_P(
    EmbeddedTable, AssetRequestRule,
    testing::Values(
        RequestCase{"Root", "/", "/index.html", "text/html"},
        RequestCase{"Empty", "", "/index.html", "text/html"},
        RequestCase{"IndexPage", "/index.html", "/index.html", "text/html"},
        RequestCase{"IndexWithoutEnding", "/index", "/index.html", "text/html"},
        RequestCase{"IndexAsFolder", "/index/", "/index.html", "text/html"},
        RequestCase{"SplashPage", "/splashscreen.html", "/splashscreen.html", "text/html"},
        RequestCase{"SplashWithoutEnding", "/splashscreen", "/splashscreen.html", "text/html"},
        RequestCase{"Script", kScript, kScript, "text/javascript"},
        RequestCase{"Style", kStyle, kStyle, "text/css"},
        RequestCase{"ScriptWithoutLeadingSlash", without_leading_slash(kScript), kScript,
                    "text/javascript"},
        RequestCase{"EjectPicture", "/eject.svg", "/eject.svg", "image/svg+xml"},
        RequestCase{"SettingsPicture", "/settings.svg", "/settings.svg", "image/svg+xml"},
        RequestCase{"JunkPicture", "/junk.svg", "/junk.svg", "image/svg+xml"},
        RequestCase{"Icon", "/icon.png", "/icon.png", "image/png"},
        RequestCase{"SplashPicture", "/splash.png", "/splash.png", "image/png"},
        // Missing paths fall back to the application page, typed by its bytes...
        RequestCase{"MissingPicture", "/pictures/missing.png", "/index.html", "text/html"},
        RequestCase{"MissingPage", "/no-such-page", "/index.html", "text/html"},
        RequestCase{"AssetsFolder", "/assets/", "/index.html", "text/html"},
        // ...except that an ".svg" ending decides the type before the bytes are seen.
        RequestCase{"MissingSvg", "/missing.svg", "/index.html", "image/svg+xml"},
        // Percent-encoding, separators, "." and "..".
        RequestCase{"EncodedDot", "/icon%2Epng", "/icon.png", "image/png"},
        RequestCase{"EncodedName", "/%69%63%6f%6E.png", "/icon.png", "image/png"},
        RequestCase{"DotComponent", "/./icon.png", "/icon.png", "image/png"},
        RequestCase{"DoubleSlash", "//icon.png", "/icon.png", "image/png"},
        RequestCase{"Backslash", "\\icon.png", "/icon.png", "image/png"},
        RequestCase{"BackslashInScriptPath", "/assets\\" + kScript.substr(8), kScript,
                    "text/javascript"},
        RequestCase{"ParentOfAssets", "/assets/../icon.png", "/index.html", "text/html"},
        RequestCase{"ParentOfRoot", "/../icon.png", "/index.html", "text/html"},
        RequestCase{"EncodedParent", "/%2e%2e/icon.png", "/index.html", "text/html"},
        // Invalid UTF-8 after decoding becomes U+FFFD; a bad escape stays as it is.
        RequestCase{"InvalidUtf8", "/%ff.png", "/index.html", "text/html"},
        RequestCase{"BadEscape", "/icon%zz.png", "/index.html", "text/html"},
        // Keys are case-sensitive.
        RequestCase{"CapitalisedIcon", "/Icon.png", "/index.html", "text/html"},
        RequestCase{"CapitalisedPage", "/INDEX.HTML", "/index.html", "text/html"}),
    [](const auto& test) { return std::string(test.param.name); });

// asset_key treats both slash kinds as separators, drops empty and "." components and joins the
// rest behind one leading slash, keeping ".." as it stands.
TEST(AssetKey, JoinsComponentsAndKeepsParentReferences) {
  EXPECT_EQ(asset_key("a/b"), "/a/b");
  EXPECT_EQ(asset_key("a\\b/./c"), "/a/b/c");
  EXPECT_EQ(asset_key("a/../b"), "/a/../b");
  // A path of only dot components collapses to the bare root key.
  EXPECT_EQ(asset_key("."), "/");
}

// Only a percent sign followed by two hex digits of either case is decoded. A lone %, a single
// digit or a non-hex digit leave the text unchanged.
TEST(PercentDecode, DecodesPairsOfHexDigitsOnly) {
  EXPECT_EQ(percent_decode("a%20b%2Fc"), "a b/c");
  EXPECT_EQ(percent_decode("%"), "%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%g1"), "%g1");
  // Three escapes give three raw bytes, so percent_decode returns bytes and does not form
  // characters itself.
  EXPECT_EQ(percent_decode("%e2%82%ac"), "\xe2\x82\xac");
}

// Compresses at quality 5 into a buffer of the worst-case size, then shrinks it to the size the
// encoder writes back through `size`.
std::string brotli(std::string_view plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// "/about" names an entry whose stream does not decompress. Resolution then takes the
// "/about.html" candidate instead of serving the broken entry or falling back to the page.
TEST(AssetRequest, AnEntryThatDoesNotDecompressIsTreatedAsMissing) {
  const std::string page = brotli("<!doctype html><p>page</p>");
  const std::string about = brotli("<!doctype html><p>about</p>");
  // Half of a valid stream is a truncated stream, which the decoder must refuse.
  const std::string broken = about.substr(0, about.size() / 2);
  // Entries are given in path order, the order the embedded table is checked to keep.
  const AssetEntry entries[] = {{"/about", broken}, {"/about.html", about}, {"/index.html", page}};
  const AssetTable table(entries);

  const AssetResponse response = resolve_asset_request(table, "/about");
  EXPECT_EQ(response.key, "/about.html");
  EXPECT_EQ(text_of(response.body), "<!doctype html><p>about</p>");
}

// With no entries even the fallback page is missing, so the answer has an empty key and an empty
// body.
TEST(AssetRequest, ATableWithoutTheApplicationPageAnswersNothing) {
  const AssetTable table(std::span<const AssetEntry>{});
  const AssetResponse response = resolve_asset_request(table, "/x");
  EXPECT_TRUE(response.key.empty());
  EXPECT_TRUE(response.body.empty());
}

}  // namespace
}  // namespace pairloom::config
