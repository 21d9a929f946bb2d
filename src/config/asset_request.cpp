/*
 * Maps a requested URL path to an asset table entry and its content type. percent_decode and
 * asset_key turn the raw path into a table key; resolve_asset_request tries a fixed list of
 * candidate paths in order and passes the first found entry's bytes to content_type_for.
 */
#include "config/asset_request.hpp"

#include <array>
#include <optional>

#include "config/content_type.hpp"
#include "platform/utf8.hpp"

namespace pairloom::config {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bounds test keeps both hex digits inside the text, so a "%2" at the very end is copied
    // unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // "<=" lets the last component, after the final separator, be read; for "a//./b\c" the key is
  // "/a/b/c".
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

AssetResponse resolve_asset_request(const AssetTable& table, std::string_view url_path) {
  // Only one trailing "/" is dropped; for "/docs/" the keys tried are "/docs", "/docs.html",
  // "/docs/index.html" and then "/index.html".
  if (url_path.ends_with('/')) url_path.remove_suffix(1);
  std::string path = to_valid_utf8(percent_decode(url_path));
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html",
                                                 "index.html"};
  for (const std::string& candidate : candidates) {
    std::string key = asset_key(candidate);
    if (auto bytes = table.get(key)) {
      // The type is judged from the requested path, not from the candidate that matched.
      const std::string_view type = content_type_for(path, *bytes);
      return {std::move(*bytes), type, std::move(key)};
    }
  }
  return {};
}

}  // namespace pairloom::config
