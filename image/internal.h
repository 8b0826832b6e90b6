// Helpers shared by the image operations; not part of the public interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"

namespace img::detail {

// Bytes of a width x height buffer of `bytes_per_pixel`; throws ImageError for
// negative sizes or more than kMaxPixels pixels.
inline size_t BufferBytes(int width, int height, int bytes_per_pixel, const char* what) {
  if (width < 0 || height < 0) {
    throw ImageError(std::string(what) + ": negative size " + std::to_string(width) + "x" +
                     std::to_string(height));
  }
  if (int64_t{width} * height > kMaxPixels) {
    throw ImageError(std::string(what) + ": " + std::to_string(width) + "x" +
                     std::to_string(height) + " pixels are too many to hold in memory");
  }
  return static_cast<size_t>(width) * static_cast<size_t>(height) *
         static_cast<size_t>(bytes_per_pixel);
}

// Whether the processor runs AVX2: the one test the vector paths of the image
// operations are chosen by. Safe to call before main (each such path caches it).
bool HaveAvx2();

// A zero-filled byte buffer of `bytes`; allocation failure becomes ImageError.
Bytes AllocBytes(size_t bytes, const char* what);
// The same without the zero fill, for buffers the caller overwrites entirely.
Bytes AllocUninit(size_t bytes, const char* what);

// Appends v as four bytes, most significant first (PNG and zlib byte order).
inline void PutBigEndian32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Bytes per pixel of a Picture's data in `mode`.
int BytesPerPixel(Mode mode);

// Round(c * a / 255) exactly as c' = ((t >> 8) + t) >> 8 with t = c * a + 128.
inline uint8_t MulDiv255(unsigned c, unsigned a) {
  unsigned t = c * a + 128;
  return static_cast<uint8_t>(((t >> 8) + t) >> 8);
}

// Porter-Duff "over" of n RGBA pixels: o = s over d (o may be d, not s).
// `vector` allows the AVX2 loop where the processor has it; both give equal bytes.
void OverPixels(const uint8_t* d, const uint8_t* s, uint8_t* o, size_t n, bool vector);

}  // namespace img::detail
