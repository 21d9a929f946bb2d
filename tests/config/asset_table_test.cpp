/*
 * Checks the embedded asset table against the page build on disk. Every built file must be present
 * under "/" plus its relative path, in sorted order, and each entry must decompress to that file's
 * bytes. Lookup must be exact and case-sensitive, and the default window icon must be a 32-pixel
 * RGBA image. decompress_brotli is tested on streams made here with the Brotli encoder, both whole
 * and damaged. PAIRLOOM_UI_DIST names the build folder and must be defined at compile time.
 */
#include "config/asset_table.hpp"

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "config/brotli_stream.hpp"
#include "config/embedded_assets.hpp"

namespace pairloom::config {
namespace {

namespace fs = std::filesystem;

// Sizes the buffer from the file system first, then reads that many bytes in binary mode so line
// endings stay as they are.
std::string read_file(const fs::path& path) {
  std::string bytes(fs::file_size(path), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

TEST(EmbeddedAssets, HoldEveryFileOfThePageBuildSortedByPath) {
  std::set<std::string> built;
  for (const auto& file : fs::recursive_directory_iterator(PAIRLOOM_UI_DIST)) {
    if (file.is_regular_file()) {
      std::string key = "/";
      // Builds keys in the table's form, with forward slashes on every platform through
      // generic_string.
      key += file.path().lexically_relative(PAIRLOOM_UI_DIST).generic_string();
      built.insert(std::move(key));
    }
  }
  std::set<std::string> embedded;
  std::string previous;
  for (const AssetEntry& entry : embedded_asset_table().list()) {
    // Strictly increasing paths prove both the sort and the absence of duplicates; the first
    // comparison is against the empty string.
    EXPECT_LT(previous, entry.path);
    previous = std::string(entry.path);
    embedded.insert(previous);
  }
  // Comparing the sets catches both files left out of the table and entries with no built file.
  EXPECT_EQ(embedded, built);
  for (const char* key : {"/index.html", "/splashscreen.html", "/icon.png", "/splash.png",
                          "/settings.svg", "/junk.svg", "/eject.svg"}) {
    EXPECT_TRUE(embedded.contains(key)) << key;
  }
}

TEST(EmbeddedAssets, EveryEntryDecompressesToTheBuiltFile) {
  for (const AssetEntry& entry : embedded_asset_table().list()) {
    const auto plain = embedded_asset_table().get(entry.path);
    ASSERT_TRUE(plain) << entry.path;
    const std::string expected =
        read_file(fs::path(PAIRLOOM_UI_DIST) / fs::path(entry.path).relative_path());
    EXPECT_EQ(std::string(plain->begin(), plain->end()), expected) << entry.path;
    // A stored stream may exceed its file by fewer than 16 bytes, which bounds the cost of files
    // that do not shrink.
    EXPECT_LT(entry.data.size(), expected.size() + 16) << entry.path;
  }
}

TEST(EmbeddedAssets, LookupIsExactAndCaseSensitive) {
  EXPECT_NE(embedded_asset_table().find("/icon.png"), nullptr);
  EXPECT_EQ(embedded_asset_table().find("/Icon.png"), nullptr);
  EXPECT_EQ(embedded_asset_table().find("icon.png"), nullptr);
  EXPECT_EQ(embedded_asset_table().find("/icon.png/"), nullptr);
  EXPECT_FALSE(embedded_asset_table().get("/nothing"));
}

TEST(EmbeddedAssets, DefaultWindowIconIsTheProductIconAt32Pixels) {
  const auto icon = default_window_icon_rgba();
  ASSERT_EQ(icon.size(), 32u * 32u * 4u);
  // The icon is opaque in its middle, whatever its corners are.
  const std::size_t centre = (16 * 32 + 16) * 4;
  EXPECT_EQ(icon[centre + 3], 255);
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < icon.size(); i += 4) {
    // Packs each pixel's four bytes into one value. More than two distinct values rules out a
    // blank or two-colour image.
    colours.insert(icon[i] << 24 | icon[i + 1] << 16 | icon[i + 2] << 8 | icon[i + 3]);
  }
  EXPECT_GT(colours.size(), 2u);
}

std::string compress(std::string_view plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// The fixed seed gives the same data on every run, and values below 64 leave room for compression
// without being one repeated byte.
std::string noise(std::size_t size) {
  std::mt19937 random(7);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random() % 64);  // compressible, not trivially
  return out;
}

TEST(DecompressBrotli, RoundTripsAcrossManySteps) {
  // Covers the empty input, a single byte, sizes on either side of 4096 and one large input.
  for (const std::size_t size : {0, 1, 4095, 4096, 4097, 100'000}) {
    const std::string plain = noise(size);
    const auto out = decompress_brotli(compress(plain));
    ASSERT_TRUE(out) << size;
    EXPECT_EQ(std::string(out->begin(), out->end()), plain) << size;
  }
}

// A stream missing its last byte, one cut short, one with an extra trailing byte, empty input and
// plain text must all yield no value, never a partial result.
TEST(DecompressBrotli, RefusesDamagedStreamsWholly) {
  const std::string stream = compress(noise(50'000));
  EXPECT_FALSE(decompress_brotli(stream.substr(0, stream.size() - 1)));
  EXPECT_FALSE(decompress_brotli(stream.substr(0, 6000)));
  EXPECT_FALSE(decompress_brotli(stream + "x"));
  EXPECT_FALSE(decompress_brotli(""));
  EXPECT_FALSE(decompress_brotli("not a brotli stream at all"));
}

}  // namespace
}  // namespace pairloom::config
