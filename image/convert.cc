#include <algorithm>
#include <cstring>

#include "image/image.h"
#include "image/internal.h"

namespace img {

std::vector<uint8_t> ToRgb(const Image& src) {
  size_t n = static_cast<size_t>(src.width) * src.height;
  // Called only for its exceptions: a negative or too large size must throw before n, computed
  // from the same numbers, is used.
  detail::BufferBytes(src.width, src.height, 3, "ToRgb");
  std::vector<uint8_t> out;
  try {
    out.resize(n * 3);
  } catch (const std::bad_alloc&) {
    throw ImageError("ToRgb: out of memory");
  }
  const uint8_t* s = src.px.data();
  uint8_t* o = out.data();
  for (size_t i = 0; i < n; ++i, s += 4, o += 3) {
    o[0] = s[0], o[1] = s[1], o[2] = s[2];
  }
  return out;
}

namespace {

// A picture's data must hold width * height pixels of its mode.
void CheckPicture(const Picture& pic) {
  // An unknown mode throws here, so the switch in ToRgba needs no default. Data longer than needed
  // is accepted and the rest ignored.
  size_t bytes = detail::BufferBytes(pic.width, pic.height, detail::BytesPerPixel(pic.mode),
                                     "picture");
  if (pic.data.size() < bytes) {
    throw ImageError("picture: " + std::to_string(pic.width) + "x" + std::to_string(pic.height) +
                     " needs " + std::to_string(bytes) + " bytes, holds " +
                     std::to_string(pic.data.size()));
  }
}

// Saturates instead of scaling: 300 becomes 255, 128 stays 128 and -5 becomes 0.
inline uint8_t ClipInt(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

Image ToRgba(const Picture& pic) {
  CheckPicture(pic);
  Image out;
  out.width = pic.width;
  out.height = pic.height;
  const size_t n = static_cast<size_t>(pic.width) * pic.height;
  out.px = detail::AllocBytes(n * 4, "ToRgba");
  const uint8_t* s = pic.data.data();
  uint8_t* o = out.px.data();
  switch (pic.mode) {
    case Mode::RGBA:
      // An empty buffer may have a null data(), which memcpy must not be given even for zero
      // bytes.
      if (n) std::memcpy(o, s, n * 4);
      return out;
    case Mode::RGB:
      for (size_t i = 0; i < n; ++i) {
        o[i * 4] = s[i * 3], o[i * 4 + 1] = s[i * 3 + 1], o[i * 4 + 2] = s[i * 3 + 2];
        o[i * 4 + 3] = 255;
      }
      break;
    case Mode::L:
    case Mode::One:
      for (size_t i = 0; i < n; ++i) {
        o[i * 4] = o[i * 4 + 1] = o[i * 4 + 2] = s[i];
        o[i * 4 + 3] = 255;
      }
      break;
    case Mode::LA:
      for (size_t i = 0; i < n; ++i) {
        o[i * 4] = o[i * 4 + 1] = o[i * 4 + 2] = s[i * 2];
        o[i * 4 + 3] = s[i * 2 + 1];
      }
      return out;  // a colour key does not apply to LA
    case Mode::I:
      for (size_t i = 0; i < n; ++i) {
        int32_t v;
        // The bytes are copied out because reading them through an int32_t pointer would break the
        // aliasing rules.
        std::memcpy(&v, s + i * 4, 4);
        o[i * 4] = o[i * 4 + 1] = o[i * 4 + 2] = ClipInt(v);
        o[i * 4 + 3] = 255;
      }
      break;
    case Mode::P: {
      // Entries the palette lacks are the grey ramp (i, i, i, 255).
      Rgba pal[256];
      // All 256 entries are filled, so any index byte in the data stays in range however short the
      // palette is.
      for (int i = 0; i < 256; ++i) {
        auto v = static_cast<uint8_t>(i);
        pal[i] = i < static_cast<int>(pic.palette.size()) ? pic.palette[i] : Rgba{v, v, v, 255};
      }
      if (pic.transparent_index >= 0 && pic.transparent_index < 256) {
        pal[pic.transparent_index].a = 0;
      }
      for (size_t i = 0; i < n; ++i) {
        const Rgba& c = pal[s[i]];
        o[i * 4] = c.r, o[i * 4 + 1] = c.g, o[i * 4 + 2] = c.b, o[i * 4 + 3] = c.a;
      }
      return out;
    }
  }
  if (pic.has_color_key) {
    // The key colour (compared as 8-bit values) becomes alpha 0; colours stay.
    const Rgba k = pic.color_key;
    for (size_t i = 0; i < n; ++i) {
      uint8_t* p = o + i * 4;
      if (p[0] == k.r && p[1] == k.g && p[2] == k.b) p[3] = 0;
    }
  }
  return out;
}

}  // namespace img
