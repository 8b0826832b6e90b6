// ETC decoding: one hand-worked block per colour mode and for EAC alpha, whole
// textures with partial edge blocks from a small encoder, and bad input.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "texture/texture.h"

namespace {

using texture::TextureFormat;

img::Image Rgb(std::span<const uint8_t> data, int width, int height) {
  return texture::DecodeTexture(TextureFormat::kETC2_RGB, width, height, data);
}
img::Image Rgba8(std::span<const uint8_t> data, int width, int height) {
  return texture::DecodeTexture(TextureFormat::kETC2_RGBA8, width, height, data);
}

using Grid = std::array<std::array<img::Rgba, 4>, 4>;  // [y][x]

struct ColourCase {
  std::string name;
  std::array<uint8_t, 8> block;
  Grid expected;  // alpha 255 throughout
};

img::Rgba C(int r, int g, int b) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
}

// Expected pixels worked out by hand from the block bits (see each case's comment).
std::vector<ColourCase> ColourCases() {
  // Index bytes 0F 33 55 0F give these 2-bit indices (pixel order x * 4 + y):
  //   y0: 3 2 3 1 / y1: 3 2 2 0 / y2: 1 0 3 1 / y3: 1 0 2 0.
  return {
      // Individual: bases (1,2,3) and (E,D,C) as 4 bits, tables 0 (2, 8) and
      // 7 (47, 183), no flip: left half (17,34,51)+-{2,8}, right (238,221,204)+-{47,183}.
      {"Individual",
       {0x1E, 0x2D, 0x3C, 0x1C, 0x0F, 0x33, 0x55, 0x0F},
       {{{C(9, 26, 43), C(15, 32, 49), C(55, 38, 21), C(255, 255, 255)},
         {C(9, 26, 43), C(15, 32, 49), C(191, 174, 157), C(255, 255, 251)},
         {C(25, 42, 59), C(19, 36, 53), C(55, 38, 21), C(255, 255, 255)},
         {C(25, 42, 59), C(19, 36, 53), C(191, 174, 157), C(255, 255, 251)}}}},
      // Differential, flipped: base (10,20,31) 5 bits -> (82,165,255), deltas
      // (-2,+3,-4) -> (8,23,27) -> (66,189,222); tables 1 (5, 17) for the upper half,
      // 4 (18, 60) for the lower; index = x in every row.
      {"DifferentialFlipped",
       {0x56, 0xA3, 0xFC, 0x33, 0xFF, 0x00, 0xF0, 0xF0},
       {{{C(87, 170, 255), C(99, 182, 255), C(77, 160, 250), C(65, 148, 238)},
         {C(87, 170, 255), C(99, 182, 255), C(77, 160, 250), C(65, 148, 238)},
         {C(84, 207, 240), C(126, 249, 255), C(48, 171, 204), C(6, 129, 162)},
         {C(84, 207, 240), C(126, 249, 255), C(48, 171, 204), C(6, 129, 162)}}}},
      // T: red 30 + 2 overflows. Colours (A,3,4) -> (170,51,68) and (5,6,7) ->
      // (85,102,119), distance index 5 -> 32. Paint colours: c1, c2+32, c2, c2-32.
      {"T",
       {0xF2, 0x34, 0x56, 0x7B, 0x0F, 0x33, 0x55, 0x0F},
       {{{C(53, 70, 87), C(85, 102, 119), C(53, 70, 87), C(117, 134, 151)},
         {C(53, 70, 87), C(85, 102, 119), C(85, 102, 119), C(170, 51, 68)},
         {C(117, 134, 151), C(170, 51, 68), C(53, 70, 87), C(117, 134, 151)},
         {C(117, 134, 151), C(170, 51, 68), C(85, 102, 119), C(170, 51, 68)}}}},
      // H: green 1 - 4 underflows. Colours (8,6,9) -> (136,102,153) and (2,4,6) ->
      // (34,68,102); the first is the larger, so the distance index is 0,1,1 -> 16.
      // Paint colours c1+16, c1-16, c2+16, c2-16; index = 3 - x.
      {"H",
       {0x43, 0x0C, 0x92, 0x33, 0x00, 0xFF, 0x0F, 0x0F},
       {{{C(18, 52, 86), C(50, 84, 118), C(120, 86, 137), C(152, 118, 169)},
         {C(18, 52, 86), C(50, 84, 118), C(120, 86, 137), C(152, 118, 169)},
         {C(18, 52, 86), C(50, 84, 118), C(120, 86, 137), C(152, 118, 169)},
         {C(18, 52, 86), C(50, 84, 118), C(120, 86, 137), C(152, 118, 169)}}}},
      // H with the colours the other way round: (2,4,6) then (8,6,9); the first is
      // now the smaller, so the distance index is 0,1,0 -> 11.
      {"HSmallerFirst",
       {0x12, 0x07, 0x43, 0x4B, 0x00, 0xFF, 0x0F, 0x0F},
       {{{C(125, 91, 142), C(147, 113, 164), C(23, 57, 91), C(45, 79, 113)},
         {C(125, 91, 142), C(147, 113, 164), C(23, 57, 91), C(45, 79, 113)},
         {C(125, 91, 142), C(147, 113, 164), C(23, 57, 91), C(45, 79, 113)},
         {C(125, 91, 142), C(147, 113, 164), C(23, 57, 91), C(45, 79, 113)}}}},
      // Planar: blue 2 - 4 underflows. O = (32,64,16) -> (130,129,65),
      // H = (63,0,32) -> (255,0,130), V = (0,127,48) -> (0,255,195);
      // c = (x(H-O) + y(V-O) + 4O + 2) >> 2.
      {"Planar",
       {0x41, 0x00, 0x14, 0x7F, 0x01, 0x00, 0x1F, 0xF0},
       {{{C(130, 129, 65), C(161, 97, 81), C(193, 65, 98), C(224, 32, 114)},
         {C(98, 161, 98), C(129, 128, 114), C(160, 96, 130), C(191, 64, 146)},
         {C(65, 192, 130), C(96, 160, 146), C(128, 128, 163), C(159, 95, 179)},
         {C(33, 224, 163), C(64, 191, 179), C(95, 159, 195), C(126, 127, 211)}}}},
  };
}

