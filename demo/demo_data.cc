#include "demo/demo_data.h"

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include "demo/astc_encode.h"
#include "demo/draw.h"
#include "demo/etc2_encode.h"
#include "demo/pack.h"
#include "image/mesh_restore.h"
#include "texture/texture.h"
#include "unity/writer/painting_bundles.h"

namespace demo {
namespace {

namespace fs = std::filesystem;
namespace uw = unity::writer;

// ---- pictures -------------------------------------------------------------------

img::Image Blank(int w, int h) { return img::Create(w, h, {0, 0, 0, 0}); }

// aurora: an opaque sky-to-dusk panel with a white frame and a figure.
img::Image DrawAurora() {
  img::Image p = Blank(360, 480);
  FillShape(p, RoundedRect(0, 0, 360, 480, 0),
            VerticalGradient(0, {60, 100, 190}, 480, {215, 150, 200}));
  FillShape(
      p,
      [](double x, double y) {
        const double inner = RoundedRect(8, 8, 352, 472, 10)(x, y);
        return std::max(RoundedRect(0, 0, 360, 480, 0)(x, y), -inner);
      },
      Solid({250, 250, 245}));
  FillShape(p, Ellipse(180, 380, 110, 130),
            VerticalGradient(260, {30, 120, 120}, 480, {10, 60, 70}));
  FillShape(p, Ellipse(180, 200, 58, 66), Solid({245, 205, 170}));
  FillShape(p, Ellipse(180, 160, 66, 40), Solid({90, 50, 40}));
  return p;
}

// aurora_halo: a golden ring with a soft glow, transparent inside and around.
img::Image DrawHalo() {
  img::Image p = Blank(160, 120);
  FillShape(p, EllipseRing(80, 60, 76, 56, 18), Solid({255, 220, 90, 90}));
  FillShape(p, EllipseRing(80, 60, 68, 48, 8), Solid({255, 200, 40, 240}));
  return p;
}

// aurora_ribbon: red and white stripes in an oval, half transparent at its rim.
img::Image DrawRibbon() {
  img::Image p = Blank(200, 160);
  FillShape(p, Ellipse(100, 80, 96, 76), [](double x, double y) {
    const bool red = static_cast<int>(std::floor((x + y) / 20)) % 2 == 0;
    const double rim = std::hypot((x - 100) / 96, (y - 80) / 76);
    const Colour c = red ? Colour{220, 30, 50} : Colour{255, 245, 240};
    return Colour{c.r, c.g, c.b, rim > 0.8 ? 140.0 : 230.0};
  });
  return p;
}

// aurora_staff: a wooden shaft with a blue gem on top.
img::Image DrawStaff() {
  img::Image p = Blank(80, 300);
  FillShape(p, RoundedRect(32, 40, 48, 300, 6), [](double x, double) {
    return Mix({150, 95, 40}, {90, 50, 20}, (x - 32) / 16);
  });
  FillShape(p, Ellipse(40, 36, 30, 30), [](double x, double y) {
    return Mix({150, 220, 255, 250}, {20, 60, 200, 200}, std::hypot(x - 30, y - 26) / 40);
  });
  return p;
}

// bramble: a green panel with a trunk.
img::Image DrawBramble() {
  img::Image p = Blank(300, 400);
  FillShape(p, RoundedRect(0, 0, 300, 400, 24),
            VerticalGradient(0, {200, 235, 200}, 400, {80, 150, 90}));
  FillShape(p, RoundedRect(130, 180, 170, 400, 8), Solid({110, 70, 40}));
  return p;
}

// bramble_leaves: overlapping translucent leaves.
img::Image DrawLeaves() {
  img::Image p = Blank(200, 150);
  const double leaves[][3] = {{60, 60, 50}, {130, 50, 55}, {100, 100, 45}, {160, 105, 35}};
  int i = 0;
  for (const auto& l : leaves) {
    FillShape(p, Ellipse(l[0], l[1], l[2], l[2] * 0.8),
              Solid({30.0 + 30 * i, 140.0 - 15 * i, 50, 200}));
    ++i;
  }
  return p;
}

// cedar: the main painting of the face tab, a figure whose head waits for a face.
// The face node's box lies at x 113..208, y 65..160 of this picture.
img::Image DrawCedar() {
  img::Image p = Blank(320, 420);
  FillShape(p, RoundedRect(0, 0, 320, 420, 16),
            VerticalGradient(0, {240, 230, 200}, 420, {180, 150, 120}));
  FillShape(p, Ellipse(161, 360, 120, 120), Solid({120, 40, 60}));
  FillShape(p, Ellipse(161, 113, 62, 72), Solid({245, 205, 170}));
  FillShape(p, Ellipse(161, 50, 70, 28), Solid({40, 30, 30}));
  return p;
}

}  // namespace

img::Image DrawFace(int number) {
  img::Image p = Blank(kFaceSize, kFaceSize);
  // A skin-coloured disc that fades out at its rim, so the face sits softly.
  FillShape(p, Ellipse(48, 48, 46, 46), [](double x, double y) {
    const double r = std::hypot(x - 48, y - 48) / 46;
    return Colour{245, 205, 170, r < 0.8 ? 255 : 255 * (1 - r) / 0.2};
  });
  const Colour ink{50, 30, 30};
  switch (number) {
    case 1:  // a smile
      FillShape(p, Ellipse(32, 40, 6, 8), Solid(ink));
      FillShape(p, Ellipse(64, 40, 6, 8), Solid(ink));
      FillShape(
          p,
          [](double x, double y) { return std::max(EllipseRing(48, 56, 22, 16, 5)(x, y), 60 - y); },
          Solid({190, 60, 70}));
      break;
    case 2:  // surprise
      FillShape(p, Ellipse(32, 38, 8, 10), Solid(ink));
      FillShape(p, Ellipse(64, 38, 8, 10), Solid(ink));
      FillShape(p, Ellipse(48, 70, 10, 12), Solid({150, 40, 50}));
      break;
    default:  // a wink
      FillShape(p, Ellipse(32, 40, 6, 8), Solid(ink));
      FillShape(p, RoundedRect(54, 38, 74, 43, 2), Solid(ink));
      FillShape(p, RoundedRect(36, 66, 60, 71, 2), Solid({190, 60, 70}));
      break;
  }
  return p;
}

namespace {

img::Image DrawBlush() {
  img::Image p = DrawFace(1);
  FillShape(p, Ellipse(24, 58, 10, 6), Solid({240, 110, 130, 160}));
  FillShape(p, Ellipse(72, 58, 10, 6), Solid({240, 110, 130, 160}));
  return p;
}

struct Layer {
  std::string display;  // the texture bundle's name before "_tex"
  img::Image picture;   // upright
  bool packed = false;  // cut into pieces, packed into an ETC2 texture with a mesh
};

// A texture bundle holding the layer's picture and one sprite with the given PathID:
// the picture as it is (bottom row first, as textures store it), or packed as games
// pack a painting layer. Returns the picture as the game shows it: for a packed
// layer, its mesh restored from the decoded texture.
img::Image WriteTextureBundle(const fs::path& folder, const Layer& layer, int64_t sprite) {
  const std::string name = "painting/" + layer.display + "_tex";
  const fs::path file = folder / (layer.display + "_tex");
  if (layer.packed) {
    PackedPicture packed;
    const uw::TextureBundle t = PackedTextureBundle(
        name, sprite, layer.picture,
        {.pack = {.piece = 32, .texture_width = 128, .rotate_every = 3}, .etc2 = true}, &packed);
    uw::WriteBundle(uw::DescribeTextureBundle(t).desc, file);
    const img::TextureMesh mesh{packed.positions, packed.uvs, packed.triangles};
    const img::MeshExtent extent = img::MeasureMesh(mesh);
    if (extent.width != layer.picture.width || extent.height != layer.picture.height) {
      throw std::logic_error("the packed " + layer.display + " does not reach its corners");
    }
    const img::Image shown =
        texture::DecodeTexture(texture::TextureFormat::kETC2_RGBA8, packed.texture.width,
                               packed.texture.height, *t.textures[0].bytes);
    return img::RestoreFromMesh(shown, mesh, extent.width, extent.height);
  }
  const img::Image bottom_up = img::FlipTopBottom(layer.picture);
  const uw::TextureBundle t =
      uw::SingleSpriteBundle(name, sprite, layer.picture.width, layer.picture.height,
                             std::vector<uint8_t>(bottom_up.px.begin(), bottom_up.px.end()));
  uw::WriteBundle(uw::DescribeTextureBundle(t).desc, file);
  return layer.picture;
}

// Writes the painting bundle, its texture bundles and the layer pictures. The nodes
// given carry the geometry; here each node that `layers` names gets its sprite.
void WritePainting(const fs::path& out, uw::PaintingNode root,
                   const std::vector<uw::PaintingNode*>& nodes, const std::vector<Layer>& layers) {
  uw::PaintingBundle p;
  p.name = "painting/" + root.name;
  for (size_t i = 0; i < layers.size(); ++i) {
    const Layer& l = layers[i];
    const int64_t sprite = uw::PathIdFor(l.display + "_tex/sprite");
    uw::PaintingNode& n = i == 0 ? root : *nodes[i - 1];
    n.sprite = sprite;
    n.sprite_dependency = static_cast<int>(i);
    n.raw_sprite_size = {static_cast<float>(l.picture.width), static_cast<float>(l.picture.height)};
    p.dependencies.push_back("painting/" + l.display + "_tex");
    img::SavePng(WriteTextureBundle(out / kPaintingDir, l, sprite),
                 out / kImagesDir / (l.display + ".png"));
  }
  p.root = std::move(root);
  uw::WriteBundle(uw::DescribePainting(p).desc, out / kPaintingDir / p.root.name);
}

// aurora: base 360 x 480; "layers" fills it; halo reaches past the top-left corner,
// ribbon is drawn at half size, staff reaches past the bottom-right corner.
void WriteAurora(const fs::path& out) {
  uw::PaintingNode root{.name = kLayered, .size_delta = {360, 480}};
  uw::PaintingNode layers{.name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}};
  layers.children.push_back(
      {.name = "halo", .anchored_position = {-150, 230}, .size_delta = {160, 120}});
  layers.children.push_back({.name = "ribbon",
                             .anchored_position = {60, -40},
                             .size_delta = {200, 160},
                             .scale = {0.5f, 0.5f, 1}});
  layers.children.push_back(
      {.name = "staff", .anchored_position = {170, -150}, .size_delta = {80, 300}});
  root.children.push_back(std::move(layers));
  auto& kids = root.children[0].children;
  WritePainting(out, std::move(root), {&kids[0], &kids[1], &kids[2]},
                {{"aurora", DrawAurora()},
                 {"aurora_halo", DrawHalo(), /*packed=*/true},
                 {"aurora_ribbon", DrawRibbon()},
                 {"aurora_staff", DrawStaff()}});
}

// bramble: base 300 x 400 with one "paint" layer inside it.
void WriteBramble(const fs::path& out) {
  uw::PaintingNode root{.name = kPaint, .size_delta = {300, 400}};
  root.children.push_back(
      {.name = "paint", .anchored_position = {0, -60}, .size_delta = {200, 150}});
  auto& paint = root.children[0];
  WritePainting(out, std::move(root), {&paint},
                {{"bramble", DrawBramble()}, {"bramble_leaves", DrawLeaves()}});
}

// cedar: base 320 x 420 with a 96 x 96 "face" node; the face bundle beside it.
void WriteCedar(const fs::path& out) {
  uw::PaintingNode root{.name = kFaced, .size_delta = {320, 420}};
  root.children.push_back(
      {.name = "face", .anchored_position = {0, 96}, .size_delta = {kFaceSize, kFaceSize}});
  WritePainting(out, std::move(root), {}, {{"cedar", DrawCedar()}});
  WriteFaceBundle(out / kFaceBundleDir / kFaced);
  img::SavePng(DrawBlush(), out / kFacesDir / kFacePicture);
}

}  // namespace

