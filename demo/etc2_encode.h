// An ETC2 RGBA8 encoder for the demo's face textures: slow, simple and good
// enough for smooth drawings.
//
// Each 4x4 block gets an EAC alpha block (every table and multiplier tried, with a
// base fitted to the block's alpha range) followed by an ETC2 colour block in the
// individual or differential mode (both orientations of the half-blocks, each half's
// base colour near its average, every intensity table and per-pixel modifier tried).
// The T, H and planar modes are never written. Blocks are stored block row by block
// row, rows of pixels in the order the image stores them, as texture::DecodeTexture reads
// them back.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"

namespace demo {

// Encodes `image` (any size; blocks past the right or last edge repeat the edge
// pixels) into texture::TextureByteCount(kETC2_RGBA8, width, height) bytes.
std::vector<uint8_t> EncodeEtc2Rgba8(const img::Image& image);

}  // namespace demo
