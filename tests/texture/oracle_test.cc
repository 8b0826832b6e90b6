// Every decoder against Mesa's software OpenGL: random data (seeded) and blocks
// built to reach each mode, at several sizes including ones that are no multiple of
// the block size. The bar is 0 differing pixels.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/texture/gl_oracle.h"
#include "texture/texture.h"

namespace {

using texture::TextureFormat;

struct Size {
  int width, height;
};
// Formats with 4x4 blocks need 2x2 blocks for 7x5, and the last column and rows of those reach
// past the picture, so a decoder has to crop. 64x33 gives 16x9 = 144 blocks, enough for the
// shapers' cycles to come round many times.
constexpr Size kSizes[] = {{4, 4}, {1, 1}, {7, 5}, {13, 9}, {64, 33}};

// Makes one block (or one pixel's bytes) in place; `i` counts the blocks.
using BlockShaper = std::function<void(uint8_t* block, size_t i, std::mt19937& rng)>;

// The name goes into the failure trace. The shape runs after the whole buffer is random, so
// whatever it leaves alone stays random.
struct Case {
  std::string name;
  TextureFormat format;
  BlockShaper shape;  // empty: plain random bytes
};

// Changes only the bits set in `mask` and keeps the others. Byte 0 holds bits 63..56, so bit 33
// lands in byte 3 (shift 32) as 0x02.
void SetBits64BigEndian(uint8_t* p, uint64_t value, uint64_t mask) {
  for (int i = 0; i < 8; ++i) {
    const int shift = 56 - 8 * i;
    p[i] = static_cast<uint8_t>((p[i] & ~(mask >> shift)) | ((value & mask) >> shift));
  }
}

// ETC2 colour blocks forced into one mode: "individual", "differential", "T", "H",
// "planar". The differential fields (5-bit base, 3-bit delta) of red, green and
// blue decide: an overflowing red selects T, then green H, then blue planar.
BlockShaper EtcMode(const std::string& mode, size_t colour_offset = 0) {
  // `mode` is captured by value because the shaper outlives the call that made it.
  return [mode, colour_offset](uint8_t* block, size_t, std::mt19937& rng) {
    uint8_t* b = block + colour_offset;
    if (mode == "individual") {
      // Bit 33 clear means two separate 4-bit bases, with no delta to overflow. In ETC2_RGBA1 the
      // same bit is the opaque flag, so there this case yields blocks that may hold transparent
      // pixels, while the other modes set the bit and stay opaque.
      SetBits64BigEndian(b, 0, uint64_t{1} << 33);
      return;
    }
    // A random base and delta whose sum does or does not leave 0..31.
    const auto field = [&rng](bool overflow) {
      for (;;) {
        const int base = static_cast<int>(rng() % 32), delta = static_cast<int>(rng() % 8);
        // The delta is a 3-bit two's complement number, -4..3. Base 30 with delta 3 gives 33 and
        // overflows; base 2 with delta 5, meaning -3, gives -1 and overflows too. Both outcomes
        // exist among the 256 pairs, so drawing again until one fits comes to an end.
        const int sum = base + (delta >= 4 ? delta - 8 : delta);
        if ((sum < 0 || sum > 31) == overflow) return static_cast<uint64_t>(base << 3 | delta);
      }
    };
    const bool t = mode == "T", h = mode == "H", p = mode == "planar";
    uint64_t value = uint64_t{1} << 33 | field(t) << 56;
    uint64_t mask = uint64_t{1} << 33 | uint64_t{0xFF} << 56;
    // The decoder tests red first, so once red overflows the later fields no longer choose the
    // mode and keep their random bits. For H, red must stay in range and green overflow; for
    // planar, both stay in range and blue overflows. "differential" passes false three times,
    // keeping all the sums in 0..31.
    if (!t) {
      value |= field(h) << 48;
      mask |= uint64_t{0xFF} << 48;
    }
    if (!t && !h) {
      value |= field(p) << 40;
      mask |= uint64_t{0xFF} << 40;
    }
    SetBits64BigEndian(b, value, mask);
  };
}

// EAC blocks at the edges: base 0 or 255 (or -128 signed), multiplier 0 or 15.
BlockShaper EacEdges(int blocks_per_texel_block) {
  return [blocks_per_texel_block](uint8_t* block, size_t i, std::mt19937&) {
    for (int k = 0; k < blocks_per_texel_block; ++k) {
      uint8_t* b = block + 8 * k;
      // The base cycles with i + k, so the two halves of an RG block differ: block 0 gets 0 for
      // red and 255 for green. Read as a signed byte, 128 is -128 and 255 is -1.
      b[0] = (i + k) % 3 == 0 ? 0 : ((i + k) % 3 == 1 ? 255 : 128);
      // The multiplier, the high four bits, flips every three blocks, so six blocks in a row pair
      // each base with each multiplier. The low four bits, the modifier table's index, stay
      // random.
      b[1] = static_cast<uint8_t>(((i / 3) % 2 ? 0xF0 : 0x00) | (b[1] & 0x0F));
    }
  };
}

BlockShaper Bc7Mode(int mode) {
  return [mode](uint8_t* block, size_t, std::mt19937&) {
    if (mode == 8) {
      block[0] = 0;  // reserved
    } else {
      // A BC7 mode is the position of the lowest set bit. For mode 3 the mask (2 << 3) - 1 = 15
      // clears bits 0..3 and 8 is put there; bits 4..7 stay random.
      block[0] = static_cast<uint8_t>((block[0] & ~((2u << mode) - 1)) | (1u << mode));
    }
  };
}

// BC1 colour blocks with c0 > c1, c0 <= c1 or c0 == c1 in turn.
BlockShaper Bc1Order(size_t colour_offset) {
  return [colour_offset](uint8_t* block, size_t i, std::mt19937&) {
    uint8_t* b = block + colour_offset;
    const unsigned c0 = b[0] | b[1] << 8, c1 = b[2] | b[3] << 8;
    // The order of the two endpoints picks the BC1 palette: four colours when c0 > c1, otherwise
    // three and black or transparent. From 5 and 9, blocks 0, 1 and 2 get (9, 5), (5, 9) and (9,
    // 9).
    unsigned lo = std::min(c0, c1), hi = std::max(c0, c1);
    if (i % 3 == 2) lo = hi;
    const unsigned first = i % 3 == 0 ? hi : lo, second = i % 3 == 0 ? lo : hi;
    b[0] = first & 0xFF, b[1] = first >> 8, b[2] = second & 0xFF, b[3] = second >> 8;
  };
}

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"RGBA32", TextureFormat::kRGBA32, {}},
      {"ARGB32", TextureFormat::kARGB32, {}},
      {"BGRA32", TextureFormat::kBGRA32, {}},
      {"RGB24", TextureFormat::kRGB24, {}},
      {"Alpha8", TextureFormat::kAlpha8, {}},
      {"R8", TextureFormat::kR8, {}},
      {"R16", TextureFormat::kR16, {}},
      {"RG16", TextureFormat::kRG16, {}},
      {"RGBA4444", TextureFormat::kRGBA4444, {}},
      {"ARGB4444", TextureFormat::kARGB4444, {}},
      {"RGB565", TextureFormat::kRGB565, {}},
      {"ETC_RGB4", TextureFormat::kETC_RGB4, {}},
      {"ETC2_RGB", TextureFormat::kETC2_RGB, {}},
      {"ETC2_RGBA1", TextureFormat::kETC2_RGBA1, {}},
      {"ETC2_RGBA8", TextureFormat::kETC2_RGBA8, {}},
      {"EAC_R", TextureFormat::kEAC_R, {}},
      {"EAC_RG", TextureFormat::kEAC_RG, {}},
      {"EAC_R_SIGNED", TextureFormat::kEAC_R_SIGNED, {}},
      {"EAC_RG_SIGNED", TextureFormat::kEAC_RG_SIGNED, {}},
      {"EAC_R edges", TextureFormat::kEAC_R, EacEdges(1)},
      {"EAC_RG_SIGNED edges", TextureFormat::kEAC_RG_SIGNED, EacEdges(2)},
      {"ETC2_RGBA8 alpha edges", TextureFormat::kETC2_RGBA8, EacEdges(1)},
      {"DXT1", TextureFormat::kDXT1, Bc1Order(0)},
      {"DXT5", TextureFormat::kDXT5, Bc1Order(8)},
      {"BC4", TextureFormat::kBC4, {}},
      {"BC5", TextureFormat::kBC5, {}},
      {"BC7", TextureFormat::kBC7, {}},
  };
  for (const char* mode : {"individual", "differential", "T", "H", "planar"}) {
    cases.push_back({std::string("ETC2_RGB ") + mode, TextureFormat::kETC2_RGB, EtcMode(mode)});
    cases.push_back({std::string("ETC2_RGBA1 ") + mode, TextureFormat::kETC2_RGBA1, EtcMode(mode)});
    // The colour half of these 16-byte blocks follows 8 bytes of alpha, hence the offset; the
    // alpha half stays random.
    cases.push_back(
        {std::string("ETC2_RGBA8 ") + mode, TextureFormat::kETC2_RGBA8, EtcMode(mode, 8)});
  }
  // Mode 8 is included on purpose: it is the block with no mode bit set.
  for (int mode = 0; mode <= 8; ++mode) {
    cases.push_back({"BC7 mode " + std::to_string(mode), TextureFormat::kBC7, Bc7Mode(mode)});
  }
  return cases;
}

