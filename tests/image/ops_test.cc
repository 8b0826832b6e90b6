// The plain operations, checked against worked examples whose values come from the
// reference library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "image/image.h"
#include "image/internal.h"
#include "tests/image/test_images.h"

namespace {

using img::Image;
using img::ImageError;
using img::Rgba;
using imgtest::AllPixels;
using imgtest::Pixels;

TEST(ImageCreate, FillsAndRejectsBadSizes) {
  Image im = img::Create(3, 2, {1, 2, 3, 4});
  EXPECT_EQ(im.px.size(), 24u);
  for (const Rgba& p : AllPixels(im)) EXPECT_EQ(p, (Rgba{1, 2, 3, 4}));
  // A side of 0 is a valid, empty picture; only negative sides are refused.
  EXPECT_EQ(img::Create(0, 5).px.size(), 0u);
  EXPECT_THROW(img::Create(-1, 5), ImageError);
  EXPECT_THROW(img::Create(5, -1), ImageError);
  // The product, 2^30 + 2^16, still fits in an int, so it is the pixel limit that has to refuse
  // it. The next case overflows 32 bits as well.
  EXPECT_THROW(img::Create(1 << 16, (1 << 14) + 1), ImageError);  // > kMaxPixels
  EXPECT_THROW(img::Create(INT32_MAX, INT32_MAX), ImageError);
}

TEST(ImageFromRaw, CopiesAndChecksLength) {
  std::vector<uint8_t> raw = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Image im = img::FromRaw(2, 1, raw);  // the ninth byte is ignored
  EXPECT_EQ(im.px, std::vector<uint8_t>(raw.begin(), raw.begin() + 8));
  // 3 x 1 pixels need 12 bytes and only 9 are there.
  EXPECT_THROW(img::FromRaw(3, 1, raw), ImageError);
  EXPECT_THROW(img::FromRaw(-2, 1, raw), ImageError);
}

// Shared by the flip, paste and crop tests. All 16 channel values differ, so a swapped pixel or
// channel can't go unnoticed.
const Image kSq = Pixels(2, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});

TEST(ImageFlip, ReversesRows) {
  EXPECT_EQ(AllPixels(img::FlipTopBottom(kSq)),
            (std::vector<Rgba>{{9, 10, 11, 12}, {13, 14, 15, 16}, {1, 2, 3, 4}, {5, 6, 7, 8}}));
  EXPECT_EQ(img::FlipTopBottom(img::FlipTopBottom(kSq)), kSq);
  // A palette picture has one byte per pixel, so its rows are one byte long here. Only the indices
  // change places; the palette and the transparent index must stay as they are.
  img::Picture p;
  p.mode = img::Mode::P;
  p.width = 1, p.height = 3, p.data = {0, 1, 2};
  p.palette = {{1, 1, 1, 255}, {2, 2, 2, 255}};
  p.transparent_index = 1;
  img::Picture f = img::FlipTopBottom(p);
  EXPECT_EQ(f.data, (std::vector<uint8_t>{2, 1, 0}));
  EXPECT_EQ(f.palette, p.palette);
  EXPECT_EQ(f.transparent_index, 1);
}

