// ASTC where the build has no ASTC library (the Windows build): refused by name.
#include <string>

#include "texture/families.h"

namespace texture::detail {

void DecodeAstc(int block_w, int block_h, std::span<const uint8_t>, img::Image&) {
  throw TextureError("ASTC " + std::to_string(block_w) + "x" + std::to_string(block_h) +
                     " textures cannot be decoded by this build (it has no ASTC library)");
}

}  // namespace texture::detail
