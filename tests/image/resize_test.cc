// Resampling: the exact weights and the worked examples of the reference library.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "image/image.h"
#include "image/resample.h"
#include "tests/image/test_images.h"

namespace {

using img::Image;
using img::Rgba;
using imgtest::AllPixels;
using imgtest::Pixels;

// Pins down resampling with fixed numbers, so it needs no reference installation. It starts from
// the Lanczos weights, goes on to whole Resize calls on tiny images as both Image and Picture, and
// ends with the unpremultiply step alone. The layers build on one another: the weights checked
// here for 3->2 and 2->3 are the ones behind many later expected pixels, so a failure here tends
// to explain failures further down. Weights are integers in units of 2^22, so 4194304 stands for
// 1.0.
TEST(ImageResizeKernel, FixedPointWeights) {
  struct Case {
    int in, out;
    // One row of weights per output pixel. Weights are rounded one by one, so a row need not add
    // up to exactly 2^22: the first 3->2 row gives 4194305.
    std::vector<std::vector<int32_t>> k;
  } cases[] = {
      {3, 2, {{2742406, 1754765, -302866}, {-302866, 1754765, 2742406}}},
      {2, 3, {{4715023, -520719}, {2097152, 2097152}, {-520719, 4715023}}},
      {1, 4, {{4194304}, {4194304}, {4194304}, {4194304}}},
  };
  for (const Case& c : cases) {
    img::detail::Kernel kr = img::detail::LanczosKernel(c.in, c.out);
    for (int i = 0; i < c.out; ++i) {
      EXPECT_EQ(kr.lo[i], 0);
      // The weights lie in one flat array with ksize slots per output pixel, of which the first
      // n[i] are in use; lo[i] is the source pixel that the first one applies to.
      std::vector<int32_t> got(kr.k.begin() + i * kr.ksize, kr.k.begin() + i * kr.ksize + kr.n[i]);
      EXPECT_EQ(got, c.k[i]) << c.in << "->" << c.out << " pixel " << i;
    }
  }
}

// Colours are multiplied by alpha, filtered, rounded, then divided back with truncation. In the
// first case the left pixel gets alpha 220 and premultiplied red 167, and 255 * 167 / 220 gives
// 193. The right one gets green 54 over alpha 35, which would be 393 and is capped at 255. The 1x1
// case loses one per channel the same way: 200 at alpha 128 becomes 100, then 199.
TEST(ImageResize, WorkedExamples) {
  struct Case {
    const char* what;
    Image src;
    int w, h;
    // Expected pixels row by row from the top, the order in which AllPixels returns them.
    std::vector<Rgba> want;
  } cases[] = {
      {"3x1->2x1 premultiplied",
       Pixels(3, 1, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}}), 2, 1,
       {{193, 62, 0, 220}, {0, 255, 0, 35}}},
      {"transparent blue does not bleed", Pixels(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 0}}), 3, 1,
       {{255, 0, 0, 255}, {255, 0, 0, 128}, {0, 0, 0, 0}}},
      {"alpha clipped to 0 keeps its colour",
       Pixels(2, 1, {{255, 255, 255, 20}, {0, 0, 0, 255}}), 3, 1,
       {{22, 22, 22, 0}, {18, 18, 18, 138}, {0, 0, 0, 255}}},
      {"1x1->2x2 premultiply round trip", Pixels(1, 1, {{200, 100, 50, 128}}), 2, 2,
       std::vector<Rgba>(4, {199, 99, 49, 128})},
      {"one axis still premultiplies", Pixels(2, 1, {{10, 20, 30, 0}, {200, 100, 50, 128}}), 2,
       2, {{0, 0, 0, 0}, {199, 99, 49, 128}, {0, 0, 0, 0}, {199, 99, 49, 128}}},
      {"ringing 4x1->7x1",
       Pixels(4, 1, {{0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}}), 7, 1,
       {{0, 0, 0, 0},
        {255, 255, 255, 95},
        {255, 255, 255, 249},
        {255, 255, 255, 164},
        {0, 0, 0, 0},
        {0, 0, 0, 0},
        {255, 255, 255, 9}}},
      {"horizontal pass first",
       Pixels(3, 3,
              {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255},
               {0, 0, 0, 255}, {255, 255, 255, 255}, {10, 200, 30, 255}, {40, 50, 60, 255},
               {70, 80, 90, 255}}),
       2, 2, {{131, 121, 129, 255}, {127, 128, 126, 255}, {66, 150, 79, 255}, {95, 93, 108, 255}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AllPixels(img::Resize(c.src, c.w, c.h)), c.want) << c.what;
    // As a Picture in RGBA mode the result is the same.
    img::Picture p = img::Resize(img::FromImage(c.src), c.w, c.h);
    EXPECT_EQ(AllPixels(img::ToRgba(p)), c.want) << c.what << " (picture)";
  }
}

// These pixels would change on a trip through premultiplication, to {0, 0, 0, 0} and {199, 99, 49,
// 128}, so equality shows that the step is skipped when the size stays the same.
TEST(ImageResize, SameSizeIsExactCopy) {
  Image src = Pixels(2, 1, {{10, 20, 30, 0}, {200, 100, 50, 128}});
  EXPECT_EQ(img::Resize(src, 2, 1), src);
  img::Picture p = img::FromImage(src);
  EXPECT_EQ(img::Resize(p, 2, 1).data, p.data);
}

