/*
 * Decodes ETC textures block by block into an RGBA image. Each block is read as one big-endian
 * 64-bit word; DecodeColourBlock picks the mode from its bits, and the mode's decoder writes all
 * 16 pixels of a Block with alpha 255. For RGBA8, DecodeAlphaBlock then replaces just the alpha
 * bytes, so it must run second. DecodeEtc checks the size and data length first, gathers a row of
 * blocks in a band buffer and appends the visible rows to the image.
 */
#include "image/etc.h"
#include "image/etc_tables.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace img {
namespace {

using etc::kAlphaModifiers;
using etc::kModifiers;

// Distances of the T and H modes.
constexpr int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// A pixel as it lies in memory: bytes R, G, B, A.
inline uint32_t Pack(int r, int g, int b, int a) {
  // The shifts depend on the byte order so that a plain memcpy of the word yields R, G, B, A.
  if constexpr (std::endian::native == std::endian::little) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
  } else {
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | uint32_t(a);
  }
}
inline constexpr uint32_t kAlphaMask =
    std::endian::native == std::endian::little ? 0xFF000000u : 0x000000FFu;

// A decoded block: 16 pixels, row-major (y * 4 + x).
struct Block {
  uint32_t px[16];
};

struct Rgb {
  int r, g, b;
};

// The first byte lands in bits 63 to 56; the bit positions in all the decoders below count on
// this.
inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
// Takes count bits with low as the lowest: Bits(v, 59, 5) is bits 63 to 59.
inline int Bits(uint64_t v, int low, int count) {
  return static_cast<int>((v >> low) & ((uint64_t{1} << count) - 1));
}
// The Extend helpers widen to 8 bits by repeating the top bits at the bottom, so that zero stays 0
// and the maximum reaches 255. Extend4(9) is 153, and Extend5(16) is 128 | 4 = 132.
inline int Extend4(int v) { return (v << 4) | v; }
inline int Extend5(int v) { return (v << 3) | (v >> 2); }
inline int Extend6(int v) { return (v << 2) | (v >> 4); }
inline int Extend7(int v) { return (v << 1) | (v >> 6); }
// A 3-bit two's complement number.
inline int Signed3(int v) { return v >= 4 ? v - 8 : v; }

// The same delta goes to all three channels, and each is clamped separately, so a bright or dark
// colour can shift in hue.
inline uint32_t Opaque(Rgb c, int delta) {
  return Pack(Clamp255(c.r + delta), Clamp255(c.g + delta), Clamp255(c.b + delta), 255);
}

// Pixel i of a block in the order the index bits use: i = x * 4 + y. The 2-bit
// index of pixel i has its high bit at bit 16 + i and its low bit at bit i.
inline int PixelIndex(uint64_t bits, int i) {
  // Pixel 5, at x = 1 and y = 1, takes its high bit from bit 21 and its low bit from bit 5.
  return static_cast<int>((((bits >> (16 + i)) & 1) << 1) | ((bits >> i) & 1));
}

// Writes the block from four colours per half-block, chosen by each pixel's index.
// The halves are left/right (2x4 each) or, with `flip`, upper/lower (4x2 each).
void FillFromPalette(uint64_t bits, const uint32_t (&first)[4], const uint32_t (&second)[4],
                     bool flip, Block& out) {
  const uint32_t* halves[2] = {first, second};
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) {
      // For the pixel at x = 3, y = 1 this is 1 without flip (right half) and 0 with it (upper
      // half).
      const int half = flip ? y >> 1 : x >> 1;
      out.px[y * 4 + x] = halves[half][PixelIndex(bits, x * 4 + y)];
    }
  }
}