TEST(ImagePaste, CopiesAllChannelsClipped) {
  const Rgba o{9, 9, 9, 200}, z{};
  // At (-1, -1) only the square's last pixel lands, on the destination's first. At (3, 0) and (-2,
  // 0) the square just touches an edge and paints nothing. In the last case y plus the square's
  // height overflows an int, so clipping must not depend on that sum in 32 bits.
  struct Case {
    int x, y;
    std::vector<Rgba> want;  // 3x2 destination afterwards
  } cases[] = {
      {1, 0, {o, {1, 2, 3, 4}, {5, 6, 7, 8}, o, {9, 10, 11, 12}, {13, 14, 15, 16}}},
      {-1, -1, {{13, 14, 15, 16}, o, o, o, o, o}},
      {2, 1, {o, o, o, o, o, {1, 2, 3, 4}}},
      {3, 0, {o, o, o, o, o, o}},
      {-2, 0, {o, o, o, o, o, o}},
      {INT32_MIN, INT32_MAX, {o, o, o, o, o, o}},
  };
  for (const Case& c : cases) {
    Image dst = img::Create(3, 2, o);
    img::Paste(dst, kSq, c.x, c.y);
    EXPECT_EQ(AllPixels(dst), c.want) << "at " << c.x << "," << c.y;
  }
  // Alpha 0 overwrites: no blending.
  Image dst = img::Create(1, 1, o);
  img::Paste(dst, img::Create(1, 1, {1, 2, 3, 0}), 0, 0);
  EXPECT_EQ(dst.At(0, 0), (Rgba{1, 2, 3, 0}));
  (void)z;
}

// The four numbers are left, top, right and bottom, with right and bottom exclusive: (-1, 1, 2, 3)
// is 3 wide and 2 high. Equal edges give an empty picture, while a right or bottom edge before its
// opposite throws.
TEST(ImageCrop, OutsideIsTransparentBlack) {
  EXPECT_EQ(AllPixels(img::Crop(kSq, -1, 1, 2, 3)),
            (std::vector<Rgba>{{}, {9, 10, 11, 12}, {13, 14, 15, 16}, {}, {}, {}}));
  EXPECT_EQ(img::Crop(kSq, 0, 0, 2, 2), kSq);
  Image far = img::Crop(kSq, 100, 100, 102, 101);
  EXPECT_EQ(AllPixels(far), (std::vector<Rgba>{{}, {}}));
  EXPECT_EQ(img::Crop(kSq, 1, 1, 1, 1).px.size(), 0u);
  EXPECT_THROW(img::Crop(kSq, 2, 0, 1, 1), ImageError);
  EXPECT_THROW(img::Crop(kSq, 0, 2, 1, 1), ImageError);
}

// The colour under alpha 0 comes through unchanged, neither blended nor multiplied by alpha.
TEST(ImageToRgb, DropsAlphaKeepsColour) {
  EXPECT_EQ(img::ToRgb(Pixels(2, 1, {{10, 20, 30, 0}, {200, 100, 50, 128}})),
            (std::vector<uint8_t>{10, 20, 30, 200, 100, 50}));
}

// The compositing formula written out directly, to check the table-driven version.
Rgba OverFormula(Rgba d, Rgba s) {
  // Besides keeping the destination's colour, this return avoids a division by zero below when
  // both alphas are 0.
  if (s.a == 0) return d;
  // The result's alpha times 255. For alpha 100 over 100 it is 25500 + 15500 = 41000, which the
  // last lines round to 161.
  uint32_t outa255 = s.a * 255u + d.a * (255u - s.a);
  // The two weights share 255 * 128 = 32640. In the same example they are 20300 and 12340. Taking
  // the second as the remainder keeps the sum exact. The largest product, at source alpha 255, is
  // 2122416000 and fits in 32 bits.
  uint32_t coef1 = s.a * 255u * 255u * 128u / outa255, coef2 = 255 * 128 - coef1;
  auto ch = [&](uint32_t sc, uint32_t dc) {
    // Adding 128 << 7 rounds to nearest; the shifts then divide by 255 and by the extra 128. For
    // black over white with both alphas 100, t is 255 * 12340 + 16384 = 3163084, which comes out
    // as 96, as in the worked examples.
    uint32_t t = sc * coef1 + dc * coef2 + (128 << 7);
    return static_cast<uint8_t>((((t >> 8) + t) >> 8) >> 7);
  };
  uint32_t t = outa255 + 128;
  return {ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b), static_cast<uint8_t>(((t >> 8) + t) >> 8)};
}

