// Texture pixels as Unity stores them, decoded to RGBA.
//
// DecodeTexture turns the bytes of a texture's top mipmap level, given its
// `TextureFormat` number (Unity's numbering) and size, into an 8-bit RGBA image.
// Rows come out in the texture's own order: the first stored row is row 0, which
// for a Unity texture is the bottom row of the picture (no flip happens here).
// Bytes beyond the top level (smaller mipmap levels) are ignored.
//
// Channel rules (each one what Mesa's software OpenGL gives when the same data is
// uploaded in the matching GL format and read back as RGBA bytes; for ASTC what the
// reference ASTC library gives):
//   RGBA32, ARGB32, BGRA32   the four bytes reordered to R, G, B, A.
//   RGB24                    R, G, B; alpha 255.
//   Alpha8                   (0, 0, 0, a), as GL_ALPHA.
//   R8, R16                  (r, 0, 0, 255); R16 takes round(v * 255 / 65535).
//   RG16                     (r, g, 0, 255).
//   RGBA4444, ARGB4444       each 4-bit value v becomes v * 17 (bits repeated);
//                            the 16-bit little-endian word holds R,G,B,A (RGBA4444)
//                            or A,R,G,B (ARGB4444) from the high bits down.
//   RGB565                   5 bits v -> (v << 3) | (v >> 2), 6 bits v ->
//                            (v << 2) | (v >> 4); R in the high bits; alpha 255.
//   ETC_RGB4, ETC2_RGB       ETC2 RGB (ETC1 data is valid ETC2 data); alpha 255.
//   ETC2_RGBA1               ETC2 punch-through: no individual mode; with the
//                            "opaque" bit clear, index 2 is transparent black
//                            (0, 0, 0, 0) (planar blocks stay opaque) and the
//                            differential mode's small modifier is 0.
//   ETC2_RGBA8               EAC alpha block, then ETC2 RGB block.
//   EAC_R, EAC_RG            the 11-bit value c becomes round(c * 255 / 2047);
//                            (r, 0, 0, 255) and (r, g, 0, 255).
//   EAC_R_SIGNED, _RG_SIGNED the signed value s (-1023..1023) becomes
//                            round((s + 1023) * 255 / 2046), so -1 maps to 0, 0 to
//                            128 and 1 to 255; laid out as the unsigned ones.
//   DXT1                     BC1 with its 1-bit alpha: 565 endpoints expanded as
//                            RGB565; with c0 > c1 the two middle colours lie at
//                            w/256 of the way, (c0 * (256 - w) + c1 * w) >> 8 for
//                            w = 85 and 170; otherwise the middle one is
//                            (c0 + c1 + 1) / 2 and index 3 is transparent black.
//   DXT5                     BC3: the BC1 colours always in the four-colour mode;
//                            alpha as BC4.
//   BC4, BC5                 (r, 0, 0, 255) and (r, g, 0, 255). Values between the
//                            ends at w/256 of the way, w = 36, 72, 109, 145, 182, 218
//                            (eight values) or 51, 102, 153, 204 (six, then 0, 255).
//   BC7                      every mode, as the format defines (weights / 64 with
//                            rounding, p-bits, rotation).
//   ASTC (RGB and RGBA)      the reference library's LDR decoding (linear, not sRGB),
//                            each 16-bit value v to 8 bits as round(v / 257); the
//                            alpha the blocks hold, for the RGB formats too.
//
// Refused, with TextureError naming the format: the crunched formats (DXT1Crunched,
// DXT5Crunched, ETC_RGB4Crunched, ETC2_RGBA8Crunched), which need a decoder that
// no system library provides; every other format number (float and HDR formats,
// PVRTC, ATC, DXT3, ...). TextureError is also what short data and sizes past
// kMaxTexturePixels give: one error type for every refusal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/image.h"

namespace texture {

// Unity's texture format numbers (the `m_TextureFormat` field of a Texture2D).
enum class TextureFormat : int {
  kAlpha8 = 1,
  kARGB4444 = 2,
  kRGB24 = 3,
  kRGBA32 = 4,
  kARGB32 = 5,
  kRGB565 = 7,
  kR16 = 9,
  kDXT1 = 10,
  kDXT5 = 12,
  kRGBA4444 = 13,
  kBGRA32 = 14,
  kBC6H = 24,
  kBC7 = 25,
  kBC4 = 26,
  kBC5 = 27,
  kDXT1Crunched = 28,
  kDXT5Crunched = 29,
  kETC_RGB4 = 34,
  kEAC_R = 41,
  kEAC_R_SIGNED = 42,
  kEAC_RG = 43,
  kEAC_RG_SIGNED = 44,
  kETC2_RGB = 45,
  kETC2_RGBA1 = 46,
  kETC2_RGBA8 = 47,
  kASTC_RGB_4x4 = 48,
  kASTC_RGB_5x5 = 49,
  kASTC_RGB_6x6 = 50,
  kASTC_RGB_8x8 = 51,
  kASTC_RGB_10x10 = 52,
  kASTC_RGB_12x12 = 53,
  kASTC_RGBA_4x4 = 54,
  kASTC_RGBA_5x5 = 55,
  kASTC_RGBA_6x6 = 56,
  kASTC_RGBA_8x8 = 57,
  kASTC_RGBA_10x10 = 58,
  kASTC_RGBA_12x12 = 59,
  kRG16 = 62,
  kR8 = 63,
  kETC_RGB4Crunched = 64,
  kETC2_RGBA8Crunched = 65,
};

// Every refusal: an unsupported format, too few bytes, a bad or too large size.
class TextureError : public img::ImageError {
 public:
  using img::ImageError::ImageError;
};

// Largest texture we agree to decode, in pixels (width * height).
inline constexpr int64_t kMaxTexturePixels = img::kMaxPixels;

// The format's name as Unity spells it ("ETC2_RGBA8"), or "format N" for a number
// this list does not know.
std::string FormatName(int format);

// Whether DecodeTexture decodes this format number.
bool IsDecodable(int format);

// Bytes of the top mipmap level of a width x height texture in `format`. Throws
// TextureError for a format DecodeTexture refuses, a negative size or one past the
// picture budget.
size_t TextureByteCount(TextureFormat format, int width, int height);

// Decodes the top mipmap level (see above). Throws TextureError when the format is
// refused, the size is negative or past the picture budget (image/budget.h: checked
// before anything is allocated), or `data` holds fewer than TextureByteCount bytes.
img::Image DecodeTexture(TextureFormat format, int width, int height,
                         std::span<const uint8_t> data);

}  // namespace texture