void DecodeIndividualOrDifferential(uint64_t bits, bool differential, Block& out) {
  Rgb base[2];
  if (differential) {
    const int r = Bits(bits, 59, 5), g = Bits(bits, 51, 5), b = Bits(bits, 43, 5);
    base[0] = {Extend5(r), Extend5(g), Extend5(b)};
    // The second colour is the first plus a signed offset per channel: red 10 with offset bits 6,
    // meaning -2, gives 8, which extends to 66. The sums lie in 0..31, as Extend5 needs, because
    // DecodeColourBlock sends blocks with any other sum to a different mode.
    base[1] = {Extend5(r + Signed3(Bits(bits, 56, 3))), Extend5(g + Signed3(Bits(bits, 48, 3))),
               Extend5(b + Signed3(Bits(bits, 40, 3)))};
  } else {
    // Here the two colours are independent, with 4 bits per channel, and no sum can overflow.
    base[0] = {Extend4(Bits(bits, 60, 4)), Extend4(Bits(bits, 52, 4)), Extend4(Bits(bits, 44, 4))};
    base[1] = {Extend4(Bits(bits, 56, 4)), Extend4(Bits(bits, 48, 4)), Extend4(Bits(bits, 40, 4))};
  }
  const int table[2] = {Bits(bits, 37, 3), Bits(bits, 34, 3)};
  uint32_t palette[2][4];
  for (int h = 0; h < 2; ++h) {
    const int small = kModifiers[table[h]][0], large = kModifiers[table[h]][1];
    // The order must match the index bits: the high bit selects the sign and the low bit the
    // larger modifier.
    palette[h][0] = Opaque(base[h], small);
    palette[h][1] = Opaque(base[h], large);
    palette[h][2] = Opaque(base[h], -small);
    palette[h][3] = Opaque(base[h], -large);
  }
  FillFromPalette(bits, palette[0], palette[1], (bits >> 32) & 1, out);
}

void DecodeT(uint64_t bits, Block& out) {
  // Red's four bits are split into bits 60..59 and 57..56, because the bits around them are what
  // makes the red sum overflow and so mark the block as T. Parts 2 and 1 join to 9, which extends
  // to 153.
  const Rgb c1 = {Extend4((Bits(bits, 59, 2) << 2) | Bits(bits, 56, 2)), Extend4(Bits(bits, 52, 4)),
                  Extend4(Bits(bits, 48, 4))};
  const Rgb c2 = {Extend4(Bits(bits, 44, 4)), Extend4(Bits(bits, 40, 4)),
                  Extend4(Bits(bits, 36, 4))};
  // Bit 33 is skipped, since it is the flag that DecodeColourBlock tests.
  const int d = kDistances[(Bits(bits, 34, 2) << 1) | Bits(bits, 32, 1)];
  uint32_t colours[4];
  colours[0] = Opaque(c1, 0);
  colours[1] = Opaque(c2, d);
  colours[2] = Opaque(c2, 0);
  colours[3] = Opaque(c2, -d);
  // Both halves get the same four colours, so the flip argument makes no difference.
  FillFromPalette(bits, colours, colours, false, out);
}

void DecodeH(uint64_t bits, Block& out) {
  // Green and blue of the first colour are gathered from separated bits, stepping over those that
  // steer the mode choice: green from 58..56 and 52, blue from 51 and 49..47.
  const int r1 = Bits(bits, 59, 4), g1 = (Bits(bits, 56, 3) << 1) | Bits(bits, 52, 1),
            b1 = (Bits(bits, 51, 1) << 3) | Bits(bits, 47, 3);
  const int r2 = Bits(bits, 43, 4), g2 = Bits(bits, 39, 4), b2 = Bits(bits, 35, 4);
  // The order of the two base colours carries the distance index's lowest bit.
  const int order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
  // With bit 34 set, bit 32 clear and the first colour not smaller than the second, the index is 4
  // + 0 + 1 = 5 and the distance 32. Equal colours count as order 1.
  const int d = kDistances[(Bits(bits, 34, 1) << 2) | (Bits(bits, 32, 1) << 1) | order];
  const Rgb c1 = {Extend4(r1), Extend4(g1), Extend4(b1)};
  const Rgb c2 = {Extend4(r2), Extend4(g2), Extend4(b2)};
  uint32_t colours[4];
  colours[0] = Opaque(c1, d);
  colours[1] = Opaque(c1, -d);
  colours[2] = Opaque(c2, d);
  colours[3] = Opaque(c2, -d);
  FillFromPalette(bits, colours, colours, false, out);
}