int FaceFormat(int number) {
  return static_cast<int>(number == kFaceCount ? texture::TextureFormat::kASTC_RGBA_6x6
                                               : texture::TextureFormat::kETC2_RGBA8);
}

std::vector<uint8_t> EncodeFace(int number) {
  const img::Image bottom_up = img::FlipTopBottom(DrawFace(number));
  return number == kFaceCount ? EncodeAstc(bottom_up, 6) : EncodeEtc2Rgba8(bottom_up);
}

void WriteFaceBundle(const fs::path& file) {
  uw::TextureBundle faces;
  faces.name = std::string("paintingface/") + kFaced;
  for (int n = 1; n <= kFaceCount; ++n) {
    faces.textures.push_back(
        {.name = std::string(kFaced) + "_" + std::to_string(n),
         .width = kFaceSize,
         .height = kFaceSize,
         .format = static_cast<uw::TextureFormat>(FaceFormat(n)),
         .bytes = std::make_shared<const std::vector<uint8_t>>(EncodeFace(n)),
         .streamed = true});
    faces.sprites.push_back({.name = std::to_string(n),
                             .rect = {0, 0, kFaceSize, kFaceSize},
                             .texture_rect = {0, 0, kFaceSize, kFaceSize},
                             .texture = static_cast<size_t>(n - 1)});
  }
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  uw::WriteBundle(uw::DescribeTextureBundle(faces).desc, file);
}