// Block bytes of a format: the byte count of one 4x4 texture (pixel formats: 16 pixels).
size_t UnitBytes(TextureFormat format) { return texture::TextureByteCount(format, 4, 4); }

std::vector<uint8_t> MakeData(const Case& c, Size size, uint32_t seed) {
  std::vector<uint8_t> data(texture::TextureByteCount(c.format, size.width, size.height));
  std::mt19937 rng(seed);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
  if (c.shape) {
    const size_t unit = UnitBytes(c.format);
    // A shaper writes into a full unit, so the data must be whole units long. The cases with a
    // shaper are all block formats.
    for (size_t i = 0; i * unit < data.size(); ++i) c.shape(data.data() + i * unit, i, rng);
  }
  return data;
}

// Both images are read over the extent of `a`, so they need the same size. Rows are walked from y
// = 0, which makes "first" the lowest y, then the lowest x.
std::string Describe(const img::Image& a, const img::Image& b, const std::vector<uint8_t>& data) {
  size_t differing = 0;
  std::string first;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const img::Rgba p = a.At(x, y), q = b.At(x, y);
      if (p == q) continue;
      if (differing++ == 0) {
        first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + "): ours (" +
                std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
                std::to_string(p.a) + ") oracle (" + std::to_string(q.r) + "," +
                std::to_string(q.g) + "," + std::to_string(q.b) + "," + std::to_string(q.a) + ")";
      }
    }
  }
  std::string head;
  for (size_t i = 0; i < std::min<size_t>(data.size(), 16); ++i) head += std::to_string(data[i]) + " ";
  return std::to_string(differing) + " differing pixels; " + first + "; data starts " + head;
}

TEST(TextureOracle, EveryFormatMatchesMesa) {
  if (const std::string missing = texture_test::GlOracleMissing(); !missing.empty()) {
    GTEST_SKIP() << "Mesa's OpenGL is not available as the reference decoder: " << missing;
  }
  // Each case and size gets its own seed, and std::mt19937 yields the same numbers everywhere, so
  // a failure repeats. Adding a case in the middle shifts the seeds of those after it.
  uint32_t seed = 1;
  for (const Case& c : Cases()) {
    for (const Size size : kSizes) {
      SCOPED_TRACE(c.name + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
      const std::vector<uint8_t> data = MakeData(c, size, seed++);
      const std::optional<img::Image> want =
          texture_test::GlDecode(c.format, size.width, size.height, data);
      // An ASSERT, because `want` is dereferenced below; it also ends the whole test at the first
      // combination that fails.
      ASSERT_TRUE(want.has_value()) << "the oracle refused the texture";
      const img::Image got = texture::DecodeTexture(c.format, size.width, size.height, data);
      ASSERT_TRUE(got == *want) << Describe(got, *want, data);
    }
  }
}

}  // namespace
