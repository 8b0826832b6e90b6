// Decoding of ETC-compressed textures (ETC1, ETC2 RGB, ETC2 RGBA8 with EAC alpha).
//
// A texture is a grid of 4x4-pixel blocks, ceil(width/4) x ceil(height/4) of them,
// stored block row by block row, each row left to right. Block row 0 gives image
// rows 0..3 in stored order, so the decoded rows come out in the order the data
// holds them (no flip). Blocks that reach beyond the right or the last edge of the
// image are decoded and their outside pixels dropped.
//
// ETC2 RGB blocks (8 bytes) cover every mode: individual, differential, T, H and
// planar; ETC1 data is valid ETC2 RGB data and decodes the same. ETC2 RGBA8 blocks
// (16 bytes) are an EAC alpha block followed by an ETC2 RGB block. Colour-only
// formats decode with alpha 255. Bytes beyond the last block (such as smaller
// mipmap levels) are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "image/image.h"

namespace img {

enum class EtcFormat {
  kEtc2Rgb,    // 8 bytes per block; also ETC1
  kEtc2Rgba8,  // 16 bytes per block: EAC alpha, then ETC2 RGB
};

// Bytes that a texture of the given size needs in `format`. Throws ImageError on
// negative sizes or a size whose pixel buffer would not fit (see kMaxPixels).
size_t EtcByteCount(EtcFormat format, int width, int height);

// Decodes `data` as a width x height texture in `format`. Throws ImageError when
// the data is shorter than EtcByteCount, or on sizes that EtcByteCount rejects.
Image DecodeEtc(std::span<const uint8_t> data, int width, int height, EtcFormat format);

// Decodes with the format that the byte count implies: at least 16 bytes per block
// is ETC2 RGBA8, at least 8 bytes per block is ETC2 RGB (and ETC1). Fewer than 8
// bytes per block throws ImageError, as do the sizes that EtcByteCount rejects.
Image DecodeEtc(std::span<const uint8_t> data, int width, int height);

}  // namespace img
