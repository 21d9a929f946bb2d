// Compact JSON written straight into one growing buffer: no white space, keys in the
// caller's order, strings escaped as the page's reader expects, integers from their value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pairloom::json {

void append_string(std::string& out, std::string_view text);
void append_u64(std::string& out, std::uint64_t value);
inline void append_bool(std::string& out, bool value) {
  out += value ? "true" : "false";
}
inline void append_null(std::string& out) {
  out += "null";
}

// Writes "key": (with the separating comma when the object already has a member).
inline void append_key(std::string& out, std::string_view key, bool first) {
  if (!first) out += ',';
  append_string(out, key);
  out += ':';
}

inline std::string encode_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_string(out, text);
  return out;
}

}  // namespace pairloom::json
