/*
 * Decodes one whole brotli stream into a growing vector. The decoder gets 4096-byte slices of
 * input, and the 4096-byte stack buffer is drained after every call. The unique_ptr releases the
 * decoder handle on every return.
 */
#include "config/brotli_stream.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>

#include <brotli/decode.h>

namespace pairloom::config {
namespace {

constexpr std::size_t kStep = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

std::optional<std::vector<std::uint8_t>> decompress_brotli(std::string_view stream) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<std::uint8_t> plain;
  plain.reserve(stream.size());
  std::uint8_t chunk[kStep];

  const auto* input = reinterpret_cast<const std::uint8_t*>(stream.data());
  std::size_t consumed = 0;
  for (;;) {
    // Hand the decoder at most one step of input at a time.
    std::size_t step_in = std::min(kStep, stream.size() - consumed);
    const std::uint8_t* next_in = input + consumed;
    const std::size_t step_size = step_in;
    std::size_t available_out = kStep;
    std::uint8_t* next_out = chunk;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &step_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder lowers step_in to the bytes it left unread, so step_size minus step_in is what
    // it used.
    consumed += step_size - step_in;
    plain.insert(plain.end(), chunk, next_out);

    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean it is not the stream we stored.
        if (consumed != stream.size()) return std::nullopt;
        return plain;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // The output buffer was full; the loop runs again with the input that is left.
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // An empty stream also ends here, since the decoder wants input and none is left.
        if (consumed == stream.size()) return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace pairloom::config