void ExpectGrid(const img::Image& image, const Grid& expected) {
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const img::Rgba got = image.At(x, y), want = expected[y][x];
      EXPECT_EQ(got, want) << "pixel (" << x << ", " << y << "): got (" << int{got.r} << ","
                           << int{got.g} << "," << int{got.b} << "," << int{got.a} << ")";
    }
  }
}

TEST(EtcDecode, ColourModes) {
  for (const ColourCase& c : ColourCases()) {
    SCOPED_TRACE(c.name);
    ExpectGrid(Rgb(c.block, 4, 4), c.expected);
    ExpectGrid(texture::DecodeTexture(TextureFormat::kETC_RGB4, 4, 4, c.block), c.expected);
  }
}

// EAC alpha: 3-bit indices 0..7 in pixel order (x * 4 + y), twice, so pixel (x, y)
// takes index (x % 2) * 4 + y. `values` is what each index gives.
TEST(EtcDecode, EacAlpha) {
  struct AlphaCase {
    std::string name;
    uint8_t base, multiplier_and_table;
    std::array<int, 8> values;
  };
  const AlphaCase cases[] = {
      // Table 13 (-1 -2 -3 -10 0 1 2 9) times 3 around 100.
      {"Plain", 100, 0x3D, {97, 94, 91, 70, 100, 103, 106, 127}},
      // Table 0 (-3 -6 -9 -15 2 5 8 14) times 2 around 5: clamps at 0.
      {"ClampLow", 5, 0x20, {0, 0, 0, 0, 9, 15, 21, 33}},
      // Table 13 times 5 around 250: clamps at 255.
      {"ClampHigh", 250, 0x5D, {245, 240, 235, 200, 250, 255, 255, 255}},
      // Multiplier 0: the base everywhere.
      {"MultiplierZero", 77, 0x07, {77, 77, 77, 77, 77, 77, 77, 77}},
  };
  const ColourCase colour = ColourCases()[0];
  for (const AlphaCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data = {c.base, c.multiplier_and_table, 0x05, 0x39, 0x77, 0x05, 0x39,
                                 0x77};
    data.insert(data.end(), colour.block.begin(), colour.block.end());
    const img::Image image = Rgba8(data, 4, 4);
    Grid expected = colour.expected;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x)
        expected[y][x].a = static_cast<uint8_t>(c.values[(x % 2) * 4 + y]);
    }
    ExpectGrid(image, expected);
  }
}

// A test-only encoder: every 4x4 block holds at most two colours of 4 bits per
// channel, which the T mode stores exactly (paint colours 0 and 2). Alpha is one
// value per block (EAC with multiplier 0).
struct TwoColourTexture {
  int width, height;
  img::Image expected;  // width x height, what decoding must give
  std::vector<uint8_t> rgb, rgba;
};

std::array<uint8_t, 8> EncodeT(const int c1[3], const int c2[3], const bool second[16]) {
  // The red of colour 1 is split in two 2-bit fields (bits 60-59, 57-56); the free
  // bits around them are chosen so that the differential red leaves 0..31.
  const int ra = c1[0] >> 2, rb = c1[0] & 3;
  uint64_t bits = ra + rb >= 4 ? (uint64_t{7} << 61) : (uint64_t{1} << 58);
  bits |= uint64_t(ra) << 59 | uint64_t(rb) << 56 | uint64_t(c1[1]) << 52 | uint64_t(c1[2]) << 48 |
          uint64_t(c2[0]) << 44 | uint64_t(c2[1]) << 40 | uint64_t(c2[2]) << 36 | uint64_t{1} << 33;
  for (int i = 0; i < 16; ++i) {
    if (second[i]) bits |= uint64_t{1} << (16 + i);  // index 2: colour 2
  }
  std::array<uint8_t, 8> out;
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  return out;
}

