// Blake3Hasher: the published BLAKE3 hash in its plain mode (no key), fed piece by piece.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <blake3.h>

namespace pairloom::engine {

using Blake3Digest = std::array<std::uint8_t, BLAKE3_OUT_LEN>;

class Blake3Hasher {
 public:
  Blake3Hasher();

  void update(std::span<const std::byte> bytes);

  // The digest of everything fed so far; the hasher may go on being fed.
  Blake3Digest finalize() const;

 private:
  blake3_hasher state_;
};

// 64 lower-case hexadecimal digits.
std::string to_hex(const Blake3Digest& digest);

}  // namespace pairloom::engine
