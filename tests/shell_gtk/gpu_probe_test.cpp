/*
 * Checks has_gpu_render_node against small device folders built in a temporary tree. The first
 * test expects true only where a renderD node sits among the entries, and false for a missing
 * folder or a card node alone. The second test runs as root and makes a node that only its owner
 * can open. It then calls the probe as an unprivileged user and expects the probe to report no
 * GPU.
 */
#include "shell/gtk/gpu_probe.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/temp_tree.hpp"
#include "../support/unprivileged.hpp"

namespace pairloom::shell::gtk {
namespace {

TEST(GpuProbe, OnlyARenderNodeTheUserMayOpenCounts) {
  struct Case {
    const char* label;
    std::vector<const char*> nodes;
    bool gpu;
  };
  const std::vector<Case> cases = {
      {"no device folder", {}, false},
      {"a display node only", {"card0"}, false},
      {"a render node", {"card0", "renderD128"}, true},
      {"a render node beside a folder of links", {"by-path/", "renderD129"}, true},
  };
  for (const Case& c : cases) {
    // Each failure then names its case, since all four cases share one test body.
    SCOPED_TRACE(c.label);
    testing::TempTree tree;
    // The "no device folder" case adds no nodes, so dri is never made and the probe is handed a
    // path that does not exist.
    for (const char* node : c.nodes) {
      const std::string name = std::string("dri/") + node;
      // A name ending in '/' stands for a folder, so "by-path/" makes dri/by-path beside the node
      // rather than a file.
      if (name.ends_with('/')) {
        tree.make_folder(name);
      } else {
        ::chmod(tree.write(name, "").c_str(), 0666);
      }
    }
    EXPECT_EQ(has_gpu_render_node(tree.path("dri")), c.gpu);
  }
}

TEST(GpuProbe, ARenderNodeOutsideTheUsersGroupsDoesNotCount) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a node that another user cannot open";
  const auto base = testing::temp_folder_others_can_reach();
  if (!base) GTEST_SKIP() << testing::kNoReachableTempText;
  testing::TempTree tree(*base);
  tree.make_folder("dri");
  ::chmod(tree.write("dri/renderD128", "").c_str(), 0600);
  const auto seen = testing::run_unprivileged(
      [&] { return std::string(has_gpu_render_node(tree.path("dri")) ? "gpu" : "none"); });
  // An empty result means the unprivileged run itself failed, which is a different failure from a
  // wrong answer.
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, "none");
}

}  // namespace
}  // namespace pairloom::shell::gtk
