/*
 * Checks Blake3Hasher and to_hex against two fixed digests written as lower-case hex, and checks
 * that feeding input in pieces gives the same digest as feeding it at once.
 */
#include "engine/blake3_hasher.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace pairloom::engine {
namespace {

std::string digest_of(std::string_view text) {
  Blake3Hasher hasher;
  hasher.update(std::as_bytes(std::span(text.data(), text.size())));
  return to_hex(hasher.finalize());
}

TEST(Blake3HasherTest, GivesThePublishedDigestsInLowerCaseHex) {
  EXPECT_EQ(digest_of(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(digest_of("abc"), "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

TEST(Blake3HasherTest, FeedingInPiecesEqualsFeedingAtOnce) {
  const std::string text(5000, 'q');
  Blake3Hasher pieces;
  // 5,000 bytes in steps of 333 make fifteen full pieces and a last one of 5 bytes (5000 − 4995);
  // substr shortens that last piece.
  for (std::size_t at = 0; at < text.size(); at += 333) {
    const std::string_view piece = std::string_view(text).substr(at, 333);
    pieces.update(std::as_bytes(std::span(piece.data(), piece.size())));
  }
  EXPECT_EQ(to_hex(pieces.finalize()), digest_of(text));
}

}  // namespace
}  // namespace pairloom::engine
