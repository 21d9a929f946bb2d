#include "engine/blake3_hasher.hpp"

namespace pairloom::engine {

namespace {

// BLAKE3 detects the processor's features on first use and keeps them in a plain global.
// Detecting them once, under the guard of a local static, keeps hashers on many threads
// from racing on that global.
bool detect_processor_features() {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  const std::uint8_t byte = 0;
  blake3_hasher_update(&hasher, &byte, 1);
  std::uint8_t digest[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&hasher, digest, sizeof digest);
  return true;
}

}  // namespace

Blake3Hasher::Blake3Hasher() {
  static const bool detected = detect_processor_features();
  (void)detected;
  blake3_hasher_init(&state_);
}

void Blake3Hasher::update(std::span<const std::byte> bytes) {
  blake3_hasher_update(&state_, bytes.data(), bytes.size());
}

Blake3Digest Blake3Hasher::finalize() const {
  Blake3Digest digest{};
  blake3_hasher_finalize(&state_, digest.data(), digest.size());
  return digest;
}

std::string to_hex(const Blake3Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(digest.size() * 2, '\0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 0x0f];
  }
  return text;
}

}  // namespace pairloom::engine
