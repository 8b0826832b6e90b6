// The decoder families behind DecodeTexture; not part of the public interface.
//
// Each gets a format of its family, the image already sized (width, height, px of
// width * height * 4 bytes, contents undefined) and at least TextureByteCount
// bytes, and writes every pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "image/image.h"
#include "texture/texture.h"

namespace texture::detail {

// How a format's bytes are laid out: pixels of `pixel_bytes` each, or blocks of
// block_w x block_h pixels in `block_bytes`, stored block row by block row.
struct Layout {
  int pixel_bytes = 0;  // 0 for block formats
  int block_w = 1, block_h = 1, block_bytes = 0;
};

// The layout of a format DecodeTexture decodes; nothing for the others.
std::optional<Layout> LayoutOf(TextureFormat format);

// RGBA32, ARGB32, BGRA32, RGB24, Alpha8, R8, R16, RG16.
void DecodeUncompressed(TextureFormat format, const uint8_t* data, img::Image& out);
// RGBA4444, ARGB4444, RGB565.
void DecodePacked16(TextureFormat format, const uint8_t* data, img::Image& out);
// ETC_RGB4, ETC2_RGB, ETC2_RGBA1, ETC2_RGBA8, EAC R and RG (unsigned and signed).
void DecodeEtcFamily(TextureFormat format, const uint8_t* data, img::Image& out);
// DXT1, DXT5, BC4, BC5.
void DecodeS3tcFamily(TextureFormat format, const uint8_t* data, img::Image& out);
// BC7.
void DecodeBc7(const uint8_t* data, img::Image& out);
// ASTC, every block size, with or without alpha; `bytes` is the whole input.
void DecodeAstc(int block_w, int block_h, std::span<const uint8_t> bytes, img::Image& out);

}  // namespace texture::detail