TEST(ImageOver, WorkedExamples) {
  struct Case {
    Rgba dst, src, want;
  } cases[] = {
      {{0, 0, 255, 255}, {255, 0, 0, 128}, {128, 0, 127, 255}},
      {{10, 20, 30, 0}, {200, 100, 50, 0}, {10, 20, 30, 0}},
      {{10, 20, 30, 0}, {200, 100, 50, 1}, {200, 100, 50, 1}},
      {{255, 255, 255, 100}, {0, 0, 0, 100}, {96, 96, 96, 161}},
      {{73, 238, 205, 244}, {114, 45, 19, 220}, {109, 71, 44, 253}},
  };
  for (const Case& c : cases) {
    Image out = img::Over(img::Create(1, 1, c.dst), img::Create(1, 1, c.src));
    EXPECT_EQ(out.At(0, 0), c.want);
  }
  // Both pictures have two pixels, so comparing only the pixel count would miss the mismatch.
  EXPECT_THROW(img::Over(img::Create(1, 2), img::Create(2, 1)), ImageError);
}

TEST(ImageOver, MatchesFormulaOnEveryAlphaPair) {
  // Every (source alpha, destination alpha) with a spread of colours, so the
  // shortcuts for alpha 0 and 255 and the lookup tables are all exercised.
  Image dst = img::Create(256, 256), src = img::Create(256, 256);
  // The row is the source alpha and the column the destination alpha, which makes 256 * 256 pairs.
  // Blue 255 below and green 0 above hold those channels at their extremes.
  for (int sa = 0; sa < 256; ++sa) {
    for (int da = 0; da < 256; ++da) {
      uint8_t* d = dst.Row(sa) + da * 4;
      uint8_t* s = src.Row(sa) + da * 4;
      d[0] = static_cast<uint8_t>(da * 7), d[1] = static_cast<uint8_t>(sa * 13), d[2] = 255;
      s[0] = static_cast<uint8_t>(sa * 3 + da), s[1] = 0, s[2] = static_cast<uint8_t>(da * 5);
      d[3] = static_cast<uint8_t>(da), s[3] = static_cast<uint8_t>(sa);
    }
  }
  Image out = img::Over(dst, src);
  for (int sa = 0; sa < 256; ++sa) {
    for (int da = 0; da < 256; ++da) {
      // ASSERT stops at the first wrong pair; a broken table could otherwise report thousands.
      ASSERT_EQ(out.At(da, sa), OverFormula(dst.At(da, sa), src.At(da, sa)))
          << "src alpha " << sa << ", dst alpha " << da;
    }
  }
}

