/*
 * Answers what is known about a format number from one constant table: its name, its byte layout
 * and whether it is decoded. The lookups share one linear search on the number, so their answers
 * cannot disagree. A number may be in the table and still be refused: it then has a name but no
 * layout. Whether a format is decodable follows from its layout alone, with no separate flag to
 * keep in step.
 */
#include <string>
#include <string_view>

#include "texture/families.h"
#include "texture/texture.h"

namespace texture {
namespace detail {
namespace {

struct FormatInfo {
  TextureFormat format;
  std::string_view name;
  Layout layout;  // pixel_bytes and block_bytes both 0: refused
};

// Each helper leaves the other kind's byte count at 0, so a decodable row has exactly one of the
// two non-zero. Blocks(5, 5, 16), for instance, means 16 bytes for 25 pixels.
constexpr Layout Pixels(int bytes) { return {bytes, 1, 1, 0}; }
constexpr Layout Blocks(int w, int h, int bytes) { return {0, w, h, bytes}; }
constexpr Layout kRefused = {};

// Rows are matched by number and not by position, so gaps in the numbering do no harm; of two rows
// with the same number, only the first would be found.
constexpr FormatInfo kFormats[] = {
    {TextureFormat::kAlpha8, "Alpha8", Pixels(1)},
    {TextureFormat::kARGB4444, "ARGB4444", Pixels(2)},
    {TextureFormat::kRGB24, "RGB24", Pixels(3)},
    {TextureFormat::kRGBA32, "RGBA32", Pixels(4)},
    {TextureFormat::kARGB32, "ARGB32", Pixels(4)},
    {TextureFormat::kRGB565, "RGB565", Pixels(2)},
    {TextureFormat::kR16, "R16", Pixels(2)},
    {TextureFormat::kDXT1, "DXT1", Blocks(4, 4, 8)},
    {TextureFormat::kDXT5, "DXT5", Blocks(4, 4, 16)},
    {TextureFormat::kRGBA4444, "RGBA4444", Pixels(2)},
    {TextureFormat::kBGRA32, "BGRA32", Pixels(4)},
    {TextureFormat::kBC6H, "BC6H", kRefused},
    {TextureFormat::kBC7, "BC7", Blocks(4, 4, 16)},
    {TextureFormat::kBC4, "BC4", Blocks(4, 4, 8)},
    {TextureFormat::kBC5, "BC5", Blocks(4, 4, 16)},
    {TextureFormat::kDXT1Crunched, "DXT1Crunched", kRefused},
    {TextureFormat::kDXT5Crunched, "DXT5Crunched", kRefused},
    {TextureFormat::kETC_RGB4, "ETC_RGB4", Blocks(4, 4, 8)},
    {TextureFormat::kEAC_R, "EAC_R", Blocks(4, 4, 8)},
    {TextureFormat::kEAC_R_SIGNED, "EAC_R_SIGNED", Blocks(4, 4, 8)},
    {TextureFormat::kEAC_RG, "EAC_RG", Blocks(4, 4, 16)},
    {TextureFormat::kEAC_RG_SIGNED, "EAC_RG_SIGNED", Blocks(4, 4, 16)},
    {TextureFormat::kETC2_RGB, "ETC2_RGB", Blocks(4, 4, 8)},
    {TextureFormat::kETC2_RGBA1, "ETC2_RGBA1", Blocks(4, 4, 8)},
    {TextureFormat::kETC2_RGBA8, "ETC2_RGBA8", Blocks(4, 4, 16)},
    {TextureFormat::kASTC_RGB_4x4, "ASTC_RGB_4x4", Blocks(4, 4, 16)},
    {TextureFormat::kASTC_RGB_5x5, "ASTC_RGB_5x5", Blocks(5, 5, 16)},
    {TextureFormat::kASTC_RGB_6x6, "ASTC_RGB_6x6", Blocks(6, 6, 16)},
    {TextureFormat::kASTC_RGB_8x8, "ASTC_RGB_8x8", Blocks(8, 8, 16)},
    {TextureFormat::kASTC_RGB_10x10, "ASTC_RGB_10x10", Blocks(10, 10, 16)},
    {TextureFormat::kASTC_RGB_12x12, "ASTC_RGB_12x12", Blocks(12, 12, 16)},
    {TextureFormat::kASTC_RGBA_4x4, "ASTC_RGBA_4x4", Blocks(4, 4, 16)},
    {TextureFormat::kASTC_RGBA_5x5, "ASTC_RGBA_5x5", Blocks(5, 5, 16)},
    {TextureFormat::kASTC_RGBA_6x6, "ASTC_RGBA_6x6", Blocks(6, 6, 16)},
    {TextureFormat::kASTC_RGBA_8x8, "ASTC_RGBA_8x8", Blocks(8, 8, 16)},
    {TextureFormat::kASTC_RGBA_10x10, "ASTC_RGBA_10x10", Blocks(10, 10, 16)},
    {TextureFormat::kASTC_RGBA_12x12, "ASTC_RGBA_12x12", Blocks(12, 12, 16)},
    {TextureFormat::kRG16, "RG16", Pixels(2)},
    {TextureFormat::kR8, "R8", Pixels(1)},
    {TextureFormat::kETC_RGB4Crunched, "ETC_RGB4Crunched", kRefused},
    {TextureFormat::kETC2_RGBA8Crunched, "ETC2_RGBA8Crunched", kRefused},
};

// The pointer refers to the constant table and stays valid; null means the number has no row.
const FormatInfo* Find(int format) {
  for (const FormatInfo& info : kFormats) {
    if (static_cast<int>(info.format) == format) return &info;
  }
  return nullptr;
}

}  // namespace

std::optional<Layout> LayoutOf(TextureFormat format) {
  const FormatInfo* info = Find(static_cast<int>(format));
  // An unknown number and a refused row give the same answer here; the null test must come first.
  if (!info || (info->layout.pixel_bytes == 0 && info->layout.block_bytes == 0)) {
    return std::nullopt;
  }
  return info->layout;
}

}  // namespace detail

// Refused formats keep their names, for use in messages: 24 gives "BC6H", while 11, which has no
// row, gives "format 11".
std::string FormatName(int format) {
  const detail::FormatInfo* info = detail::Find(format);
  return info ? std::string(info->name) : "format " + std::to_string(format);
}

bool IsDecodable(int format) {
  // The enum's underlying type is fixed as int, so the cast is defined for numbers without an
  // enumerator too.
  return detail::LayoutOf(static_cast<TextureFormat>(format)).has_value();
}

}  // namespace texture
