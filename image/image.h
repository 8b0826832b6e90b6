// RGBA images and the operations every picture of the program goes through.
//
// An Image is 8 bits per channel, straight (not premultiplied) alpha, rows stored
// one after the other, row 0 first. Whether row 0 is the top or the bottom of a
// picture is the caller's convention (the composition code works bottom-up for a
// while and flips back); the operations here only see stored rows.
//
// Every operation is a pure function of its inputs. Results equal, byte for byte,
// those of the Python imaging library (Pillow 9.4) for the same operation.
// Bad input (sizes whose pixel buffer would not fit in memory, negative sizes,
// unreadable files) throws ImageError; nothing here aborts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "image/budget.h"

namespace img {

class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {
// Raw memory for pixel buffers: large blocks are aligned to 2 MiB and marked for
// transparent huge pages (faulting in a fresh 64 MB picture page by page costs more
// than most operations on it). Throws std::bad_alloc.
void* AllocatePixels(size_t bytes);
void FreePixels(void* p) noexcept;

// Elements are default-initialised (bytes left as they are): the operations write
// every byte of the buffers they return.
template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) {}
  // Every buffer counts against the pixel bytes held (image/budget.h): one that
  // would pass the limit throws ImageError before it is allocated.
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    Hold(n * sizeof(T));
    try {
      return static_cast<T*>(AllocatePixels(n * sizeof(T)));
    } catch (...) {
      Release(n * sizeof(T));
      throw;
    }
  }
  void deallocate(T* p, size_t n) noexcept {
    FreePixels(p);
    Release(n * sizeof(T));
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(p)) U;
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  }
  template <class U>
  bool operator==(const PixelAllocator<U>&) const { return true; }
};
}  // namespace detail

// A byte buffer for pixels: a std::vector whose resize() does not zero new bytes
// and whose copies are one memcpy (a vector with its own allocator would copy byte
// by byte). Converts from and compares with std::vector<uint8_t>.
class Bytes : public std::vector<uint8_t, detail::PixelAllocator<uint8_t>> {
 public:
  using Base = std::vector<uint8_t, detail::PixelAllocator<uint8_t>>;
  using Base::Base;
  Bytes() = default;
  Bytes(const Bytes& o) : Base() { CopyFrom(o.data(), o.size()); }
  Bytes(Bytes&&) noexcept = default;
  Bytes& operator=(const Bytes& o) {
    if (this != &o) CopyFrom(o.data(), o.size());
    return *this;
  }
  Bytes& operator=(Bytes&&) noexcept = default;
  Bytes(const std::vector<uint8_t>& v) : Base() { CopyFrom(v.data(), v.size()); }  // NOLINT: implicit
  bool operator==(const Bytes& o) const {
    return size() == o.size() && std::equal(begin(), end(), o.begin());
  }
  bool operator==(const std::vector<uint8_t>& o) const {
    return size() == o.size() && std::equal(begin(), end(), o.begin());
  }
  // Appends n bytes with memcpy (insert would copy byte by byte).
  void Append(const uint8_t* p, size_t n) {
    const size_t old = size();
    if (capacity() - old < n) {
      Bytes grown;
      grown.reserve(std::max(old + n, capacity() * 2));
      grown.resize(old);
      if (old) std::memcpy(grown.data(), data(), old);
      swap(grown);
    }
    resize(old + n);
    if (n) std::memcpy(data() + old, p, n);
  }

 private:
  void CopyFrom(const uint8_t* p, size_t n) {
    if (capacity() < n) {  // a fresh buffer: growing would copy the old bytes first
      clear();
      shrink_to_fit();
    }
    resize(n);
    if (n) std::memcpy(data(), p, n);
  }
};

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

struct Image {
  int width = 0;
  int height = 0;
  Bytes px;  // width * height * 4 bytes: R, G, B, A per pixel

