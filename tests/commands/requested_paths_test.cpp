#include "removal/requested_paths.hpp"

#include <gtest/gtest.h>

namespace pairloom {
namespace {

TEST(RequestedPaths, KeepsTheFirstOfEachPathInOrderAndFindsEveryOneByItsText) {
  // Enough paths that probes run into each other and wrap around the table's end; some
  // given twice or more, some differing only at their end, one empty.
  std::vector<std::string> paths;
  for (int i = 0; i < 5000; ++i) paths.push_back("/data/tree/" + std::to_string(i % 3000));
  paths.push_back("/data/tree/1");
  paths.push_back("/data/tree/1 ");
  paths.push_back("");
  const RequestedPaths requested(paths);

  ASSERT_EQ(requested.distinct().size(), 3002u);
  for (std::size_t i = 0; i < 3000; ++i) EXPECT_EQ(requested.distinct()[i], i);
  EXPECT_EQ(requested.distinct()[3000], 5001u);
  EXPECT_EQ(requested.distinct()[3001], 5002u);
  for (std::size_t d = 0; d < requested.distinct().size(); ++d) {
    EXPECT_EQ(requested.find(paths[requested.distinct()[d]]), d);
  }
  for (const char* absent : {"/data/tree/3000", "/data/tree", "/data/tree/1  ", "/"}) {
    EXPECT_EQ(requested.find(absent), std::nullopt) << absent;
  }
}

TEST(RequestedPaths, AnEmptyListFindsNothing) {
  const std::vector<std::string> none;
  const RequestedPaths requested(none);
  EXPECT_TRUE(requested.distinct().empty());
  EXPECT_EQ(requested.find(""), std::nullopt);
}

}  // namespace
}  // namespace pairloom
