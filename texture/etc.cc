// The ETC family: ETC1 and ETC2 colour blocks (individual, differential, T, H and
// planar modes), ETC2 punch-through alpha, EAC alpha and EAC R11/RG11 (unsigned and
// signed). Blocks are 4x4 pixels stored big-endian; pixel indices run down the
// columns (i = x * 4 + y).
#include <algorithm>

#include "texture/blocks.h"
#include "texture/etc_tables.h"
#include "texture/families.h"

namespace texture::detail {
namespace {

using etc::kAlphaModifiers;
using etc::kModifiers;

// Distances of the T and H modes.
constexpr int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};

struct Rgb {
  int r, g, b;
};

inline int Bits(uint64_t v, int low, int count) {
  return static_cast<int>((v >> low) & ((uint64_t{1} << count) - 1));
}
inline int Extend4(int v) { return (v << 4) | v; }
inline int Extend5(int v) { return (v << 3) | (v >> 2); }
inline int Extend6(int v) { return (v << 2) | (v >> 4); }
inline int Extend7(int v) { return (v << 1) | (v >> 6); }
// A 3-bit two's complement number.
inline int Signed3(int v) { return v >= 4 ? v - 8 : v; }

inline uint32_t Opaque(Rgb c, int delta) {
  return Pack(Clamp255(c.r + delta), Clamp255(c.g + delta), Clamp255(c.b + delta), 255);
}

// Index 2 of a punch-through block whose opaque bit is clear.
constexpr uint32_t kTransparent = 0;

// Pixel i of a block in the order the index bits use: i = x * 4 + y. The 2-bit
// index of pixel i has its high bit at bit 16 + i and its low bit at bit i.
inline int PixelIndex(uint64_t bits, int i) {
  return static_cast<int>((((bits >> (16 + i)) & 1) << 1) | ((bits >> i) & 1));
}

// Writes the block from four colours per half-block, chosen by each pixel's index.
// The halves are left/right (2x4 each) or, with `flip`, upper/lower (4x2 each).
void FillFromPalette(uint64_t bits, const uint32_t (&first)[4], const uint32_t (&second)[4],
                     bool flip, uint32_t (&px)[16]) {
  const uint32_t* halves[2] = {first, second};
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) {
      const int half = flip ? y >> 1 : x >> 1;
      px[y * 4 + x] = halves[half][PixelIndex(bits, x * 4 + y)];
    }
  }
}

// `punch_through`: the ETC2 RGBA1 block's opaque bit is clear, so the small
// modifier is 0 and index 2 is transparent.
void DecodeIndividualOrDifferential(uint64_t bits, bool differential, bool punch_through,
                                    uint32_t (&px)[16]) {
  Rgb base[2];
  if (differential) {
    const int r = Bits(bits, 59, 5), g = Bits(bits, 51, 5), b = Bits(bits, 43, 5);
    base[0] = {Extend5(r), Extend5(g), Extend5(b)};
    base[1] = {Extend5(r + Signed3(Bits(bits, 56, 3))), Extend5(g + Signed3(Bits(bits, 48, 3))),
               Extend5(b + Signed3(Bits(bits, 40, 3)))};
  } else {
    base[0] = {Extend4(Bits(bits, 60, 4)), Extend4(Bits(bits, 52, 4)), Extend4(Bits(bits, 44, 4))};
    base[1] = {Extend4(Bits(bits, 56, 4)), Extend4(Bits(bits, 48, 4)), Extend4(Bits(bits, 40, 4))};
  }
  const int table[2] = {Bits(bits, 37, 3), Bits(bits, 34, 3)};
  uint32_t palette[2][4];
  for (int h = 0; h < 2; ++h) {
    const int small = kModifiers[table[h]][0], large = kModifiers[table[h]][1];
    if (punch_through) {
      palette[h][0] = Opaque(base[h], 0);
      palette[h][1] = Opaque(base[h], large);
      palette[h][2] = kTransparent;
      palette[h][3] = Opaque(base[h], -large);
    } else {
      palette[h][0] = Opaque(base[h], small);
      palette[h][1] = Opaque(base[h], large);
      palette[h][2] = Opaque(base[h], -small);
      palette[h][3] = Opaque(base[h], -large);
    }
  }
  FillFromPalette(bits, palette[0], palette[1], (bits >> 32) & 1, px);
}

