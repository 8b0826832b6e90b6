#include <algorithm>
#include <cstring>

#include "image/image.h"

namespace img {

void Paste(Image& dst, const Image& src, int x, int y) {
  // Work in 64 bits: offsets far outside the destination must not overflow.
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  int64_t x1 = std::min<int64_t>(int64_t{x} + src.width, dst.width);
  int64_t y1 = std::min<int64_t>(int64_t{y} + src.height, dst.height);
  if (x0 >= x1 || y0 >= y1) return;
  size_t bytes = static_cast<size_t>(x1 - x0) * 4;
  for (int64_t dy = y0; dy < y1; ++dy) {
    const uint8_t* s = src.Row(static_cast<int>(dy - y)) + (x0 - x) * 4;
    std::memcpy(dst.Row(static_cast<int>(dy)) + x0 * 4, s, bytes);
  }
}

}  // namespace img
