#include <array>

#include "image/image.h"

namespace img {
namespace {

// Per (source alpha, destination alpha): the source's colour weight in 1/32640ths
// and the output alpha. Both depend on the two alphas only, so the per-pixel integer
// division of the compositing formula becomes a table lookup.
struct OverTables {
  std::array<uint16_t, 256 * 256> coef1;
  std::array<uint8_t, 256 * 256> alpha;
  OverTables() {
    for (uint32_t sa = 0; sa < 256; ++sa) {
      for (uint32_t da = 0; da < 256; ++da) {
        uint32_t outa255 = sa * 255 + da * (255 - sa);
        uint32_t i = sa * 256 + da;
        coef1[i] = outa255 ? static_cast<uint16_t>(sa * 255 * 255 * 128 / outa255) : 0;
        uint32_t t = outa255 + 128;
        alpha[i] = static_cast<uint8_t>(((t >> 8) + t) >> 8);
      }
    }
  }
};

const OverTables& Tables() {
  static const OverTables tables;
  return tables;
}

inline uint8_t Blend(uint32_t s, uint32_t d, uint32_t coef1, uint32_t coef2) {
  uint32_t t = s * coef1 + d * coef2 + (0x80 << 7);
  return static_cast<uint8_t>((((t >> 8) + t) >> 8) >> 7);
}

}  // namespace

Image Over(const Image& dst, const Image& src) {
  if (dst.width != src.width || dst.height != src.height) {
    throw ImageError("Over: sizes differ: " + std::to_string(dst.width) + "x" +
                     std::to_string(dst.height) + " and " + std::to_string(src.width) + "x" +
                     std::to_string(src.height));
  }
  const OverTables& tab = Tables();
  Image out = dst;  // pixels under a fully transparent source stay as they are
  const uint8_t* d = dst.px.data();
  const uint8_t* s = src.px.data();
  uint8_t* o = out.px.data();
  const size_t n = dst.px.size();
  for (size_t i = 0; i < n; i += 4) {
    uint32_t sa = s[i + 3];
    if (sa == 0) {
      continue;
    } else if (sa == 255) {
      o[i] = s[i], o[i + 1] = s[i + 1], o[i + 2] = s[i + 2], o[i + 3] = 255;
    } else {
      uint32_t k = sa * 256 + d[i + 3];
      uint32_t c1 = tab.coef1[k], c2 = 255 * 128 - c1;
      o[i] = Blend(s[i], d[i], c1, c2);
      o[i + 1] = Blend(s[i + 1], d[i + 1], c1, c2);
      o[i + 2] = Blend(s[i + 2], d[i + 2], c1, c2);
      o[i + 3] = tab.alpha[k];
    }
  }
  return out;
}

}  // namespace img