void DecodePlanar(uint64_t bits, Block& out) {
  // Three colours span a plane: o at the block's pixel (0, 0), h at x = 4 and v at y = 4, both one
  // step outside the block. Red and blue have 6 bits, green 7.
  const Rgb o = {Extend6(Bits(bits, 57, 6)), Extend7((Bits(bits, 56, 1) << 6) | Bits(bits, 49, 6)),
                 Extend6((Bits(bits, 48, 1) << 5) | (Bits(bits, 43, 2) << 3) | Bits(bits, 39, 3))};
  const Rgb h = {Extend6((Bits(bits, 34, 5) << 1) | Bits(bits, 32, 1)), Extend7(Bits(bits, 25, 7)),
                 Extend6(Bits(bits, 19, 6))};
  const Rgb v = {Extend6(Bits(bits, 13, 6)), Extend7(Bits(bits, 6, 7)), Extend6(Bits(bits, 0, 6))};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Adding 2 before the shift rounds to nearest: with o = 0, h = 255 and v = 0, x = 1 gives
      // 257 >> 2 = 64. The clamp is needed because the plane can leave the range: o = 255 with h =
      // v = 0 gives -127 at x = y = 3.
      out.px[y * 4 + x] =
          Pack(Clamp255((x * (h.r - o.r) + y * (v.r - o.r) + 4 * o.r + 2) >> 2),
               Clamp255((x * (h.g - o.g) + y * (v.g - o.g) + 4 * o.g + 2) >> 2),
               Clamp255((x * (h.b - o.b) + y * (v.b - o.b) + 4 * o.b + 2) >> 2), 255);
    }
  }
}

void DecodeColourBlock(const uint8_t* data, Block& out) {
  const uint64_t bits = LoadBigEndian64(data);
  if (!((bits >> 33) & 1)) {
    DecodeIndividualOrDifferential(bits, false, out);
    return;
  }
  // A differential whose second colour leaves the 5-bit range selects another mode:
  // red selects T, green H, blue planar.
  const auto overflows = [bits](int low) {
    // Base 30 with offset 3 gives 33 and overflows; base 1 with offset -2 gives -1 and does too.
    const int c = Bits(bits, low + 3, 5) + Signed3(Bits(bits, low, 3));
    return c < 0 || c > 31;
  };
  // The order of the tests matters. In a T block the green and blue fields hold colour data that
  // may overflow by chance, so red must be tested first, and green before blue for the same
  // reason.
  if (overflows(56)) {
    DecodeT(bits, out);
  } else if (overflows(48)) {
    DecodeH(bits, out);
  } else if (overflows(40)) {
    DecodePlanar(bits, out);
  } else {
    DecodeIndividualOrDifferential(bits, true, out);
  }
}

void DecodeAlphaBlock(const uint8_t* data, Block& out) {
  const uint64_t bits = LoadBigEndian64(data);
  const int base = Bits(bits, 56, 8), multiplier = Bits(bits, 52, 4);
  const int* modifiers = kAlphaModifiers[Bits(bits, 48, 4)];
  uint32_t values[8];  // each alone in the alpha byte of a pixel
  // A multiplier of 0 makes all eight values equal to the base.
  for (int i = 0; i < 8; ++i) values[i] = Pack(0, 0, 0, Clamp255(base + modifiers[i] * multiplier));
  // 3-bit indices from bit 47 down, pixel i = x * 4 + y first.
  for (int i = 0; i < 16; ++i) {
    const int x = i >> 2, y = i & 3;
    uint32_t& p = out.px[y * 4 + x];
    // Pixel 0 uses bits 47..45 and pixel 15 bits 2..0. The mask keeps the colour already decoded
    // into the block.
    p = (p & ~kAlphaMask) | values[Bits(bits, 45 - 3 * i, 3)];
  }
}

void CheckSize(int width, int height) {
  if (width < 0 || height < 0) {
    throw ImageError("ETC texture: negative size " + std::to_string(width) + "x" +
                     std::to_string(height));
  }
  // Multiplied in 64 bits, as two large ints would overflow before the comparison.
  if (static_cast<int64_t>(width) * height > kMaxPixels) {
    throw ImageError("ETC texture: " + std::to_string(width) + "x" + std::to_string(height) +
                     " pixels is too large to decode");
  }
}

