// An independent texture decoder for the tests: Mesa's software OpenGL (OSMesa,
// llvmpipe), which decodes ETC, EAC, S3TC, RGTC, BPTC and ASTC when a texture is
// uploaded in that format and read back as RGBA bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/image.h"
#include "texture/texture.h"

namespace texture_test {

// Why no oracle is available (empty when it is).
std::string GlOracleMissing();

// The oracle's decoding of `data` as a width x height texture in `format`, rows in
// stored order; nothing when the oracle has no GL format for it.
std::optional<img::Image> GlDecode(texture::TextureFormat format, int width, int height,
                                   std::span<const uint8_t> data);

}  // namespace texture_test
