/*
 * Lower-cases UTF-8 text: a byte loop handles pure ASCII, and ICU's root-locale case map handles
 * anything else.
 */
#include "engine/lower_case.hpp"

#include <cstdint>

#include <unicode/ucasemap.h>

namespace pairloom::engine {
namespace {

const UCaseMap* root_case_map() {
  // Made once, thread-safely, as a function-local static; if the open fails, every later call gets
  // null.
  static const UCaseMap* map = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* created = ucasemap_open("", 0, &status);
    return U_SUCCESS(status) ? created : nullptr;
  }();
  return map;
}

}  // namespace

void to_lower_into(std::string_view text, std::string& out) {
  out.assign(text);
  bool ascii = true;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // At the first byte of 0x80 or above the loop stops, and ICU lower-cases the whole of `text`
  // afresh, not the partly edited copy.
  if (ascii) return;

  const UCaseMap* map = root_case_map();
  if (map == nullptr) return;
  // Mostly enough; ICU tells the exact length when it is not.
  std::string lowered(text.size() * 3 + 4, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = ucasemap_utf8ToLower(map, lowered.data(), static_cast<int32_t>(lowered.size()),
                                        text.data(), static_cast<int32_t>(text.size()), &status);
  // For 10 input bytes the first try offers 34; on overflow ICU has returned the length it needs,
  // and the retry uses exactly that.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    lowered.assign(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    length = ucasemap_utf8ToLower(map, lowered.data(), length, text.data(),
                                  static_cast<int32_t>(text.size()), &status);
  }
  if (U_FAILURE(status)) return;
  lowered.resize(static_cast<std::size_t>(length));
  out = std::move(lowered);
}

std::string to_lower(std::string_view text) {
  std::string out;
  to_lower_into(text, out);
  return out;
}

}  // namespace pairloom::engine
