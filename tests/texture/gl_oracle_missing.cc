// The oracle's stand-in for builds without Mesa's OSMesa (the Windows build): it
// decodes nothing, and the oracle test is not built.
#include "tests/texture/gl_oracle.h"

namespace texture_test {

std::string GlOracleMissing() { return "this build has no OSMesa (libosmesa6-dev)"; }

std::optional<img::Image> GlDecode(texture::TextureFormat, int, int, std::span<const uint8_t>) {
  return std::nullopt;
}

}  // namespace texture_test
