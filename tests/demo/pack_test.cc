// A picture packed as a game packs a painting layer comes back byte for byte when
// its mesh is restored: the packing that tests and the demo rely on.
#include <gtest/gtest.h>

#include "demo/draw.h"
#include "demo/pack.h"
#include "image/mesh_restore.h"

namespace {

// Shapes over transparency, so that some pieces are empty and left out.
img::Image Drawing(int w, int h) {
  img::Image p = img::Create(w, h);
  demo::FillShape(p, demo::Ellipse(w * 0.4, h * 0.45, w * 0.3, h * 0.35),
                  demo::VerticalGradient(0, {200, 40, 60}, h, {20, 90, 200, 200}));
  demo::FillShape(p, demo::RoundedRect(w * 0.55, 0, w, h * 0.4, 5),  // reaches the top right
                  demo::Solid({30, 200, 90, 255}));
  return p;
}

TEST(PackPicture, RestoringTheMeshGivesTheDrawingBack) {
  struct Case {
    int w, h;
    demo::PackOptions options;
  };
  const Case cases[] = {
      {200, 150, {.piece = 32, .texture_width = 128}},
      {203, 157, {.piece = 25, .texture_width = 100, .rotate_every = 3}},  // ragged edges
      {96, 80, {.piece = 16, .texture_width = 64, .rotate_every = 1}},
  };
  for (const Case& c : cases) {
    const img::Image drawing = Drawing(c.w, c.h);
    const demo::PackedPicture packed = demo::PackPicture(drawing, c.options);
    EXPECT_EQ(packed.texture.width, c.options.texture_width);
    EXPECT_EQ(packed.texture.height % c.options.height_multiple, 0);
    // Packed tighter than the drawing: its empty pieces are gone.
    EXPECT_LT(int64_t{packed.texture.width} * packed.texture.height, int64_t{c.w} * c.h);
    const img::TextureMesh mesh{packed.positions, packed.uvs, packed.triangles};
    const img::MeshExtent extent = img::MeasureMesh(mesh);
    EXPECT_EQ(extent.width, c.w);  // the drawing's right and top pieces are not empty
    EXPECT_EQ(extent.height, c.h);
    EXPECT_TRUE(img::RestoreFromMesh(packed.texture, mesh, c.w, c.h) == drawing)
        << c.w << "x" << c.h;
  }
}

}  // namespace