  uint8_t* Row(int y) { return px.data() + static_cast<size_t>(y) * width * 4; }
  const uint8_t* Row(int y) const { return px.data() + static_cast<size_t>(y) * width * 4; }
  Rgba At(int x, int y) const {
    const uint8_t* p = Row(y) + static_cast<size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  bool operator==(const Image&) const = default;
};

// Largest pixel count we agree to allocate (width * height); larger sizes throw.
inline constexpr int64_t kMaxPixels = int64_t{1} << 30;

// A new image of the given size, every pixel `fill`. Throws on negative sizes or
// a buffer that would not fit (see kMaxPixels).
Image Create(int width, int height, Rgba fill = {});

// An image from raw RGBA bytes (width * height * 4 of them; more are ignored,
// fewer throw).
Image FromRaw(int width, int height, std::span<const uint8_t> rgba);

// Rows reversed, bytes unchanged.
Image FlipTopBottom(const Image& src);

// Copies all four channels of `src` onto `dst` with src's pixel (0,0) landing at
// dst's (x, y); no blending. Clipped to dst; negative offsets allowed.
void Paste(Image& dst, const Image& src, int x, int y);

// The box [left, right) x [top, bottom) of `src` (stored-row coordinates). Parts of
// the box outside the image come out (0,0,0,0). right < left or bottom < top throws.
Image Crop(const Image& src, int left, int top, int right, int bottom);

// Porter-Duff "over": `src` laid over `dst`; both the same size (else throws).
Image Over(const Image& dst, const Image& src);
// The same in place: `src` laid over the part of `dst` it covers with its pixel (0,0)
// at dst's (x, y), clipped to dst; negative offsets allowed. Outside src's rectangle
// dst stays as it is, as a full-size transparent layer would leave it.
void OverAt(Image& dst, const Image& src, int x, int y);

// The colour bytes without alpha: width * height * 3 bytes.
std::vector<uint8_t> ToRgb(const Image& src);

// Lanczos resampling to width x height (both >= 1), alpha premultiplied while
// resampling; the same size returns an exact copy.
Image Resize(const Image& src, int width, int height);

// ---------------------------------------------------------------------------------
// Pictures in their file's own pixel mode. A face image is flipped and resized in
// the mode its file has (an RGB file is resampled without alpha handling, a palette
// file with nearest neighbour) and converted to RGBA only when it is pasted.

enum class Mode {
  L,     // 8-bit grey
  LA,    // 8-bit grey + alpha
  RGB,   // 8-bit colour
  RGBA,  // 8-bit colour + alpha
  P,     // palette indices (+ optional transparent index)
  One,   // 1-bit grey, stored one byte per pixel as 0 or 255
  I,     // 16-bit grey, stored as int32 per pixel (clips to 255 when converted)
};

struct Picture {
  Mode mode = Mode::RGBA;
  int width = 0;
  int height = 0;
  // Pixel data, rows one after the other: L/P/One 1 byte per pixel, LA 2, RGB 3,
  // RGBA 4; I 4 bytes per pixel (int32, native byte order).
  Bytes data;
  std::vector<Rgba> palette;        // mode P: the palette (alpha from tRNS)
  int transparent_index = -1;       // mode P: the tRNS index given alpha 0, or -1
  bool has_color_key = false;       // mode RGB/L: a tRNS colour key
  Rgba color_key;                   //   that colour converts to alpha 0
};

// Wraps an RGBA image as a Picture (mode RGBA), and back.
Picture FromImage(Image image);
// Converts to RGBA as Pillow's convert("RGBA") does (see image-semantics notes).
Image ToRgba(const Picture& pic);

Picture FlipTopBottom(const Picture& pic);
// Resize in the picture's own mode: RGBA/LA premultiplied, RGB/L per channel,
// P and 1 nearest neighbour; the same size is an exact copy.
Picture Resize(const Picture& pic, int width, int height);

// ---------------------------------------------------------------------------------
// Files.

// Opens an image file (PNG: every colour type and bit depth) in its own mode.
Picture LoadPicture(const std::filesystem::path& path);
// Decodes PNG bytes in memory.
Picture DecodePng(std::span<const uint8_t> bytes);
// LoadPicture, then ToRgba.
Image LoadRgba(const std::filesystem::path& path);

// Writes an RGBA PNG. The bytes go to a temporary file in the target's folder
// that is then renamed over the target, so a failed save never leaves a truncated
// or half-replaced file. Throws ImageError on failure.
void SavePng(const Image& image, const std::filesystem::path& path);
Bytes EncodePng(const Image& image);

}  // namespace img
