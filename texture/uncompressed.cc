// Formats of whole bytes per pixel: RGBA32, ARGB32, BGRA32, RGB24, Alpha8, R8, R16,
// RG16.
#include <cstring>

#include "texture/blocks.h"
#include "texture/families.h"

namespace texture::detail {
namespace {

// Writes n pixels from `in` (`step` bytes each): each output byte k is in[src[k]],
// or the constant fill[k] where src[k] < 0.
template <int kStep>
void Shuffle(const uint8_t* in, uint8_t* out, size_t n, const int (&src)[4],
             const uint8_t (&fill)[4]) {
  for (size_t i = 0; i < n; ++i, in += kStep, out += 4) {
    for (int k = 0; k < 4; ++k) out[k] = src[k] < 0 ? fill[k] : in[src[k]];
  }
}

}  // namespace

void DecodeUncompressed(TextureFormat format, const uint8_t* data, img::Image& out) {
  const size_t n = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
  uint8_t* dst = out.px.data();
  switch (format) {
    case TextureFormat::kRGBA32:
      std::memcpy(dst, data, n * 4);
      break;
    case TextureFormat::kARGB32:
      Shuffle<4>(data, dst, n, {1, 2, 3, 0}, {});
      break;
    case TextureFormat::kBGRA32:
      Shuffle<4>(data, dst, n, {2, 1, 0, 3}, {});
      break;
    case TextureFormat::kRGB24:
      Shuffle<3>(data, dst, n, {0, 1, 2, -1}, {0, 0, 0, 255});
      break;
    case TextureFormat::kAlpha8:
      Shuffle<1>(data, dst, n, {-1, -1, -1, 0}, {0, 0, 0, 0});
      break;
    case TextureFormat::kR8:
      Shuffle<1>(data, dst, n, {0, -1, -1, -1}, {0, 0, 0, 255});
      break;
    case TextureFormat::kRG16:
      Shuffle<2>(data, dst, n, {0, 1, -1, -1}, {0, 0, 0, 255});
      break;
    case TextureFormat::kR16:
      for (size_t i = 0; i < n; ++i, data += 2, dst += 4) {
        const uint32_t v = data[0] | uint32_t{data[1]} << 8;  // little-endian
        dst[0] = static_cast<uint8_t>((v * 255 + 32767) / 65535);
        dst[1] = dst[2] = 0;
        dst[3] = 255;
      }
      break;
    default:
      break;
  }
}

}  // namespace texture::detail
