// ASTC through the reference library: pictures compressed by the library at fixed
// settings decode through DecodeTexture exactly as the library's own decompression
// gives them (and as Mesa's decoder does), at every block size and at sizes that are
// no multiple of it; a few hand-made blocks with known colours.
#include <astcenc.h>
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "tests/texture/gl_oracle.h"
#include "texture/astc_paths.h"
#include "texture/texture.h"

namespace {

using texture::TextureFormat;

struct BlockSize {
  int w, h;
  TextureFormat rgb, rgba;
};
constexpr BlockSize kBlockSizes[] = {
    {4, 4, TextureFormat::kASTC_RGB_4x4, TextureFormat::kASTC_RGBA_4x4},
    {5, 5, TextureFormat::kASTC_RGB_5x5, TextureFormat::kASTC_RGBA_5x5},
    {6, 6, TextureFormat::kASTC_RGB_6x6, TextureFormat::kASTC_RGBA_6x6},
    {8, 8, TextureFormat::kASTC_RGB_8x8, TextureFormat::kASTC_RGBA_8x8},
    {10, 10, TextureFormat::kASTC_RGB_10x10, TextureFormat::kASTC_RGBA_10x10},
    {12, 12, TextureFormat::kASTC_RGB_12x12, TextureFormat::kASTC_RGBA_12x12},
};

// A picture with gradients, edges, noise and varying alpha.
std::vector<uint8_t> Picture(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = px.data() + (static_cast<size_t>(y) * width + x) * 4;
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      p[1] = static_cast<uint8_t>((x / 3 + y / 3) % 2 ? 200 : 40);
      p[2] = static_cast<uint8_t>(rng() % 256);
      p[3] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
    }
  }
  return px;
}

struct Codec {
  astcenc_context* context = nullptr;
  explicit Codec(const BlockSize& b, unsigned flags) {
    astcenc_config config;
    EXPECT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, b.w, b.h, 1, ASTCENC_PRE_FASTEST, flags,
                                  &config),
              ASTCENC_SUCCESS);
    EXPECT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
  }
  ~Codec() { astcenc_context_free(context); }
};

astcenc_image ImageOf(std::vector<uint8_t>& px, void** slice, int width, int height) {
  *slice = px.data();
  astcenc_image image{};
  image.dim_x = width;
  image.dim_y = height;
  image.dim_z = 1;
  image.data_type = ASTCENC_TYPE_U8;
  image.data = slice;
  return image;
}

