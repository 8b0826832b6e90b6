// ASTC compression for the demo's face textures, through the reference ASTC library
// at fixed settings (LDR, medium quality, one thread), so the same picture always
// gives the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"

namespace demo {

// Encodes `image` in blocks of block x block pixels (4, 5, 6, 8, 10 or 12), rows in
// the order the image stores them: texture::TextureByteCount bytes for the matching
// ASTC format. Throws std::runtime_error when the library refuses.
std::vector<uint8_t> EncodeAstc(const img::Image& image, int block);

}  // namespace demo