TEST(ImageResize, OwnModes) {
  // Builds a one-row picture; data must hold w pixels in the layout of the mode, for example three
  // bytes each for RGB and four for I.
  auto pic = [](img::Mode m, int w, std::vector<uint8_t> data) {
    img::Picture p;
    p.mode = m, p.width = w, p.height = 1, p.data = std::move(data);
    return p;
  };
  // RGB: per channel, no alpha handling.
  EXPECT_EQ(img::Resize(pic(img::Mode::RGB, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255}), 2, 1).data,
            (std::vector<uint8_t>{167, 107, 0, 0, 107, 167}));
  // The first pixel sums to about 273 and is clipped to 255; the second is 255 * (1754765 -
  // 302866) / 2^22, which rounds to 88.
  EXPECT_EQ(img::Resize(pic(img::Mode::L, 3, {255, 255, 0}), 2, 1).data,
            (std::vector<uint8_t>{255, 88}));
  // LA premultiplies like RGBA; an alpha clipped to 0 keeps the colour.
  EXPECT_EQ(img::Resize(pic(img::Mode::LA, 2, {255, 20, 0, 255}), 3, 1).data,
            (std::vector<uint8_t>{22, 0, 18, 138, 0, 255}));
  // P and 1: nearest neighbour; palette and transparency kept.
  img::Picture p = pic(img::Mode::P, 5, {0, 1, 2, 3, 4});
  // One entry although indices run to 4: resizing copies indices and does not look them up.
  p.palette = {{1, 2, 3, 255}};
  p.transparent_index = 3;
  img::Picture r = img::Resize(p, 7, 1);
  // Output pixel i takes the source pixel under its centre, (i + 0.5) * 5 / 7 rounded down: 0.36
  // gives 0, 1.07 and 1.79 give 1, 2.5 gives 2.
  EXPECT_EQ(r.data, (std::vector<uint8_t>{0, 1, 1, 2, 3, 3, 4}));
  EXPECT_EQ(r.palette, p.palette);
  EXPECT_EQ(r.transparent_index, 3);
  EXPECT_EQ(img::Resize(pic(img::Mode::One, 2, {0, 255}), 4, 1).data,
            (std::vector<uint8_t>{0, 0, 255, 255}));
  // I: 32-bit values, rounded but not clipped.
  std::vector<uint8_t> idata(8);
  int32_t iv[2] = {0, 60000};
  std::memcpy(idata.data(), iv, 8);
  img::Picture ri = img::Resize(pic(img::Mode::I, 2, idata), 3, 1);
  int32_t got[3];
  std::memcpy(got, ri.data.data(), 12);
  EXPECT_EQ(got[0], -7449);  // 60000 * -520719 / 2^22, rounded half away from zero
  EXPECT_EQ(got[1], 30000);
  // 60000 * 4715023 / 2^22, above the 16-bit range and kept as it is.
  EXPECT_EQ(got[2], 67449);
}

TEST(ImageResize, RejectsBadSizes) {
  Image src = img::Create(2, 2);
  EXPECT_THROW(img::Resize(src, 0, 2), img::ImageError);
  EXPECT_THROW(img::Resize(src, 2, -1), img::ImageError);
  EXPECT_THROW(img::Resize(img::Create(0, 2), 3, 3), img::ImageError);
  // Either side alone is acceptable as an int, but the product is 2^32 pixels, more than 32 bits
  // can count.
  EXPECT_THROW(img::Resize(src, 1 << 16, 1 << 16), img::ImageError);
}

// Every colour with every alpha, the pixels shuffled so that runs of eight mix alphas
// of every kind (0 and 255 keep their colours), and a length that leaves a tail.
TEST(ImageResize, UnpremultiplyEveryColourAndAlpha) {
  std::vector<std::array<uint8_t, 4>> pixels;
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      // The colours ignore the alpha, so many exceed it and drive the division past 255, where the
      // cap applies.
      pixels.push_back({uint8_t(c), uint8_t(255 - c), uint8_t(c / 3), uint8_t(a)});
    }
  }
  // Brings the count to 65537, one more than a multiple of eight.
  pixels.push_back({7, 8, 9, 10});
  std::mt19937 rng(28);
  // The first 4096 pixels are alphas 0 to 15 with 256 pixels each. The shuffled order may vary
  // between standard libraries, which does no harm because the expected values are computed from
  // the pixels themselves.
  std::shuffle(pixels.begin() + 4096, pixels.end(), rng);  // the first runs keep one alpha
  std::vector<uint8_t> bytes;
  for (const auto& p : pixels) bytes.insert(bytes.end(), p.begin(), p.end());
  // Works in place on bytes, while pixels keeps the inputs for the check below.
  img::detail::Unpremultiply(bytes.data(), pixels.size(), 4);
  size_t wrong = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const unsigned a = pixels[i][3];
    for (int k = 0; k < 4; ++k) {
      const unsigned c = pixels[i][k];
      // Truncating division with a cap: a value of 7 at alpha 10 gives 1785 / 10 = 178.
      const unsigned want = k == 3 || a == 0 || a == 255 ? c : std::min(255u, 255 * c / a);
      // Every mismatch is counted, but only the first five print a message.
      if (bytes[i * 4 + k] != want && wrong++ < 5) {
        ADD_FAILURE() << "alpha " << a << " channel " << k << " value " << c << ": got "
                      << int(bytes[i * 4 + k]) << ", want " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