void DecodeT(uint64_t bits, bool punch_through, uint32_t (&px)[16]) {
  const Rgb c1 = {Extend4((Bits(bits, 59, 2) << 2) | Bits(bits, 56, 2)), Extend4(Bits(bits, 52, 4)),
                  Extend4(Bits(bits, 48, 4))};
  const Rgb c2 = {Extend4(Bits(bits, 44, 4)), Extend4(Bits(bits, 40, 4)),
                  Extend4(Bits(bits, 36, 4))};
  const int d = kDistances[(Bits(bits, 34, 2) << 1) | Bits(bits, 32, 1)];
  uint32_t colours[4];
  colours[0] = Opaque(c1, 0);
  colours[1] = Opaque(c2, d);
  colours[2] = punch_through ? kTransparent : Opaque(c2, 0);
  colours[3] = Opaque(c2, -d);
  FillFromPalette(bits, colours, colours, false, px);
}

void DecodeH(uint64_t bits, bool punch_through, uint32_t (&px)[16]) {
  const int r1 = Bits(bits, 59, 4), g1 = (Bits(bits, 56, 3) << 1) | Bits(bits, 52, 1),
            b1 = (Bits(bits, 51, 1) << 3) | Bits(bits, 47, 3);
  const int r2 = Bits(bits, 43, 4), g2 = Bits(bits, 39, 4), b2 = Bits(bits, 35, 4);
  // The order of the two base colours carries the distance index's lowest bit.
  const int order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
  const int d = kDistances[(Bits(bits, 34, 1) << 2) | (Bits(bits, 32, 1) << 1) | order];
  const Rgb c1 = {Extend4(r1), Extend4(g1), Extend4(b1)};
  const Rgb c2 = {Extend4(r2), Extend4(g2), Extend4(b2)};
  uint32_t colours[4];
  colours[0] = Opaque(c1, d);
  colours[1] = Opaque(c1, -d);
  colours[2] = punch_through ? kTransparent : Opaque(c2, d);
  colours[3] = Opaque(c2, -d);
  FillFromPalette(bits, colours, colours, false, px);
}

void DecodePlanar(uint64_t bits, uint32_t (&px)[16]) {
  const Rgb o = {Extend6(Bits(bits, 57, 6)), Extend7((Bits(bits, 56, 1) << 6) | Bits(bits, 49, 6)),
                 Extend6((Bits(bits, 48, 1) << 5) | (Bits(bits, 43, 2) << 3) | Bits(bits, 39, 3))};
  const Rgb h = {Extend6((Bits(bits, 34, 5) << 1) | Bits(bits, 32, 1)), Extend7(Bits(bits, 25, 7)),
                 Extend6(Bits(bits, 19, 6))};
  const Rgb v = {Extend6(Bits(bits, 13, 6)), Extend7(Bits(bits, 6, 7)), Extend6(Bits(bits, 0, 6))};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      px[y * 4 + x] =
          Pack(Clamp255((x * (h.r - o.r) + y * (v.r - o.r) + 4 * o.r + 2) >> 2),
               Clamp255((x * (h.g - o.g) + y * (v.g - o.g) + 4 * o.g + 2) >> 2),
               Clamp255((x * (h.b - o.b) + y * (v.b - o.b) + 4 * o.b + 2) >> 2), 255);
    }
  }
}

// An ETC2 RGB block, or with `punch_through_alpha` an ETC2 RGBA1 block, whose bit 33
// is the opaque flag instead of the differential flag (there is no individual mode).
template <bool kPunchThroughAlpha>
void DecodeColourBlock(const uint8_t* data, uint32_t (&px)[16]) {
  const uint64_t bits = LoadBigEndian64(data);
  const bool flag = (bits >> 33) & 1;
  if (!kPunchThroughAlpha && !flag) {
    DecodeIndividualOrDifferential(bits, false, false, px);
    return;
  }
  const bool punch_through = kPunchThroughAlpha && !flag;
  // A differential whose second colour leaves the 5-bit range selects another mode:
  // red selects T, green H, blue planar.
  const auto overflows = [bits](int low) {
    const int c = Bits(bits, low + 3, 5) + Signed3(Bits(bits, low, 3));
    return c < 0 || c > 31;
  };
  if (overflows(56)) {
    DecodeT(bits, punch_through, px);
  } else if (overflows(48)) {
    DecodeH(bits, punch_through, px);
  } else if (overflows(40)) {
    DecodePlanar(bits, px);
  } else {
    DecodeIndividualOrDifferential(bits, true, punch_through, px);
  }
}