TEST(ImageToRgba, ConvertsEveryMode) {
  using img::Mode;
  struct Case {
    const char* what;
    img::Picture pic;
    std::vector<Rgba> want;
  };
  auto pic = [](Mode m, int w, std::vector<uint8_t> data) {
    img::Picture p;
    p.mode = m, p.width = w, p.height = 1, p.data = std::move(data);
    return p;
  };
  // Index 7 lies past the three palette entries and becomes grey 7. Index 1 is the transparent
  // one: its alpha drops to 0 but its green stays.
  img::Picture p = pic(Mode::P, 4, {0, 1, 2, 7});
  p.palette = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  p.transparent_index = 1;
  // A pixel equal to the colour key gets alpha 0 and keeps its colour; the others become opaque.
  img::Picture key = pic(Mode::RGB, 2, {1, 2, 3, 4, 5, 6});
  key.has_color_key = true, key.color_key = {4, 5, 6, 0};
  img::Picture lkey = pic(Mode::L, 2, {7, 8});
  lkey.has_color_key = true, lkey.color_key = {8, 8, 8, 0};
  int32_t ivals[3] = {-5, 300, 100};
  std::vector<uint8_t> idata(12);
  std::memcpy(idata.data(), ivals, 12);
  Case cases[] = {
      {"RGB", pic(Mode::RGB, 1, {1, 2, 3}), {{1, 2, 3, 255}}},
      {"L", pic(Mode::L, 1, {10}), {{10, 10, 10, 255}}},
      {"LA", pic(Mode::LA, 1, {20, 99}), {{20, 20, 20, 99}}},
      {"1", pic(Mode::One, 2, {0, 255}), {{0, 0, 0, 255}, {255, 255, 255, 255}}},
      {"P, tRNS index, grey ramp past the palette",
       p,
       {{255, 0, 0, 255}, {0, 255, 0, 0}, {0, 0, 255, 255}, {7, 7, 7, 255}}},
      {"RGB colour key", key, {{1, 2, 3, 255}, {4, 5, 6, 0}}},
      {"L colour key", lkey, {{7, 7, 7, 255}, {8, 8, 8, 0}}},
      {"I clips", pic(Mode::I, 3, idata), {{0, 0, 0, 255}, {255, 255, 255, 255}, {100, 100, 100, 255}}},
      {"RGBA", pic(Mode::RGBA, 1, {1, 2, 3, 4}), {{1, 2, 3, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(AllPixels(img::ToRgba(c.pic)), c.want) << c.what;
  // Two RGB pixels need 6 bytes; with 3 the conversion must throw before it reads past the end.
  EXPECT_THROW(img::ToRgba(pic(Mode::RGB, 2, {1, 2, 3})), ImageError);  // data too short
}

}  // namespace

TEST(ImageOver, VectorLoopEqualsScalarLoop) {
  // Random pixels (every alpha mixed within each group of eight) and a length that
  // leaves a tail for the scalar loop.
  const int n = 200003;
  Image d = imgtest::RandomImage(n, 1, 11), s = imgtest::RandomImage(n, 1, 12);
  std::vector<uint8_t> vec(static_cast<size_t>(n) * 4), scalar(vec.size());
  // The last argument selects the vector loop or the scalar one. Each writes to its own buffer, so
  // both read the same unchanged inputs.
  img::detail::OverPixels(d.px.data(), s.px.data(), vec.data(), n, true);
  img::detail::OverPixels(d.px.data(), s.px.data(), scalar.data(), n, false);
  ASSERT_EQ(vec, scalar);
}

TEST(ImageOver, InPlaceAtAPointEqualsOverOfTheCoveredPart) {
  // Placements inside, clipped on every side, larger than the picture, and outside.
  const Image base = imgtest::RandomImage(67, 41, 21), layer = imgtest::RandomImage(30, 20, 22);
  const struct {
    int x, y;
  } at[] = {{5, 7}, {-9, 3}, {50, -6}, {60, 30}, {-40, -30}, {67, 0}, {0, 41}};
  for (const auto [x, y] : at) {
    // The expected picture is built from Crop, Over and Paste. At (50, -6) the covered part is
    // columns 50 to 66 and rows 0 to 13, which takes the layer from (0, 6) up to (17, 20).
    Image want = base;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + layer.width, base.width), y1 = std::min(y + layer.height, base.height);
    // Without an overlap the edges can be reversed, as at (-40, -30) where x1 is -10, and Crop
    // would throw. The base must then stay unchanged.
    if (x0 < x1 && y0 < y1) {
      const Image part = img::Crop(layer, x0 - x, y0 - y, x1 - x, y1 - y);
      img::Paste(want, img::Over(img::Crop(base, x0, y0, x1, y1), part), x0, y0);
    }
    Image got = base;
    img::OverAt(got, layer, x, y);
    EXPECT_EQ(got, want) << x << ", " << y;
  }
  // A wide picture, so that rows are split between threads and the vector loop runs.
  Image wide = imgtest::RandomImage(1500, 700, 23);
  const Image top = imgtest::RandomImage(1500, 700, 24);
  // Computed first, because OverAt writes its result into wide.
  const Image want = img::Over(wide, top);
  img::OverAt(wide, top, 0, 0);
  EXPECT_EQ(wide, want);
}
