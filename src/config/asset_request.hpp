// The asset scheme's rule: which table entry answers a requested URL path, and as what type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_table.hpp"

namespace pairloom::config {

struct AssetResponse {
  std::vector<std::uint8_t> body;
  std::string_view content_type;
  std::string key;  // the entry that was served
};

// Percent-decodes the path; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// The table key for a path: "/" and the path's components joined by "/", where "/" and "\"
// both separate, "." components and empty ones are dropped and ".." stays as it is.
std::string asset_key(std::string_view path);

// Finds the entry for the path of a requested URL: the path itself, then with ".html", then
// with "/index.html", then the application page. Every request is answered as long as
// "/index.html" is in the table; an empty body and type mean even that is missing.
AssetResponse resolve_asset_request(const AssetTable& table, std::string_view url_path);

}  // namespace pairloom::config
