// A layer's picture read from its texture bundle, through our WebExtract and
// binary2text: a packed picture comes back byte for byte through its mesh, in both
// mesh layouts, inline and streamed; a bundle without a mesh gives the sprite's
// rectangle; a mesh of another name is not used.
#include "assets/texture_picture.h"

#include <gtest/gtest.h>

#include "demo/draw.h"
#include "demo/pack.h"
#include "tests/support/test_support.h"
#include "tests/support/unpack_support.h"
#include "texture/texture.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
namespace uw = unity::writer;

img::Image Drawing(int w, int h) {
  img::Image p = img::Create(w, h);
  demo::FillShape(p, demo::EllipseRing(w / 2.0, h / 2.0, w * 0.45, h * 0.45, 12),
                  demo::VerticalGradient(0, {250, 200, 40}, h, {40, 90, 220, 180}));
  demo::FillShape(p, demo::RoundedRect(w * 0.7, 0, w, h * 0.3, 4), demo::Solid({20, 160, 60}));
  return p;
}

class TexturePictureTest : public testing::Test {
 protected:
  // Unpacks the bundle as the painting analysis does: its dumps and its resource file.
  std::pair<std::string, std::string> Unpack(const uw::TextureBundle& t) {
    return testsupport::UnpackKeepingResources(uw::DescribeTextureBundle(t).desc, tmp_.path(),
                                               "tex" + std::to_string(++count_));
  }

  testsupport::ToolsOnPath tools_;
  testsupport::TempDir tmp_;
  int count_ = 0;
};

TEST_F(TexturePictureTest, PackedPicturesComeBackThroughTheirMesh) {
  struct Case {
    const char* what;
    demo::PackedBundleOptions options;
  };
  const Case cases[] = {
      {"2017 inline", {.pack = {.piece = 24, .texture_width = 96}}},
      {"2017 streamed, turned pieces",
       {.pack = {.piece = 20, .texture_width = 100, .rotate_every = 2}, .streamed = true}},
      {"2022 streamed vertices",
       {.pack = {.piece = 32, .texture_width = 128}, .file_version = 22, .streamed = true}},
  };
  const img::Image drawing = Drawing(150, 110);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [dumps, resS] =
        Unpack(demo::PackedTextureBundle("painting/ring_tex", 77, drawing, c.options));
    EXPECT_EQ(resS.empty(), !c.options.streamed);
    const assets::TexturePicture got = assets::ReadTexturePicture(dumps, "77", resS);
    EXPECT_TRUE(got.from_mesh);
    EXPECT_TRUE(got.picture == drawing);
  }
  // ETC2: the restored decoding of the packed texture.
  demo::PackedPicture packed;
  const demo::PackedBundleOptions etc{.pack = {.piece = 32, .texture_width = 64}, .etc2 = true};
  const auto [dumps, resS] =
      Unpack(demo::PackedTextureBundle("painting/ring_tex", 77, drawing, etc, &packed));
  const assets::TexturePicture got = assets::ReadTexturePicture(dumps, "77", resS);
  const uw::TextureBundle t = demo::PackedTextureBundle("painting/ring_tex", 77, drawing, etc);
  const img::Image decoded =
      texture::DecodeTexture(texture::TextureFormat::kETC2_RGBA8, packed.texture.width,
                             packed.texture.height, *t.textures[0].bytes);
  EXPECT_TRUE(got.picture == img::RestoreFromMesh(decoded,
                                                  {packed.positions, packed.uvs, packed.triangles},
                                                  150, 110));
}

TEST_F(TexturePictureTest, WithoutItsMeshTheSpritesRectangle) {
  // A 6 x 4 texture, bottom row first; the sprite is the 3 x 2 box at (2, 1).
  std::vector<uint8_t> px(6 * 4 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i);
  uw::TextureBundle t = uw::SingleSpriteBundle("painting/box_tex", 5, 6, 4, px);
  t.sprites[0].texture_rect = {2, 1, 3, 2};
  // A mesh of another name is not the sprite's.
  t.meshes.push_back(uw::SpriteMesh("other-mesh", {{0, 0}, {6, 0}, {0, 4}},
                                    {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2}, 17));
  const auto [dumps, resS] = Unpack(t);
  const assets::TexturePicture got = assets::ReadTexturePicture(dumps, "5", resS);
  EXPECT_FALSE(got.from_mesh);
  const img::Image texture = img::FromRaw(6, 4, px);
  EXPECT_EQ(got.picture, img::FlipTopBottom(img::Crop(texture, 2, 1, 5, 3)));
}

TEST_F(TexturePictureTest, TexturesItCannotDecodeOrFindAreErrors) {
  uw::TextureBundle t = uw::SingleSpriteBundle("painting/odd_tex", 5, 4, 4);
  t.textures[0].format = static_cast<uw::TextureFormat>(28);  // DXT1Crunched
  const auto [dumps, resS] = Unpack(t);
  EXPECT_THROW(assets::ReadTexturePicture(dumps, "5", resS), img::ImageError);
  EXPECT_THROW(assets::ReadTexturePicture(dumps, "6", resS), base::DataError);
}

}  // namespace