constexpr astcenc_swizzle kRgba{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

std::vector<uint8_t> Compress(const BlockSize& b, std::vector<uint8_t> px, int width, int height) {
  Codec codec(b, 0);
  void* slice;
  astcenc_image image = ImageOf(px, &slice, width, height);
  std::vector<uint8_t> out(texture::TextureByteCount(b.rgba, width, height));
  EXPECT_EQ(astcenc_compress_image(codec.context, &image, &kRgba, out.data(), out.size(), 0),
            ASTCENC_SUCCESS);
  return out;
}

std::vector<uint8_t> LibraryDecompress(const BlockSize& b, const std::vector<uint8_t>& data,
                                       int width, int height) {
  Codec codec(b, ASTCENC_FLG_DECOMPRESS_ONLY);
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  void* slice;
  astcenc_image image = ImageOf(px, &slice, width, height);
  EXPECT_EQ(astcenc_decompress_image(codec.context, data.data(), data.size(), &image, &kRgba, 0),
            ASTCENC_SUCCESS);
  return px;
}

TEST(Astc, CompressedPicturesDecodeAsTheLibraryDecodesThem) {
  struct Size {
    int width, height;
  };
  // 300 x 280 is large enough for the two-thread path.
  const Size sizes[] = {{1, 1}, {13, 7}, {37, 29}, {300, 280}};
  uint32_t seed = 7;
  for (const BlockSize& b : kBlockSizes) {
    for (const Size s : sizes) {
      SCOPED_TRACE(std::to_string(b.w) + "x" + std::to_string(b.h) + " blocks, " +
                   std::to_string(s.width) + "x" + std::to_string(s.height));
      const std::vector<uint8_t> data =
          Compress(b, Picture(s.width, s.height, seed++), s.width, s.height);
      const std::vector<uint8_t> want = LibraryDecompress(b, data, s.width, s.height);
      for (const TextureFormat format : {b.rgb, b.rgba}) {
        const img::Image got = texture::DecodeTexture(format, s.width, s.height, data);
        EXPECT_TRUE(got.px == want);
      }
      if (const auto mesa = texture_test::GlDecode(b.rgba, s.width, s.height, data)) {
        int worst = 0;
        size_t differing = 0;
        for (size_t i = 0; i < want.size(); ++i) {
          const int d = std::abs(int{mesa->px[i]} - int{want[i]});
          worst = std::max(worst, d);
          differing += d != 0;
        }
        // An independent decoder, whose 16-bit to 8-bit step rounds differently in the
        // last bit: the colours agree within 1.
        EXPECT_LE(worst, 1) << differing << " of " << want.size() << " bytes differ";
      }
    }
  }
}

// FNV-1a, 64 bits.
uint64_t Fingerprint(std::span<const uint8_t> bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Every build (Linux with Debian's library, Windows with the library built from
// Debian's source) compresses this picture to the same blocks and decodes them to
// the same pixels, at every block size: one table for both.
TEST(Astc, EveryBlockSizeGivesTheSameBytesOnEveryBuild) {
  struct Want {
    uint64_t blocks, pixels;
  };
  const Want want[] = {
      {0xd05a52fa0ac0bb95ull, 0x00051396bc48b600ull},  // 4x4
      {0xc8c8da8d0e0f95b7ull, 0xd2f54ef05656011aull},  // 5x5
      {0x9c63d574e773190bull, 0xefdaa68627db88a4ull},  // 6x6
      {0x8771a7bcb2ff7ec4ull, 0x65205b2d6fb339c6ull},  // 8x8
      {0xcd4f42b1cc98ea25ull, 0xbc72731d330aa02bull},  // 10x10
      {0x608cc4398758a5afull, 0x0b993abdf80f5028ull},  // 12x12
  };
  for (size_t i = 0; i < std::size(kBlockSizes); ++i) {
    const BlockSize& b = kBlockSizes[i];
    SCOPED_TRACE(std::to_string(b.w) + "x" + std::to_string(b.h));
    const std::vector<uint8_t> data = Compress(b, Picture(97, 61, 5), 97, 61);
    const img::Image got = texture::DecodeTexture(b.rgba, 97, 61, data);
    EXPECT_EQ(Fingerprint(data), want[i].blocks) << std::hex << Fingerprint(data);
    EXPECT_EQ(Fingerprint(got.px), want[i].pixels) << std::hex << Fingerprint(got.px);
  }
}

// Each code path of the build that this processor runs decodes every block as the
// baseline does: random blocks (every mode, error and constant-colour blocks among
// them) and compressed pictures, at every block size, on one thread and on two.
TEST(Astc, EveryCodePathDecodesAsTheBaseline) {
  using texture::detail::AstcPath;
  const std::span<const AstcPath* const> paths = texture::detail::AstcPaths();
  ASSERT_FALSE(paths.empty());
  const AstcPath& baseline = *paths.back();
  EXPECT_STREQ(baseline.name, "baseline");
  std::mt19937 rng(3);
  for (const BlockSize& b : kBlockSizes) {
    for (const int side : {37, 300}) {
      SCOPED_TRACE(std::to_string(b.w) + "x" + std::to_string(b.h) + " blocks, " +
                   std::to_string(side) + " pixels a side");
      std::vector<uint8_t> random(texture::TextureByteCount(b.rgba, side, side));
      for (uint8_t& v : random) v = static_cast<uint8_t>(rng());
      std::vector<uint8_t> picture = Compress(b, Picture(side, side, 11), side, side);
      for (const std::vector<uint8_t>* data : {&random, &picture}) {
        img::Image want = img::Create(side, side);
        ASSERT_TRUE(baseline.decode(b.w, b.h, *data, want));
        for (const AstcPath* path : paths) {
          if (!path->usable()) continue;
          img::Image got = img::Create(side, side);
          ASSERT_TRUE(path->decode(b.w, b.h, *data, got)) << path->name;
          EXPECT_TRUE(got.px == want.px) << path->name;
        }
      }
    }
  }
  // DecodeTexture takes the fastest path that this processor runs.
  const AstcPath* fastest = paths.back();
  for (const AstcPath* path : paths) {
    if (path->usable()) {
      fastest = path;
      break;
    }
  }
  EXPECT_EQ(&texture::detail::ChosenAstcPath(), fastest);
}

// Hand-made 4x4 blocks: a constant-colour ("void extent") block gives its 16-bit
// colour in 8 bits (v / 257); a reserved block gives the error colour magenta.
TEST(Astc, FixedBlocks) {
  struct Fixed {
    std::array<uint8_t, 16> block;
    img::Rgba colour;
  };
  const Fixed cases[] = {
      {{0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0xFF,
        0xFF},
       {255, 0, 128, 255}},
      {{0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x12, 0x34, 0x34, 0x56, 0x56, 0x00,
        0x00},
       {0x12, 0x34, 0x56, 0}},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00},
       {255, 0, 255, 255}},
  };
  for (const Fixed& c : cases) {
    const img::Image image = texture::DecodeTexture(TextureFormat::kASTC_RGBA_4x4, 3, 2, c.block);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(image.At(x, y), c.colour) << x << "," << y;
    }
  }
}

}  // namespace
