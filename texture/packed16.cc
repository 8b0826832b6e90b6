// Formats of one little-endian 16-bit word per pixel: RGBA4444, ARGB4444, RGB565.
#include "texture/blocks.h"
#include "texture/families.h"

namespace texture::detail {

void DecodePacked16(TextureFormat format, const uint8_t* data, img::Image& out) {
  const size_t n = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
  uint8_t* dst = out.px.data();
  for (size_t i = 0; i < n; ++i, data += 2, dst += 4) {
    const unsigned v = data[0] | unsigned{data[1]} << 8;
    const auto nibble = [v](int shift) { return static_cast<uint8_t>(((v >> shift) & 15) * 17); };
    switch (format) {
      case TextureFormat::kRGBA4444:  // R, G, B, A from the high bits down
        dst[0] = nibble(12), dst[1] = nibble(8), dst[2] = nibble(4), dst[3] = nibble(0);
        break;
      case TextureFormat::kARGB4444:  // A, R, G, B from the high bits down
        dst[0] = nibble(8), dst[1] = nibble(4), dst[2] = nibble(0), dst[3] = nibble(12);
        break;
      default: {  // RGB565
        const unsigned r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        dst[0] = static_cast<uint8_t>(r << 3 | r >> 2);
        dst[1] = static_cast<uint8_t>(g << 2 | g >> 4);
        dst[2] = static_cast<uint8_t>(b << 3 | b >> 2);
        dst[3] = 255;
      }
    }
  }
}

}  // namespace texture::detail
