/*
 * Checks and repairs UTF-8. valid_sequence measures the sequence that starts at one byte, and both
 * public functions walk the text with it, one sequence at a time. is_valid_utf8 stops at the first
 * invalid sequence. to_valid_utf8 copies each valid sequence and replaces each invalid one with
 * U+FFFD, skipping the bytes counted in `bad`.
 */
#include "platform/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace pairloom {
namespace {

// Length of the valid UTF-8 sequence at `at`, or 0 with `bad` set to the number of bytes
// that form its maximal invalid subpart (at least 1).
std::size_t valid_sequence(std::string_view s, std::size_t at, std::size_t& bad) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(at);
  bad = 1;
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // These are the standard's narrower second-byte ranges: E0 and F0 bar overlong forms, ED bars
    // surrogates, and F4 bars code points above U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= s.size()) {
      bad = i;
      return 0;
    }
    const std::uint8_t next = byte(at + i);
    const std::uint8_t lo = i == 1 ? low : 0x80;
    const std::uint8_t hi = i == 1 ? high : 0xBF;
    if (next < lo || next > hi) {
      // The lead byte and the i-1 bytes that fitted form the invalid part. For example, with E0
      // 80, 80 is below A0, so bad is 1 and 80 is then replaced on its own.
      bad = i;
      return 0;
    }
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0, bad = 0; at < bytes.size();) {
    const std::size_t length = valid_sequence(bytes, at, bad);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  // Valid input is copied once, with no rebuilding.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t at = 0, bad = 0; at < bytes.size();) {
    const std::size_t length = valid_sequence(bytes, at, bad);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      at += bad;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace pairloom
