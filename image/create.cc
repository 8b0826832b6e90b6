/*
 * Allocates pixel buffers and builds Images and Pictures on them. Create and FromRaw check the
 * size with BufferBytes, then allocate through AllocUninit, which turns the vector's exceptions
 * into ImageError. AllocBytes adds a zero fill for results that are not fully overwritten or are
 * meant to be blank.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/large_buffer.h"
#include "image/image.h"
#include "image/internal.h"

namespace img {
namespace detail {

void* AllocatePixels(size_t bytes) { return base::AllocateLarge(bytes); }

void FreePixels(void* p) noexcept { base::FreeLarge(p); }

Bytes AllocBytes(size_t bytes, const char* what) {
  Bytes out = AllocUninit(bytes, what);
  if (bytes) std::memset(out.data(), 0, bytes);
  return out;
}

Bytes AllocUninit(size_t bytes, const char* what) {
  try {
    // Constructing by size leaves the bytes unset, because PixelAllocator default-initialises its
    // elements. Callers must write all of them.
    return Bytes(bytes);
  } catch (const std::bad_alloc&) {
    throw ImageError(std::string(what) + ": out of memory for " + std::to_string(bytes) +
                     " bytes");
  } catch (const std::length_error&) {
    throw ImageError(std::string(what) + ": buffer of " + std::to_string(bytes) +
                     " bytes is too large");
  }
}

int BytesPerPixel(Mode mode) {
  switch (mode) {
    case Mode::L:
    case Mode::P:
    case Mode::One:
      return 1;
    case Mode::LA:
      return 2;
    case Mode::RGB:
      return 3;
    case Mode::RGBA:
    case Mode::I:
      return 4;
  }
  // Reached only when mode holds a value outside the enum, such as one cast from an integer.
  throw ImageError("unknown picture mode");
}

}  // namespace detail

Image Create(int width, int height, Rgba fill) {
  size_t bytes = detail::BufferBytes(width, height, 4, "Create");
  Image out;
  out.width = width;
  out.height = height;
  // Transparent black is all zero bytes, so a zero fill replaces the pixel loop.
  if (fill == Rgba{}) {
    out.px = detail::AllocBytes(bytes, "Create");
  } else {
    out.px = detail::AllocUninit(bytes, "Create");
    // The word is built by copying bytes, not by shifting, so memory holds R, G, B, A on either
    // byte order.
    uint32_t word;
    const uint8_t c[4] = {fill.r, fill.g, fill.b, fill.a};
    std::memcpy(&word, c, 4);
    uint8_t* p = out.px.data();
    for (size_t i = 0; i < bytes; i += 4) std::memcpy(p + i, &word, 4);
  }
  return out;
}

Image FromRaw(int width, int height, std::span<const uint8_t> rgba) {
  size_t bytes = detail::BufferBytes(width, height, 4, "FromRaw");
  if (rgba.size() < bytes) {
    throw ImageError("FromRaw: " + std::to_string(width) + "x" + std::to_string(height) +
                     " needs " + std::to_string(bytes) + " bytes, got " +
                     std::to_string(rgba.size()));
  }
  Image out;
  out.width = width;
  out.height = height;
  out.px = detail::AllocUninit(bytes, "FromRaw");
  if (bytes) std::memcpy(out.px.data(), rgba.data(), bytes);
  return out;
}

// Taken by value so that a caller who moves an image in hands over its buffer without a copy.
Picture FromImage(Image image) {
  Picture pic;
  pic.mode = Mode::RGBA;
  pic.width = image.width;
  pic.height = image.height;
  pic.data = std::move(image.px);
  return pic;
}

}  // namespace img
