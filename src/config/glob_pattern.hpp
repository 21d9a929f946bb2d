// GlobPattern: "*" matches any run of characters, "?" any one character, everything else
// itself. Used for window labels and the opener's URL scope.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pairloom::config {

class GlobPattern {
 public:
  explicit GlobPattern(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }

 private:
  // The pattern cut at each "*": every piece must appear in order, "?" standing for any
  // one character inside a piece.
  std::string text_;
  std::vector<std::string> pieces_;
  bool anchored_start_ = true;
  bool anchored_end_ = true;
};

}  // namespace pairloom::config
