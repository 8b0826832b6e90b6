// A build without the ASTC library refuses ASTC textures with a message naming them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texture/texture.h"

namespace {

TEST(AstcMissing, RefusedByName) {
  const std::vector<uint8_t> block(16, 0);
  try {
    texture::DecodeTexture(texture::TextureFormat::kASTC_RGBA_6x6, 6, 6, block);
    ADD_FAILURE() << "decoded";
  } catch (const texture::TextureError& e) {
    EXPECT_NE(std::string(e.what()).find("ASTC 6x6"), std::string::npos) << e.what();
  }
}

}  // namespace
