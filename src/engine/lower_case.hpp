// The Unicode default lower-case mapping, the one case rule of every text comparison that
// ignores case (file categories, folder exclusions).
#pragma once

#include <string>
#include <string_view>

namespace pairloom::engine {

// Lower-cases UTF-8 text by the Unicode default mapping (not only A to Z: the Kelvin sign
// becomes k, an upper-case umlaut its lower-case form). Thread-safe.
std::string to_lower(std::string_view text);

// The same into `out`, reusing its storage; for callers that lower-case many texts.
void to_lower_into(std::string_view text, std::string& out);

}  // namespace pairloom::engine
