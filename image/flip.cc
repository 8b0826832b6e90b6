/*
 * Reverses the row order of an Image or a Picture into a new buffer, leaving the source untouched.
 * Both overloads hand FlipRows the byte length of a row, so it needs no knowledge of the pixel
 * mode.
 */
#include <cstring>

#include "image/image.h"
#include "image/internal.h"

namespace img {
namespace {

// Copies `height` rows of `row_bytes` from `src` to `dst` in reverse order.
void FlipRows(const uint8_t* src, uint8_t* dst, size_t row_bytes, int height) {
  // With height 3, row 0 goes to row 2 and row 1 stays in place. The buffers must not overlap,
  // because memcpy is used.
  for (int y = 0; y < height; ++y) {
    std::memcpy(dst + static_cast<size_t>(height - 1 - y) * row_bytes,
                src + static_cast<size_t>(y) * row_bytes, row_bytes);
  }
}

}  // namespace

Image FlipTopBottom(const Image& src) {
  Image out;
  out.width = src.width;
  out.height = src.height;
  out.px = detail::AllocUninit(src.px.size(), "FlipTopBottom");
  if (!src.px.empty()) {
    FlipRows(src.px.data(), out.px.data(), static_cast<size_t>(src.width) * 4, src.height);
  }
  return out;
}

Picture FlipTopBottom(const Picture& pic) {
  Picture out;
  out.mode = pic.mode;
  out.width = pic.width;
  out.height = pic.height;
  out.palette = pic.palette;
  out.transparent_index = pic.transparent_index;
  out.has_color_key = pic.has_color_key;
  out.color_key = pic.color_key;
  out.data = detail::AllocUninit(pic.data.size(), "FlipTopBottom");
  if (!pic.data.empty()) {
    // The row length follows the mode: 10 pixels take 30 bytes in RGB but 10 in P.
    size_t row = static_cast<size_t>(pic.width) * detail::BytesPerPixel(pic.mode);
    FlipRows(pic.data.data(), out.data.data(), row, pic.height);
  }
  return out;
}

}  // namespace img
