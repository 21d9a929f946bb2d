#include "config/glob_pattern.hpp"

namespace pairloom::config {
namespace {

bool piece_matches_at(std::string_view piece, std::string_view text, std::size_t at) {
  if (at + piece.size() > text.size()) return false;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] != '?' && piece[i] != text[at + i]) return false;
  }
  return true;
}

}  // namespace

GlobPattern::GlobPattern(std::string_view pattern) : text_(pattern) {
  anchored_start_ = !pattern.starts_with('*');
  anchored_end_ = !pattern.ends_with('*');
  std::size_t start = 0;
  while (start <= pattern.size()) {
    std::size_t star = pattern.find('*', start);
    if (star == std::string_view::npos) star = pattern.size();
    if (star > start || pieces_.empty()) pieces_.emplace_back(pattern.substr(start, star - start));
    start = star + 1;
  }
}

bool GlobPattern::matches(std::string_view text) const {
  const bool has_star = text_.find('*') != std::string::npos;
  if (!has_star) {
    return text.size() == text_.size() && piece_matches_at(text_, text, 0);
  }
  // With at least one star, the first piece is pinned to the start and the last to the end
  // (when the pattern does not begin or end with a star); the middle pieces are found
  // greedily from the left, which is enough when stars separate them.
  std::size_t first = 0;
  std::size_t last = pieces_.size();
  std::size_t position = 0;
  std::size_t end = text.size();
  if (anchored_start_) {
    if (!piece_matches_at(pieces_.front(), text, 0)) return false;
    position = pieces_.front().size();
    first = 1;
  }
  if (anchored_end_ && last > first) {
    const std::string& tail = pieces_.back();
    if (tail.size() > end - position || !piece_matches_at(tail, text, end - tail.size())) {
      return false;
    }
    end -= tail.size();
    --last;
  }
  for (std::size_t i = first; i < last; ++i) {
    const std::string& piece = pieces_[i];
    if (piece.empty()) continue;
    bool found = false;
    for (std::size_t at = position; at + piece.size() <= end; ++at) {
      if (piece_matches_at(piece, text, at)) {
        position = at + piece.size();
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return position <= end;
}

}  // namespace pairloom::config
