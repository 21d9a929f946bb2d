#include "engine/format_size.hpp"

#include <gtest/gtest.h>

namespace pairloom {
namespace {

struct SizeCase {
  std::uint64_t bytes;
  const char* text;
};

TEST(FormatSize, FollowsTheUnitThresholdsAndRoundsTiesToEven) {
  const SizeCase cases[] = {
      {0, "0.0 KB"},
      {51, "0.0 KB"},
      {52, "0.1 KB"},
      {256, "0.2 KB"},
      {768, "0.8 KB"},
      {1024, "1.0 KB"},
      {1280, "1.2 KB"},
      {1048575, "1024.0 KB"},
      {1048576, "1024.0 KB"},
      {1048577, "1.0 MB"},
      {1572864, "1.5 MB"},
      {1073741824, "1024.0 MB"},
      {1073741825, "1.0 GB"},
      {5368709120, "5.0 GB"},
      {1099511627776, "1024.0 GB"},
      {18446744073709551615ull, "17179869184.0 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace pairloom
