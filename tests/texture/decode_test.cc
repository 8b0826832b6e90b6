// The entry point: byte counts per format, refusals (format, size, short data) all
// as TextureError with a message that names the cause, the row order, and the
// hand-worked values of the uncompressed and packed formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texture/texture.h"

namespace {

using texture::TextureError;
using texture::TextureFormat;

TEST(TextureDecode, ByteCountsFollowPixelsOrBlocks) {
  struct Count {
    TextureFormat format;
    int width, height;
    size_t bytes;
  };
  // Block formats round each side up to whole blocks before multiplying by the block's bytes.
  // ETC2_RGB at 5x5 is 2 x 2 blocks of 8 bytes, 32; BC7 at 8x9 is 2 x 3 blocks of 16, 96; ASTC 5x5
  // at 11x5 is 3 x 1 blocks of 16, 48. A zero side gives 0 bytes and is no error.
  const Count counts[] = {
      {TextureFormat::kRGBA32, 3, 5, 60},        {TextureFormat::kRGB24, 3, 5, 45},
      {TextureFormat::kAlpha8, 3, 5, 15},        {TextureFormat::kRGB565, 3, 5, 30},
      {TextureFormat::kETC2_RGB, 5, 5, 32},      {TextureFormat::kETC2_RGBA8, 5, 5, 64},
      {TextureFormat::kEAC_RG, 4, 4, 16},        {TextureFormat::kDXT1, 1, 1, 8},
      {TextureFormat::kBC7, 8, 9, 96},           {TextureFormat::kASTC_RGB_5x5, 11, 5, 48},
      {TextureFormat::kASTC_RGBA_12x12, 25, 12, 48}, {TextureFormat::kRGBA32, 0, 7, 0},
  };
  for (const Count& c : counts) {
    EXPECT_EQ(texture::TextureByteCount(c.format, c.width, c.height), c.bytes)
        << texture::FormatName(static_cast<int>(c.format));
  }
}

TEST(TextureDecode, RefusalsNameTheirCause) {
  struct Refusal {
    int format;
    int width, height;
    size_t bytes;
    std::string message_part;
  };
  const Refusal refusals[] = {
      {28, 4, 4, 64, "DXT1Crunched"},
      {29, 4, 4, 64, "DXT5Crunched"},
      {64, 4, 4, 64, "ETC_RGB4Crunched"},
      {65, 4, 4, 64, "ETC2_RGBA8Crunched"},
      {24, 4, 4, 64, "BC6H"},
      {17, 4, 4, 256, "format 17"},
      {0, 4, 4, 64, "format 0"},
      {-5, 4, 4, 64, "format -5"},
      {4, 4, 4, 63, "63 bytes, 64 needed"},
      {47, 5, 4, 31, "31 bytes, 32 needed"},
      {4, -1, 4, 64, "negative size"},
      {10, 65536, 32768, 64, "65536 x 32768 pixels is past the budget"},
      // Past the picture budget by its side or its bytes, before the data is looked at.
      {10, 16385, 4, 64, "16385 x 4 pixels is past the budget"},
      {10, 32768, 32768, 0, "32768 x 32768 pixels is past the budget"},
  };
  for (const Refusal& r : refusals) {
    const std::vector<uint8_t> data(r.bytes, 0x5A);
    try {
      texture::DecodeTexture(static_cast<TextureFormat>(r.format), r.width, r.height, data);
      ADD_FAILURE() << r.message_part << ": decoded";
    } catch (const TextureError& e) {
      EXPECT_NE(std::string(e.what()).find(r.message_part), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(texture::IsDecodable(47));
  EXPECT_FALSE(texture::IsDecodable(28));
  EXPECT_FALSE(texture::IsDecodable(6));
}

img::Rgba Px(const img::Image& image, int x, int y) { return image.At(x, y); }

TEST(TextureDecode, PixelFormatsByHand) {
  // Two pixels each, stored rows kept in order: a 1x2 texture, row 0 first.
  struct Hand {
    TextureFormat format;
    std::vector<uint8_t> bytes;
    img::Rgba first, second;
  };
  // The 16-bit formats are stored low byte first, so 34 12 is 0x1234. Formats without alpha give
  // 255, and Alpha8 gives black with the stored alpha. Two different pixels one above the other
  // also show a swap of the rows.
  const Hand cases[] = {
      {TextureFormat::kRGBA32, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}},
      {TextureFormat::kARGB32, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 1}, {6, 7, 8, 5}},
      {TextureFormat::kBGRA32, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4}, {7, 6, 5, 8}},
      {TextureFormat::kRGB24, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255}, {4, 5, 6, 255}},
      {TextureFormat::kAlpha8, {9, 200}, {0, 0, 0, 9}, {0, 0, 0, 200}},
      {TextureFormat::kR8, {9, 200}, {9, 0, 0, 255}, {200, 0, 0, 255}},
      {TextureFormat::kRG16, {9, 200, 7, 8}, {9, 200, 0, 255}, {7, 8, 0, 255}},
      // 0x8080 -> round(32896 * 255 / 65535) = 128; 0x00FF -> 1.
      {TextureFormat::kR16, {0x80, 0x80, 0xFF, 0x00}, {128, 0, 0, 255}, {1, 0, 0, 255}},
      // 0x1234: RGBA4444 R=1 G=2 B=3 A=4; ARGB4444 A=1 R=2 G=3 B=4 (times 17).
      {TextureFormat::kRGBA4444, {0x34, 0x12, 0xFF, 0x0F}, {17, 34, 51, 68}, {0, 255, 255, 255}},
      {TextureFormat::kARGB4444, {0x34, 0x12, 0xFF, 0x0F}, {34, 51, 68, 17}, {255, 255, 255, 0}},
      // 0xF800 red 31 -> 255; 0x07E0 green 63 -> 255; 0x0821: 1, 1, 1 -> 8, 4, 8.
      {TextureFormat::kRGB565, {0x00, 0xF8, 0x21, 0x08}, {255, 0, 0, 255}, {8, 4, 8, 255}},
  };
  for (const Hand& c : cases) {
    SCOPED_TRACE(texture::FormatName(static_cast<int>(c.format)));
    const img::Image image = texture::DecodeTexture(c.format, 1, 2, c.bytes);
    EXPECT_EQ(Px(image, 0, 0), c.first);
    EXPECT_EQ(Px(image, 0, 1), c.second);
  }
}

// The bytes after the first level (a mipmap level) are not taken for pixels: the
// picture is the first 64 bytes exactly, whatever follows them.
TEST(TextureDecode, ExtraBytesAreIgnored) {
  std::vector<uint8_t> data(4 * 4 * 4 + 2 * 2 * 4);  // a 2x2 mipmap level after the 4x4
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i < 64 ? i * 3 : 0xEE);
  const img::Image image = texture::DecodeTexture(TextureFormat::kRGBA32, 4, 4, data);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 4);
  EXPECT_EQ(image.px, img::Bytes(data.begin(), data.begin() + 64));
}

}  // namespace
