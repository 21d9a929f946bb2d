/*
 * Parses semantic version text into its numbers and labels, and builds the program's fixed package
 * details from it. make_package_details passes on any parse failure as its own.
 */
#include "config/package_details.hpp"

#include <charconv>

namespace pairloom::config {
namespace {

bool parse_number(std::string_view digits, std::uint64_t& value) {
  // Rejects empty fields and leading zeros such as "07"; a lone "0" passes.
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size();
}

bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    // An empty identifier fails: from "..", from a leading or trailing dot, or from empty text.
    if (end == start) return false;
    for (char c : text.substr(start, end - start)) {
      const bool allowed =
          (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!allowed) return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  const auto fail = [&] { return Failure{"invalid version \"" + std::string(text) + "\""}; };
  SemanticVersion version;
  std::string_view rest = text;
  // "+" is split off first, so "1.2.3-rc.1+b.5" yields build "b.5", then pre-release "rc.1", then
  // "1.2.3".
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(version.build)) return fail();
    rest = rest.substr(0, plus);
  }
  // Only the first "-" splits, so "rc-1" stays one pre-release identifier.
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(version.pre_release)) return fail();
    rest = rest.substr(0, dash);
  }
  const std::size_t first = rest.find('.');
  const std::size_t second = first == std::string_view::npos ? first : rest.find('.', first + 1);
  // Fewer than two dots, as in "1.2", fails here.
  if (second == std::string_view::npos) return fail();
  if (!parse_number(rest.substr(0, first), version.major) ||
      !parse_number(rest.substr(first + 1, second - first - 1), version.minor) ||
      !parse_number(rest.substr(second + 1), version.patch)) {
    return fail();
  }
  return version;
}

Result<PackageDetails> make_package_details() {
  auto version = parse_semantic_version("25.8.0");
  if (!version) return Failure{version.error()};
  return PackageDetails{"Pairloom", std::move(*version), "Quorvin",
                        "Best Find duplicate files on your disk", "QV-Pairloom"};
}

}  // namespace pairloom::config