TwoColourTexture MakeTwoColourTexture(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  const int bw = (width + 3) / 4, bh = (height + 3) / 4;
  img::Image full;  // the whole block grid
  full.width = bw * 4;
  full.height = bh * 4;
  full.px.resize(static_cast<size_t>(full.width) * full.height * 4);
  TwoColourTexture t{width, height, {}, {}, {}};
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      int c[2][3];
      for (auto& colour : c) {
        for (int& v : colour) v = static_cast<int>(rng() % 16);
      }
      const uint8_t alpha = static_cast<uint8_t>(rng() % 256);
      bool second[16];
      for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
          const bool s = rng() % 2;
          second[x * 4 + y] = s;
          uint8_t* p = full.Row(by * 4 + y) + (bx * 4 + x) * 4;
          for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(c[s][k] * 17);
          p[3] = alpha;
        }
      }
      const auto block = EncodeT(c[0], c[1], second);
      t.rgb.insert(t.rgb.end(), block.begin(), block.end());
      const uint8_t eac[8] = {alpha, 0x0B, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78};
      t.rgba.insert(t.rgba.end(), eac, eac + 8);
      t.rgba.insert(t.rgba.end(), block.begin(), block.end());
    }
  }
  t.expected.width = width;
  t.expected.height = height;
  for (int y = 0; y < height; ++y) {
    t.expected.px.insert(t.expected.px.end(), full.Row(y), full.Row(y) + width * 4);
  }
  return t;
}

TEST(EtcDecode, WholeTexturesKeepStoredRowsAndDropPartialBlockEdges) {
  const int sizes[][2] = {{4, 4}, {16, 8}, {10, 7}, {1, 1}, {5, 13}, {3, 9}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
    TwoColourTexture t = MakeTwoColourTexture(s[0], s[1], 1234 + s[0] * 31 + s[1]);
    // Colour only: alpha 255.
    img::Image opaque = t.expected;
    for (size_t i = 3; i < opaque.px.size(); i += 4) opaque.px[i] = 255;
    EXPECT_EQ(Rgb(t.rgb, s[0], s[1]), opaque);
    EXPECT_EQ(Rgba8(t.rgba, s[0], s[1]), t.expected);
    // Bytes after the last block (smaller mipmap levels) change nothing.
    t.rgba.resize(t.rgba.size() + t.rgba.size() / 4, 0xAB);
    EXPECT_EQ(Rgba8(t.rgba, s[0], s[1]), t.expected);
  }
}

TEST(EtcDecode, ByteCounts) {
  EXPECT_EQ(texture::TextureByteCount(TextureFormat::kETC2_RGB, 10, 7), 3u * 2u * 8u);
  EXPECT_EQ(texture::TextureByteCount(TextureFormat::kETC2_RGBA8, 10, 7), 3u * 2u * 16u);
  EXPECT_EQ(texture::TextureByteCount(TextureFormat::kETC2_RGBA8, 0, 7), 0u);
  const img::Image empty = Rgb({}, 0, 0);
  EXPECT_EQ(empty.width, 0);
  EXPECT_TRUE(empty.px.empty());
}

TEST(EtcDecode, BadInputThrows) {
  const std::vector<uint8_t> data(100, 0);
  const std::span<const uint8_t> d(data);
  EXPECT_THROW(Rgb(d.first(7), 4, 4), img::ImageError);     // < 1 block
  EXPECT_THROW(Rgb(d.first(47), 10, 7), img::ImageError);    // 6 blocks need 48
  EXPECT_THROW(Rgba8(d.first(95), 10, 7), img::ImageError);  // and 96
  EXPECT_THROW(Rgb(d, -4, 4), img::ImageError);
  EXPECT_THROW(Rgb(d, 4, -1), img::ImageError);
  EXPECT_THROW(Rgb(d, INT_MAX, INT_MAX), img::ImageError);
  EXPECT_THROW(Rgb(d, 65536, 65536), img::ImageError);
  EXPECT_THROW(texture::TextureByteCount(TextureFormat::kETC2_RGB, INT_MAX, 2), img::ImageError);
  try {
    Rgb(d.first(47), 10, 7);
  } catch (const img::ImageError& e) {
    EXPECT_NE(std::string(e.what()).find("47 bytes"), std::string::npos) << e.what();
  }
}

}  // namespace
