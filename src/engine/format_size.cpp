#include "engine/format_size.hpp"

#include <charconv>

namespace pairloom {

std::string format_size(std::uint64_t bytes) {
  constexpr std::uint64_t kKilo = 1024;
  constexpr std::uint64_t kMega = kKilo * 1024;
  constexpr std::uint64_t kGiga = kMega * 1024;
  const char* unit = " KB";
  double scale = 1.0 / static_cast<double>(kKilo);
  if (bytes > kGiga) {
    unit = " GB";
    scale = 1.0 / static_cast<double>(kGiga);
  } else if (bytes > kMega) {
    unit = " MB";
    scale = 1.0 / static_cast<double>(kMega);
  }
  // The divisors are powers of two, so the product is exact; to_chars then rounds the
  // exact binary value to one decimal, ties to even.
  const double value = static_cast<double>(bytes) * scale;
  char buffer[48];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  std::string text(buffer, error == std::errc{} ? end : buffer);
  text += unit;
  return text;
}

}  // namespace pairloom