// The EAC alpha block: 8-bit values into the alpha byte of each pixel.
void DecodeAlphaBlock(const uint8_t* data, uint32_t (&px)[16]) {
  const uint64_t bits = LoadBigEndian64(data);
  const int base = Bits(bits, 56, 8), multiplier = Bits(bits, 52, 4);
  const int* modifiers = kAlphaModifiers[Bits(bits, 48, 4)];
  uint32_t values[8];  // each alone in the alpha byte of a pixel
  for (int i = 0; i < 8; ++i) values[i] = Pack(0, 0, 0, Clamp255(base + modifiers[i] * multiplier));
  for (int i = 0; i < 16; ++i) {
    const int x = i >> 2, y = i & 3;
    uint32_t& p = px[y * 4 + x];
    p = (p & ~kAlphaMask) | values[Bits(bits, 45 - 3 * i, 3)];
  }
}

// An EAC R11 block into channel `channel` of each pixel (other channels kept). The
// 11-bit unsigned value c becomes round(c * 255 / 2047); the signed value s
// (-1023..1023) becomes round((s + 1023) * 255 / 2046).
template <bool kSigned>
void DecodeR11Block(const uint8_t* data, int channel, uint32_t (&px)[16]) {
  const uint64_t bits = LoadBigEndian64(data);
  const int multiplier = Bits(bits, 52, 4);
  const int* modifiers = kAlphaModifiers[Bits(bits, 48, 4)];
  uint32_t values[8];
  for (int i = 0; i < 8; ++i) {
    const int step = multiplier ? modifiers[i] * multiplier * 8 : modifiers[i];
    int v;
    if constexpr (kSigned) {
      int base = static_cast<int8_t>(Bits(bits, 56, 8));
      if (base == -128) base = -127;
      v = std::clamp(base * 8 + step, -1023, 1023) + 1023;
      v = (v * 255 + 1023) / 2046;
    } else {
      v = std::clamp(Bits(bits, 56, 8) * 8 + 4 + step, 0, 2047);
      v = (v * 255 + 1023) / 2047;
    }
    values[i] = static_cast<uint32_t>(v) << ChannelShift(channel);
  }
  const uint32_t keep = ~(0xFFu << ChannelShift(channel));
  for (int i = 0; i < 16; ++i) {
    const int x = i >> 2, y = i & 3;
    uint32_t& p = px[y * 4 + x];
    p = (p & keep) | values[Bits(bits, 45 - 3 * i, 3)];
  }
}

template <bool kSigned>
void DecodeEac(const uint8_t* data, int channels, img::Image& out) {
  ForEachBlock4x4(data, 8 * static_cast<size_t>(channels), out,
                  [channels](const uint8_t* in, uint32_t(&px)[16]) {
                    for (uint32_t& p : px) p = Pack(0, 0, 0, 255);
                    DecodeR11Block<kSigned>(in, 0, px);
                    if (channels == 2) DecodeR11Block<kSigned>(in + 8, 1, px);
                  });
}

}  // namespace

void DecodeEtcFamily(TextureFormat format, const uint8_t* data, img::Image& out) {
  switch (format) {
    case TextureFormat::kETC2_RGBA8:
      ForEachBlock4x4(data, 16, out, [](const uint8_t* in, uint32_t(&px)[16]) {
        DecodeColourBlock<false>(in + 8, px);
        DecodeAlphaBlock(in, px);
      });
      break;
    case TextureFormat::kETC2_RGBA1:
      ForEachBlock4x4(data, 8, out, DecodeColourBlock<true>);
      break;
    case TextureFormat::kEAC_R:
      DecodeEac<false>(data, 1, out);
      break;
    case TextureFormat::kEAC_RG:
      DecodeEac<false>(data, 2, out);
      break;
    case TextureFormat::kEAC_R_SIGNED:
      DecodeEac<true>(data, 1, out);
      break;
    case TextureFormat::kEAC_RG_SIGNED:
      DecodeEac<true>(data, 2, out);
      break;
    default:  // ETC_RGB4, ETC2_RGB
      ForEachBlock4x4(data, 8, out, DecodeColourBlock<false>);
      break;
  }
}

}  // namespace texture::detail
