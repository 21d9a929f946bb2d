/*
 * Chooses the MIME type of an asset response. content_type_for first checks for an ".svg" ending.
 * Then sniff_content_type compares the leading bytes against fixed signatures and the HTML tag
 * list in looks_like_html. Last, the text after the path's final dot is looked up, falling back to
 * "text/html".
 */
#include "config/content_type.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace pairloom::config {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix,
                 std::size_t offset = 0) {
  // The length check keeps every compared byte in range, so a buffer that is too short never
  // matches.
  if (bytes.size() < offset + prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (bytes[offset + i] != static_cast<std::uint8_t>(prefix[i])) return false;
  }
  return true;
}

// Only ASCII lower-case letters change; every other byte, including those above 127, is returned
// as it is.
std::uint8_t to_upper(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

// The HTML signature of the WHATWG sniffing rules: after leading white space, one of these
// tags (any case) followed by a space or ">".
bool looks_like_html(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::string_view, 17> kTags = {"<!DOCTYPE HTML",
                                                             "<HTML",
                                                             "<HEAD",
                                                             "<SCRIPT",
                                                             "<IFRAME",
                                                             "<H1",
                                                             "<DIV",
                                                             "<FONT",
                                                             "<TABLE",
                                                             "<A",
                                                             "<STYLE",
                                                             "<TITLE",
                                                             "<B",
                                                             "<BODY",
                                                             "<BR",
                                                             "<P",
                                                             "<!--"};
  std::size_t start = 0;
  while (start < bytes.size() &&
         (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\n' ||
          bytes[start] == '\r' || bytes[start] == '\f')) {
    ++start;
  }
  for (std::string_view tag : kTags) {
    // The "+ 1" reserves the byte that must follow the tag, so bytes that end right after "<HTML"
    // are not taken as HTML.
    if (bytes.size() < start + tag.size() + 1) continue;
    bool match = true;
    for (std::size_t i = 0; i < tag.size() && match; ++i) {
      match = to_upper(bytes[start + i]) == static_cast<std::uint8_t>(tag[i]);
    }
    // This byte tells apart tags that share a start: "<BODY>" fails as "<B" because "O" follows,
    // and then matches as "<BODY".
    const std::uint8_t after = bytes[start + tag.size()];
    if (match && (after == ' ' || after == '>')) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kSignatures = {{
      {"\x89PNG\r\n\x1a\n"sv, "image/png"sv},
      {"\xff\xd8\xff"sv, "image/jpeg"sv},
      {"GIF87a"sv, "image/gif"sv},
      {"GIF89a"sv, "image/gif"sv},
      {"\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"sv},
      {"%PDF-"sv, "application/pdf"sv},
      {"wOFF"sv, "font/woff"sv},
      {"wOF2"sv, "font/woff2"sv},
      {"\x00"
       "asm"sv,
       "application/wasm"sv},
  }};
  // Signatures are tried in table order, all compared from offset zero, and the first match wins.
  for (const auto& [signature, type] : kSignatures) {
    if (starts_with(bytes, signature)) return type;
  }
  // This format needs two checks, the second at byte offset 8.
  if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return "image/webp";
  if (looks_like_html(bytes)) return "text/html";
  // XML is only reported when no signature and no HTML tag matched.
  if (starts_with(bytes, "<?xml")) return "text/xml";
  return std::nullopt;
}

std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> bytes) {
  if (path.ends_with(".svg")) return "image/svg+xml";
  if (auto sniffed = sniff_content_type(bytes); sniffed && *sniffed != "text/plain") {
    return *sniffed;
  }

  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kEndings = {{
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
  }};
  // rfind looks at the whole path, so the ending may contain "/": "dir.v2/file" gives "v2/file",
  // which is unknown.
  const std::size_t dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view ending = path.substr(dot + 1);
    for (const auto& [known, type] : kEndings) {
      // Endings compare case-sensitively, so "MAIN.JS" finds nothing here and falls through to
      // HTML.
      if (ending == known) return type;
    }
  }
  // A path with no dot, such as "about", is served as HTML unless its bytes matched a signature.
  return "text/html";
}

}  // namespace pairloom::config
