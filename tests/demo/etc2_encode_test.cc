// The demo's ETC2 RGBA8 encoder, checked by decoding its output with the
// program's decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "demo/demo_data.h"
#include "demo/etc2_encode.h"
#include "texture/texture.h"

namespace {

// Calls f once per pixel, row by row from the left. The order matters for the noise picture, whose
// f draws from a random generator.
img::Image Make(int w, int h, const std::function<img::Rgba(int, int)>& f) {
  img::Image im = img::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const img::Rgba c = f(x, y);
      uint8_t* p = im.Row(y) + x * 4;
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  return im;
}

// Keeps the low eight bits only, so larger values would wrap. The ramps in these tests stay in
// range: x * 16 + y, for one, ends at 15 * 16 + 15 = 255.
uint8_t U8(int v) { return static_cast<uint8_t>(v); }

// How close two pictures are: signal-to-noise in decibels, where higher is closer, and the largest
// alpha difference of a single pixel.
struct Stats {
  double psnr_rgb, psnr_alpha;
  int max_alpha_error;
};

// Walks the size of a, so b must be at least as large.
Stats Compare(const img::Image& a, const img::Image& b) {
  double se_rgb = 0, se_a = 0;
  int max_a = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const img::Rgba p = a.At(x, y), q = b.At(x, y);
      se_rgb += std::pow(p.r - q.r, 2) + std::pow(p.g - q.g, 2) + std::pow(p.b - q.b, 2);
      se_a += std::pow(p.a - q.a, 2);
      max_a = std::max(max_a, std::abs(p.a - q.a));
    }
  const double n = static_cast<double>(a.width) * a.height;
  // Equal pictures have no error to divide by, so 99 stands for an exact match. A minimum of 99
  // therefore demands exactness: one pixel off by 1 in a 32 x 32 picture already gives about 78.
  const auto psnr = [](double mse) { return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255 / mse); };
  return {psnr(se_rgb / (3 * n)), psnr(se_a / n), max_a};
}

struct Case {
  std::string name;
  img::Image image;
  double min_psnr_rgb, min_psnr_alpha;
};

TEST(Etc2Encoder, RoundTripsThroughTheDecoder) {
  // A fixed seed, so repeated runs of a build encode the same noise.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  // The two numbers in a row are the lowest decibels accepted for colour and for alpha. Noise gets
  // the lowest bar, since a 4 x 4 block has 16 bytes for 64 bytes of unrelated values.
  const Case cases[] = {
      {"flat",
       Make(8, 8,
            [](int, int) {
              return img::Rgba{90, 160, 30, 255};
            }),
       40, 99},
      {"colour gradients",
       Make(32, 32,
            [](int x, int y) {
              return img::Rgba{U8(x * 8), U8(y * 8), U8(255 - x * 4 - y * 3), 255};
            }),
       31, 99},
      {"alpha gradient",
       Make(16, 16,
            [](int x, int y) {
              return img::Rgba{200, 100, 50, U8(x * 16 + y)};
            }),
       45, 42},
      // Edge blocks of a size that is no multiple of 4.
      {"odd size",
       Make(13, 7,
            [](int x, int y) {
              return img::Rgba{U8(x * 19), 128, U8(y * 36), U8(x < 6 ? 255 : 0)};
            }),
       24, 99},
      {"noise",
       Make(16, 16,
            [&](int, int) {
              return img::Rgba{U8(byte(rng)), U8(byte(rng)), U8(byte(rng)), U8(byte(rng))};
            }),
       11, 25},
      {"face 1", demo::DrawFace(1), 34, 40},
      {"face 2", demo::DrawFace(2), 34, 40},
      {"face 3", demo::DrawFace(3), 34, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = demo::EncodeEtc2Rgba8(c.image);
    // Partial blocks count as whole ones: 13 x 7 takes 4 x 2 blocks of 16 bytes, 128 in all. A
    // wrong size stops the test before the decoder reads the bytes.
    ASSERT_EQ(bytes.size(),
              texture::TextureByteCount(texture::TextureFormat::kETC2_RGBA8, c.image.width, c.image.height));
    const img::Image back = texture::DecodeTexture(texture::TextureFormat::kETC2_RGBA8, c.image.width, c.image.height, bytes);
    const Stats s = Compare(c.image, back);
    EXPECT_GE(s.psnr_rgb, c.min_psnr_rgb);
    EXPECT_GE(s.psnr_alpha, c.min_psnr_alpha);
  }
}

// Where a block's alpha is only 0 and 255, it must come back exactly: a face's
// transparent corners stay transparent and its inside stays opaque.
TEST(Etc2Encoder, BinaryAlphaIsExactAndRowsKeepTheirOrder) {
  // The diagonal pattern puts both 0 and 255 into each 4 x 4 block, so no block has a single flat
  // alpha.
  const img::Image im = Make(12, 8, [](int x, int y) {
    return img::Rgba{U8(y * 30), U8(x * 20), 77, U8((x + y) % 3 == 0 ? 0 : 255)};
  });
  const img::Image back = texture::DecodeTexture(texture::TextureFormat::kETC2_RGBA8, 12, 8, demo::EncodeEtc2Rgba8(im));
  // The largest error is checked, not the mean, so one wrong pixel is enough to fail.
  EXPECT_EQ(Compare(im, back).max_alpha_error, 0);
  // Rows stay in stored order: the first row is darker in red than the last.
  EXPECT_LT(back.At(0, 0).r + 100, back.At(0, 7).r);
}

}  // namespace