std::vector<std::string> LayerNames(const std::string& painting) {
  if (painting == kLayered) return {"aurora", "aurora_halo", "aurora_ribbon", "aurora_staff"};
  if (painting == kPaint) return {"bramble", "bramble_leaves"};
  if (painting == kFaced) return {"cedar"};
  throw std::invalid_argument("no demo painting " + painting);
}

void WriteDemo(const fs::path& folder) {
  for (const char* sub : {kPaintingDir, kImagesDir, kFacesDir, kFaceBundleDir}) {
    fs::create_directories(folder / sub);
  }
  WriteAurora(folder);
  WriteBramble(folder);
  WriteCedar(folder);
}

img::Image DrawIcon(int size) {
  img::Image p = Blank(size, size);
  const double s = size / 256.0;
  // Three stacked cards, the layers a painting is merged from, and a face on top.
  FillShape(p, RoundedRect(20 * s, 60 * s, 150 * s, 236 * s, 18 * s), Solid({70, 110, 200, 235}));
  FillShape(p, RoundedRect(60 * s, 40 * s, 190 * s, 216 * s, 18 * s), Solid({220, 60, 90, 235}));
  FillShape(p, RoundedRect(100 * s, 20 * s, 236 * s, 196 * s, 18 * s),
            VerticalGradient(20 * s, {255, 215, 90}, 196 * s, {240, 150, 60}));
  FillShape(p, Ellipse(168 * s, 108 * s, 44 * s, 44 * s), Solid({250, 225, 195}));
  FillShape(p, Ellipse(152 * s, 98 * s, 6 * s, 8 * s), Solid({50, 30, 30}));
  FillShape(p, Ellipse(184 * s, 98 * s, 6 * s, 8 * s), Solid({50, 30, 30}));
  FillShape(
      p,
      [s](double x, double y) {
        return std::max(EllipseRing(168 * s, 114 * s, 20 * s, 16 * s, 5 * s)(x, y), 118 * s - y);
      },
      Solid({190, 60, 70}));
  return p;
}

}  // namespace demo