// Rounds each side up to whole blocks: 5x9 gives 2 * 3 = 6. The sum is 64-bit because a texture of
// height 0 passes CheckSize with any width, even INT_MAX.
size_t BlockCount(int width, int height) {
  return static_cast<size_t>((int64_t{width} + 3) / 4) *
         static_cast<size_t>((int64_t{height} + 3) / 4);
}

size_t BlockBytes(EtcFormat format) { return format == EtcFormat::kEtc2Rgba8 ? 16 : 8; }

}  // namespace

size_t EtcByteCount(EtcFormat format, int width, int height) {
  CheckSize(width, height);
  return BlockCount(width, height) * BlockBytes(format);
}

Image DecodeEtc(std::span<const uint8_t> data, int width, int height, EtcFormat format) {
  const size_t needed = EtcByteCount(format, width, height);
  if (data.size() < needed) {
    throw ImageError("ETC texture: " + std::to_string(data.size()) + " bytes for a " +
                     std::to_string(width) + "x" + std::to_string(height) + " texture, " +
                     std::to_string(needed) + " needed");
  }
  Image image;
  image.width = width;
  image.height = height;
  const size_t stride = static_cast<size_t>(width) * 4;
  image.px.reserve(stride * static_cast<size_t>(height));

  const int blocks_x = static_cast<int>((int64_t{width} + 3) / 4);
  const int blocks_y = static_cast<int>((int64_t{height} + 3) / 4);
  const bool with_alpha = format == EtcFormat::kEtc2Rgba8;
  const uint8_t* in = data.data();
  // One block row at a time into a small buffer, then appended row by row: the
  // image buffer is written once, never zero-filled first.
  std::vector<uint8_t> band(stride * 4);
  Block block;
  for (int by = 0; by < blocks_y; ++by) {
    for (int bx = 0; bx < blocks_x; ++bx) {
      if (with_alpha) {
        // The alpha block comes first in the data but is decoded last, since the colour decoders
        // overwrite whole pixels.
        DecodeColourBlock(in + 8, block);
        DecodeAlphaBlock(in, block);
        in += 16;
      } else {
        DecodeColourBlock(in, block);
        in += 8;
      }
      // Only the last block of a row can be narrower: width 10 leaves 2 columns for bx = 2.
      // Copying 4 there would run past the end of the band row.
      const size_t cols = static_cast<size_t>(std::min(4, width - bx * 4));
      uint8_t* dst = band.data() + static_cast<size_t>(bx) * 16;
      // The usual case has a constant copy size, which a compiler can turn into a single 16-byte
      // move.
      if (cols == 4) {
        for (int y = 0; y < 4; ++y) std::memcpy(dst + y * stride, &block.px[y * 4], 16);
      } else {
        for (int y = 0; y < 4; ++y) std::memcpy(dst + y * stride, &block.px[y * 4], cols * 4);
      }
    }
    // Height 10 leaves 2 rows for the third block row; the band's other rows are not appended.
    const int rows = std::min(4, height - by * 4);
    for (int y = 0; y < rows; ++y) {
      const uint8_t* row = band.data() + static_cast<size_t>(y) * stride;
      image.px.insert(image.px.end(), row, row + stride);
    }
  }
  return image;
}

Image DecodeEtc(std::span<const uint8_t> data, int width, int height) {
  CheckSize(width, height);
  const size_t blocks = BlockCount(width, height);
  // The larger format is tried first, because data long enough for it also passes the second test.
  // An 8x8 texture has 4 blocks, so 64 bytes or more means RGBA8 and 32 to 63 means RGB. Trailing
  // bytes count too, so a caller who knows the format should pass it. With zero blocks the result
  // is an empty image.
  if (data.size() >= blocks * 16) return DecodeEtc(data, width, height, EtcFormat::kEtc2Rgba8);
  if (data.size() >= blocks * 8) return DecodeEtc(data, width, height, EtcFormat::kEtc2Rgb);
  throw ImageError("ETC texture: " + std::to_string(data.size()) + " bytes for a " +
                   std::to_string(width) + "x" + std::to_string(height) + " texture, at least " +
                   std::to_string(blocks * 8) + " needed");
}

}  // namespace img
