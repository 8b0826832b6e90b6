/*
 * Turns the bytes of one texture into an image of four bytes per pixel. Both public functions pass
 * format and size through CheckedLayout, which throws on what it refuses, and only then let
 * ByteCount work out the input size. DecodeTexture compares that size with the data it got, sizes
 * the output and hands over to the decoder of the format's family. Most of those decoders receive
 * a bare pointer with no length, so the checks have to come before the switch.
 */
#include <new>
#include <string>

#include "image/budget.h"
#include "texture/families.h"
#include "texture/texture.h"

namespace texture {
namespace {

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

bool IsCrunched(TextureFormat format) {
  return format == TextureFormat::kDXT1Crunched || format == TextureFormat::kDXT5Crunched ||
         format == TextureFormat::kETC_RGB4Crunched ||
         format == TextureFormat::kETC2_RGBA8Crunched;
}

// The format is judged before the size, so an unsupported format is reported as such even when the
// size is bad too.
detail::Layout CheckedLayout(TextureFormat format, int width, int height) {
  const std::optional<detail::Layout> layout = detail::LayoutOf(format);
  const std::string name = FormatName(static_cast<int>(format));
  if (!layout) {
    if (IsCrunched(format)) {
      throw TextureError("texture format " + name +
                         " (crunch-compressed) cannot be decoded: re-export the texture "
                         "without crunch compression");
    }
    throw TextureError("texture format " + name + " is not supported");
  }
  // Zero passes and means an empty texture. Negative sizes must stop here, because ByteCount casts
  // to size_t, where they would turn into huge counts.
  if (width < 0 || height < 0) {
    throw TextureError(name + " texture with a negative size " + SizeText(width, height));
  }
  // The picture budget (image/budget.h), checked on the size before anything is
  // decoded or allocated.
  if (!img::WithinPictureBudget(width, height) || int64_t{width} * height > kMaxTexturePixels) {
    throw TextureError(name + " texture of " + std::to_string(width) + " x " +
                       std::to_string(height) + " pixels is past the budget of " +
                       std::to_string(img::kMaxPictureSide) +
                       " pixels a side and 1 GiB: refused");
  }
  return *layout;
}

size_t ByteCount(const detail::Layout& layout, int width, int height) {
  // A nonzero pixel_bytes marks a format stored pixel by pixel; with zero, the block fields count
  // instead.
  if (layout.pixel_bytes) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) *
           static_cast<size_t>(layout.pixel_bytes);
  }
  // Rounds up, since a partly covered edge block is stored whole: 10x5 pixels in 4x4 blocks of 8
  // bytes give 13 / 4 = 3 by 8 / 4 = 2 blocks, 48 bytes. The sum is 64-bit so that adding to a
  // large width cannot overflow int.
  const size_t blocks_x = static_cast<size_t>((int64_t{width} + layout.block_w - 1) / layout.block_w);
  const size_t blocks_y =
      static_cast<size_t>((int64_t{height} + layout.block_h - 1) / layout.block_h);
  return blocks_x * blocks_y * static_cast<size_t>(layout.block_bytes);
}

}  // namespace

// Throws TextureError for a refused format or size, just as DecodeTexture does, instead of
// returning 0.
size_t TextureByteCount(TextureFormat format, int width, int height) {
  return ByteCount(CheckedLayout(format, width, height), width, height);
}

img::Image DecodeTexture(TextureFormat format, int width, int height,
                         std::span<const uint8_t> data) {
  const detail::Layout layout = CheckedLayout(format, width, height);
  const size_t needed = ByteCount(layout, width, height);
  // Only too little data is an error; surplus bytes are accepted.
  if (data.size() < needed) {
    throw TextureError(FormatName(static_cast<int>(format)) + " texture of " +
                       SizeText(width, height) + ": " + std::to_string(data.size()) +
                       " bytes, " + std::to_string(needed) + " needed");
  }
  img::Image out;
  out.width = width;
  out.height = height;
  try {
    out.px.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  } catch (const std::bad_alloc&) {
    throw TextureError("no memory for a " + SizeText(width, height) + " texture");
  }
  // An empty texture has still had its format checked; it needs 0 bytes, so empty data is fine.
  if (width == 0 || height == 0) return out;

  switch (format) {
    case TextureFormat::kRGBA32:
    case TextureFormat::kARGB32:
    case TextureFormat::kBGRA32:
    case TextureFormat::kRGB24:
    case TextureFormat::kAlpha8:
    case TextureFormat::kR8:
    case TextureFormat::kR16:
    case TextureFormat::kRG16:
      detail::DecodeUncompressed(format, data.data(), out);
      break;
    case TextureFormat::kRGBA4444:
    case TextureFormat::kARGB4444:
    case TextureFormat::kRGB565:
      detail::DecodePacked16(format, data.data(), out);
      break;
    // ETC_RGB4 and ETC2_RGB share one block decoder.
    case TextureFormat::kETC_RGB4:
    case TextureFormat::kETC2_RGB:
    case TextureFormat::kETC2_RGBA1:
    case TextureFormat::kETC2_RGBA8:
    case TextureFormat::kEAC_R:
    case TextureFormat::kEAC_R_SIGNED:
    case TextureFormat::kEAC_RG:
    case TextureFormat::kEAC_RG_SIGNED:
      detail::DecodeEtcFamily(format, data.data(), out);
      break;
    case TextureFormat::kDXT1:
    case TextureFormat::kDXT5:
    case TextureFormat::kBC4:
    case TextureFormat::kBC5:
      detail::DecodeS3tcFamily(format, data.data(), out);
      break;
    case TextureFormat::kBC7:
      detail::DecodeBc7(data.data(), out);
      break;
    case TextureFormat::kASTC_RGB_4x4:
    case TextureFormat::kASTC_RGB_5x5:
    case TextureFormat::kASTC_RGB_6x6:
    case TextureFormat::kASTC_RGB_8x8:
    case TextureFormat::kASTC_RGB_10x10:
    case TextureFormat::kASTC_RGB_12x12:
    case TextureFormat::kASTC_RGBA_4x4:
    case TextureFormat::kASTC_RGBA_5x5:
    case TextureFormat::kASTC_RGBA_6x6:
    case TextureFormat::kASTC_RGBA_8x8:
    case TextureFormat::kASTC_RGBA_10x10:
    case TextureFormat::kASTC_RGBA_12x12:
      // Only the block size is passed on, so the RGB and RGBA formats of one size decode alike.
      // The span is cut to the bytes this image needs.
      detail::DecodeAstc(layout.block_w, layout.block_h, data.first(needed), out);
      break;
    default:  // LayoutOf knows no other format
      throw TextureError("texture format " + FormatName(static_cast<int>(format)) +
                         " is not supported");
  }
  return out;
}

}  // namespace texture
