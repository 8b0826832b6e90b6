/*
 * Cuts a box out of an image by creating a transparent result of the box's size and pasting the
 * source onto it at a shifted offset, which leaves the clipping to Paste.
 */
#include <algorithm>

#include "image/image.h"
#include "image/internal.h"

namespace img {

Image Crop(const Image& src, int left, int top, int right, int bottom) {
  if (right < left || bottom < top) {
    throw ImageError("Crop: box (" + std::to_string(left) + ", " + std::to_string(top) + ", " +
                     std::to_string(right) + ", " + std::to_string(bottom) + ") is inverted");
  }
  // Computed in 64 bits because right - left can overflow int.
  int64_t w = int64_t{right} - left, h = int64_t{bottom} - top;
  if (w > INT32_MAX || h > INT32_MAX) throw ImageError("Crop: box too large");
  Image out = Create(static_cast<int>(w), static_cast<int>(h));
  // The source, seen from the box's corner, pasted onto the transparent result.
  int64_t sx = -int64_t{left}, sy = -int64_t{top};
  // A box that misses the source stays blank. This also keeps the casts below in range: left =
  // INT_MIN gives sx = 2147483648, which is at least w and returns here.
  if (sx >= w || sy >= h || sx + src.width <= 0 || sy + src.height <= 0) return out;
  Paste(out, src, static_cast<int>(sx), static_cast<int>(sy));
  return out;
}

}  // namespace img
