// The requested paths of an action, each once, found by their text. A large selection holds
// hundreds of thousands of paths: the index keeps a number per path, never a copy of its text
// or a node per entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pairloom {

class RequestedPaths {
 public:
  // `paths` must outlive the index and stay as it is.
  explicit RequestedPaths(const std::vector<std::string>& paths);

  // The distinct paths in the order of their first appearance, as indices into `paths`.
  const std::vector<std::uint32_t>& distinct() const { return distinct_; }
  // The position in distinct() of the path with this text, if requested.
  std::optional<std::size_t> find(std::string_view text) const;

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  std::size_t slot_of(std::string_view text) const;

  const std::vector<std::string>& paths_;
  std::vector<std::uint32_t> distinct_;
  std::vector<std::uint32_t> slots_;  // open addressing: positions in distinct_, or kEmpty
};

}  // namespace pairloom
