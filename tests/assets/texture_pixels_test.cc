#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/texture_picture.h"
#include "base/data_error.h"
#include "texture/texture.h"

namespace {

using assets::Undecodable;
using Bytes = std::vector<uint8_t>;

bundle::Texture2D Texture(std::span<const uint8_t> bytes, int64_t width, int64_t height,
                          std::optional<int> format) {
  bundle::Texture2D t;
  t.fields.width = width;
  t.fields.height = height;
  t.fields.format = format;
  t.bytes.assign(bytes.begin(), bytes.end());
  return t;
}

img::Image Pixels(std::span<const uint8_t> bytes, int64_t width, int64_t height,
                  std::optional<int> format, Undecodable rule = Undecodable::kGuessByByteCount) {
  return assets::TexturePixels(Texture(bytes, width, height, format), rule);
}

Bytes Sample() {
  Bytes data(80);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  return data;
}

TEST(TexturePixels, WithoutADecodableFormatRawRgbaWhenThereAreEnoughBytesElseEtc) {
  // A 4 x 4 texture without a format, or in one texture/ does not decode: 64 bytes and more are raw
  // RGBA; 63 down to 16 are ETC2 RGBA8, 15 down to 8 ETC2 RGB; fewer fail.
  const Bytes data = Sample();
  const std::span<const uint8_t> d(data);
  const img::Image raw = img::FromRaw(4, 4, d.first(64));
  EXPECT_EQ(Pixels(d.first(64), 4, 4, std::nullopt), raw);
  EXPECT_EQ(Pixels(d.first(64), 4, 4, 30), raw);  // PVRTC_RGB2
  EXPECT_EQ(Pixels(d, 4, 4, std::nullopt), raw);  // mipmaps after the first level
  EXPECT_EQ(Pixels(d.first(63), 4, 4, std::nullopt),
            texture::DecodeTexture(texture::TextureFormat::kETC2_RGBA8, 4, 4, d.first(16)));
  EXPECT_EQ(Pixels(d.first(15), 4, 4, std::nullopt),
            texture::DecodeTexture(texture::TextureFormat::kETC2_RGB, 4, 4, d.first(8)));
  EXPECT_THROW(Pixels(d.first(7), 4, 4, std::nullopt), img::ImageError);
  EXPECT_THROW(Pixels({}, 4, 4, std::nullopt), img::ImageError);  // stream size 0
  EXPECT_EQ(Pixels({}, 0, 0, std::nullopt).px.size(), 0u);
  EXPECT_THROW(Pixels(d, -1, 4, std::nullopt), img::ImageError);
  EXPECT_THROW(Pixels(d, 65536, 65536, std::nullopt), img::ImageError);
  EXPECT_THROW(Pixels(d, 2147483647, 2147483647, std::nullopt), img::ImageError);
}

TEST(TexturePixels, ByItsFormatWhicheverTheRule) {
  const Bytes data = Sample();
  using F = texture::TextureFormat;
  // 64 bytes would be raw RGBA by the count; the format says otherwise.
  for (const Undecodable rule : {Undecodable::kRefuse, Undecodable::kGuessByByteCount}) {
    for (const F f : {F::kRGB565, F::kDXT5, F::kETC2_RGBA1, F::kASTC_RGBA_4x4, F::kRGBA32}) {
      SCOPED_TRACE(texture::FormatName(static_cast<int>(f)));
      const std::span<const uint8_t> d = std::span<const uint8_t>(data).first(64);
      EXPECT_EQ(Pixels(d, 4, 4, static_cast<int>(f), rule), texture::DecodeTexture(f, 4, 4, d));
    }
    // Crunched: refused by name, whatever the byte count.
    try {
      Pixels(data, 4, 4, static_cast<int>(F::kDXT5Crunched), rule);
      ADD_FAILURE() << "crunched decoded";
    } catch (const img::ImageError& e) {
      EXPECT_NE(std::string(e.what()).find("DXT5Crunched"), std::string::npos) << e.what();
    }
    // Too few bytes for the format: no fallback.
    EXPECT_THROW(Pixels(std::span<const uint8_t>(data).first(63), 4, 4, static_cast<int>(F::kRGBA32),
                        rule),
                 img::ImageError);
  }
}

// A painting's texture is never guessed: no format, or one that is not decoded, is refused
// where a face texture of the same bytes would be read by its byte count.
TEST(TexturePixels, RefusedRatherThanGuessedForPaintings) {
  const Bytes data = Sample();
  const std::span<const uint8_t> d = std::span<const uint8_t>(data).first(64);
  EXPECT_THROW(Pixels(d, 4, 4, std::nullopt, Undecodable::kRefuse), base::DataError);
  EXPECT_THROW(Pixels(d, 4, 4, 30, Undecodable::kRefuse), texture::TextureError);  // PVRTC_RGB2
  EXPECT_THROW(Pixels(d, -1, 4, 4, Undecodable::kRefuse), img::ImageError);
}

}  // namespace
