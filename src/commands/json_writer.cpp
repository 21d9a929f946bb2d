/*
 * Appends JSON string and unsigned integer values to a caller's buffer. append_string copies each
 * run of plain bytes in one append and escapes only the quote, the backslash and control bytes
 * below 0x20. Bytes 0x80 and above pass through unchanged, so UTF-8 text stays as it is.
 */
#include "commands/json_writer.hpp"

#include <charconv>

namespace pairloom::json {

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Start of the run of bytes not yet copied; it is flushed before each escape and once at the
  // end.
  std::size_t clean_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const char* escape = nullptr;
    switch (c) {
      case '"':
        escape = "\\\"";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\b':
        escape = "\\b";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\f':
        escape = "\\f";
        break;
      case '\r':
        escape = "\\r";
        break;
      default:
        // A byte of 0x20 or more leaves the loop step without copying; it goes out later with the
        // rest of its run.
        if (c >= 0x20) continue;
    }
    out.append(text.substr(clean_from, i - clean_from));
    clean_from = i + 1;
    if (escape != nullptr) {
      out += escape;
    } else {
      const char unicode[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(unicode, sizeof unicode);
    }
  }
  out.append(text.substr(clean_from));
  out += '"';
}

void append_u64(std::string& out, std::uint64_t value) {
  char digits[20];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;  // 20 digits always suffice for 64 bits
  out.append(digits, end);
}

}  // namespace pairloom::json
