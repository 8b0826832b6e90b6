#include "demo/demo_data.h"

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include "base/path_text.h"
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

// A figure on a panel: the panel's size, corner radius and gradient from top to
// bottom, then body, head and hair (or hat) as ellipses laid in that order.
struct Blob {
  double cx, cy, rx, ry;
  Colour colour;
};
struct Portrait {
  int width, height;
  double radius;
  Colour top, bottom;
  Blob body, head, hair;
};

img::Image DrawPortrait(const Portrait& f) {
  img::Image p = Blank(f.width, f.height);
  FillShape(p, RoundedRect(0, 0, f.width, f.height, f.radius),
            VerticalGradient(0, f.top, f.height, f.bottom));
  for (const Blob& b : {f.body, f.head, f.hair})
    FillShape(p, Ellipse(b.cx, b.cy, b.rx, b.ry), Solid(b.colour));
  return p;
}

// cedar: the main painting of the face tab, a figure whose head waits for a face.
// The face node's box lies at x 113..208, y 65..160 of this picture.
img::Image DrawCedar() {
  return DrawPortrait({320,
                       420,
                       16,
                       {240, 230, 200},
                       {180, 150, 120},
                       {161, 360, 120, 120, {120, 40, 60}},
                       {161, 113, 62, 72, {245, 205, 170}},
                       {161, 50, 70, 28, {40, 30, 30}}});
}

// dahlia: a lilac panel with a figure in a wide hat.
img::Image DrawDahlia() {
  return DrawPortrait({340,
                       460,
                       12,
                       {235, 215, 245},
                       {150, 110, 180},
                       {170, 400, 120, 110, {70, 40, 110}},
                       {170, 210, 56, 64, {240, 200, 165}},
                       {170, 150, 120, 26, {200, 60, 120}}});
}

// dahlia_petals: a ring of pointed petals round a yellow heart, empty between them.
img::Image DrawPetals() {
  img::Image p = Blank(220, 200);
  for (int i = 0; i < 8; ++i) {
    const double a = i * 3.14159265358979 / 4;
    const double cx = 110 + 62 * std::cos(a), cy = 100 + 56 * std::sin(a);
    FillShape(p, Ellipse(cx, cy, 34, 22),
              Solid({245.0 - 4 * i, 90.0 + 10 * i, 150.0 + 8 * i, 235}));
  }
  FillShape(p, Ellipse(110, 100, 30, 30), Solid({250, 210, 60}));
  return p;
}

// dahlia_stem: a green stem with one leaf.
img::Image DrawStem() {
  img::Image p = Blank(90, 260);
  FillShape(p, RoundedRect(40, 0, 50, 260, 4), Solid({60, 130, 60}));
  FillShape(p, Ellipse(64, 140, 24, 12), Solid({90, 170, 80, 220}));
  return p;
}

// dahlia_bud: a closed bud, drawn large and shown at half size.
img::Image DrawBud() {
  img::Image p = Blank(120, 160);
  FillShape(p, Ellipse(60, 64, 44, 60), [](double x, double y) {
    return Mix({250, 150, 190}, {170, 40, 100}, std::hypot(x - 50, y - 40) / 90);
  });
  FillShape(p, RoundedRect(54, 118, 66, 160, 4), Solid({60, 130, 60}));
  return p;
}

// The size of elder's picture, a little smaller than its node (426 x 512).
constexpr int kElderWidth = 416;
constexpr int kElderHeight = 511;

// elder: the whole picture of a painting as the game packs it: a bust whose
// shoulders reach both sides at the bottom and whose hair reaches the top, so that
// the mesh restores it to exactly this size, with the empty corners left out. The
// face node's box lies at about x 160..256, y 89..185 of this picture.
img::Image DrawElder() {
  img::Image p = Blank(kElderWidth, kElderHeight);
  FillShape(p, RoundedRect(180, 220, 236, 330, 20), Solid({235, 195, 160}));
  FillShape(p, Ellipse(208, 600, 260, 300),
            VerticalGradient(300, {60, 90, 130}, 511, {30, 50, 80}));
  FillShape(p, Ellipse(208, 110, 120, 110), Solid({200, 200, 205}));
  FillShape(p, Ellipse(208, 150, 70, 84), Solid({240, 205, 172}));
  FillShape(p, Ellipse(208, 70, 80, 30), Solid({215, 215, 220}));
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
    case 4:  // asleep
      FillShape(p, RoundedRect(24, 40, 40, 44, 2), Solid(ink));
      FillShape(p, RoundedRect(56, 40, 72, 44, 2), Solid(ink));
      FillShape(p, Ellipse(48, 68, 6, 4), Solid({190, 60, 70}));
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
  bool packed = false;  // cut into pieces, packed into a texture with a mesh
  bool etc2 = true;     // a packed layer's texture as ETC2 RGBA8, else RGBA32
  PackOptions pack{.piece = 32, .texture_width = 128, .rotate_every = 3};
  // Names the texture, the sprite and ("<name>-mesh") the mesh after the layer, as
  // the game names them; else after the texture bundle ("<name>_tex"), as the first
  // demo paintings have them.
  bool game_names = false;
};

// Names the bundle's texture, sprite and mesh after the layer.
void NameAfter(const std::string& layer, uw::TextureBundle& t) {
  t.textures[0].name = layer;
  t.sprites[0].name = layer;
  for (uw::MeshSpec& m : t.meshes) m.name = layer + "-mesh";
}

// A texture bundle holding the layer's picture and one sprite with the given PathID:
// the picture as it is (bottom row first, as textures store it), or packed as games
// pack a painting layer. In the current form the texture lies in the .resS. Returns
// the picture as the game shows it (for a packed layer, its mesh restored from the
// decoded texture) and sets `cab` to the bundle's CAB name.
img::Image WriteTextureBundle(const fs::path& folder, const Layer& layer, int64_t sprite,
                              uw::BundleForm form, std::string& cab) {
  const std::string name = std::string(kPaintingDir) + "/" + layer.display + "_tex";
  const uw::BundleOptions options = uw::OptionsFor(form);
  PackedPicture packed;
  uw::TextureBundle t;
  if (layer.packed) {
    t = PackedTextureBundle(
        name, sprite, layer.picture,
        {.pack = layer.pack, .file_version = options.file_version, .etc2 = layer.etc2}, &packed);
  } else {
    const img::Image bottom_up = img::FlipTopBottom(layer.picture);
    t = uw::SingleSpriteBundle(name, sprite, layer.picture.width, layer.picture.height,
                               std::vector<uint8_t>(bottom_up.px.begin(), bottom_up.px.end()));
  }
  t.options = options;
  t.textures[0].streamed = form == uw::BundleForm::kCurrent;
  if (layer.game_names) NameAfter(layer.display, t);
  const uw::BuiltTextures built = uw::DescribeTextureBundle(t);
  uw::WriteBundle(built.desc, folder / base::PathFromUtf8(layer.display + "_tex"));
  cab = built.cab_name;
  if (!layer.packed) return layer.picture;

  const img::TextureMesh mesh{packed.positions, packed.uvs, packed.triangles};
  const img::MeshExtent extent = img::MeasureMesh(mesh);
  if (extent.width != layer.picture.width || extent.height != layer.picture.height) {
    throw std::logic_error("the packed " + layer.display + " does not reach its corners");
  }
  const img::Image shown = texture::DecodeTexture(
      layer.etc2 ? texture::TextureFormat::kETC2_RGBA8 : texture::TextureFormat::kRGBA32,
      packed.texture.width, packed.texture.height, *t.textures[0].bytes);
  return img::RestoreFromMesh(shown, mesh, extent.width, extent.height);
}

// Writes the painting bundle, its texture bundles and the layer pictures. The nodes
// given carry the geometry; here each node that `layers` names gets its sprite. The
// old form names each texture bundle "painting/<display>_tex", the current one by
// its CAB name.
void WritePainting(const fs::path& out, uw::PaintingNode root,
                   const std::vector<uw::PaintingNode*>& nodes, const std::vector<Layer>& layers,
                   uw::BundleForm form) {
  uw::PaintingBundle p;
  p.name = std::string(kPaintingDir) + "/" + root.name;
  p.options = uw::OptionsFor(form);
  for (size_t i = 0; i < layers.size(); ++i) {
    const Layer& l = layers[i];
    const int64_t sprite = uw::PathIdFor(l.display + "_tex/sprite");
    uw::PaintingNode& n = i == 0 ? root : *nodes[i - 1];
    n.sprite = sprite;
    n.sprite_dependency = static_cast<int>(i);
    n.raw_sprite_size = {static_cast<float>(l.picture.width), static_cast<float>(l.picture.height)};
    std::string cab;
    img::SavePng(WriteTextureBundle(out / kPaintingDir, l, sprite, form, cab),
                 out / kImagesDir / base::PathFromUtf8(l.display + ".png"));
    p.dependencies.push_back(form == uw::BundleForm::kOld
                                 ? std::string(kPaintingDir) + "/" + l.display + "_tex"
                                 : uw::CabDependency(cab));
  }
  p.root = std::move(root);
  uw::WriteBundle(uw::DescribePainting(p).desc,
                  out / kPaintingDir / base::PathFromUtf8(p.root.name));
}

// The texture format of face `number` of `count` (Unity's number): ETC2_RGBA8, the
// last one ASTC_RGBA_6x6.
int FaceFormatOf(int number, int count) {
  return static_cast<int>(number == count ? texture::TextureFormat::kASTC_RGBA_6x6
                                          : texture::TextureFormat::kETC2_RGBA8);
}

std::vector<uint8_t> EncodeFaceOf(int number, int count) {
  const img::Image bottom_up = img::FlipTopBottom(DrawFace(number));
  return number == count ? EncodeAstc(bottom_up, 6) : EncodeEtc2Rgba8(bottom_up);
}

// The face bundle "paintingface/<painting>": faces 1..count, one streamed texture
// each.
void WriteFaces(const fs::path& file, const std::string& painting, int count,
                uw::BundleForm form) {
  uw::TextureBundle faces;
  faces.name = std::string(kFaceBundleDir) + "/" + painting;
  faces.options = uw::OptionsFor(form);
  for (int n = 1; n <= count; ++n) {
    faces.textures.push_back(
        {.name = painting + "_" + std::to_string(n),
         .width = kFaceSize,
         .height = kFaceSize,
         .format = static_cast<uw::TextureFormat>(FaceFormatOf(n, count)),
         .bytes = std::make_shared<const std::vector<uint8_t>>(EncodeFaceOf(n, count)),
         .streamed = true});
    faces.sprites.push_back({.name = std::to_string(n),
                             .rect = {0, 0, kFaceSize, kFaceSize},
                             .texture_rect = {0, 0, kFaceSize, kFaceSize},
                             .texture = static_cast<size_t>(n - 1)});
  }
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  uw::WriteBundle(uw::DescribeTextureBundle(faces).desc, file);
}

// aurora: base 360 x 480; "layers" fills it; halo reaches past the top-left corner,
// ribbon is drawn at half size, staff reaches past the bottom-right corner.
void WriteAurora(const fs::path& out, uw::BundleForm form) {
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
                 {"aurora_staff", DrawStaff()}},
                form);
}

// bramble: base 300 x 400 with one "paint" layer inside it.
void WriteBramble(const fs::path& out, uw::BundleForm form) {
  uw::PaintingNode root{.name = kPaint, .size_delta = {300, 400}};
  root.children.push_back(
      {.name = "paint", .anchored_position = {0, -60}, .size_delta = {200, 150}});
  auto& paint = root.children[0];
  WritePainting(out, std::move(root), {&paint},
                {{"bramble", DrawBramble()}, {"bramble_leaves", DrawLeaves()}}, form);
}

// cedar: base 320 x 420 with a 96 x 96 "face" node; the face bundle beside it.
void WriteCedar(const fs::path& out, uw::BundleForm form) {
  uw::PaintingNode root{.name = kFaced, .size_delta = {320, 420}};
  root.children.push_back(
      {.name = "face", .anchored_position = {0, 96}, .size_delta = {kFaceSize, kFaceSize}});
  WritePainting(out, std::move(root), {}, {{"cedar", DrawCedar()}}, form);
  WriteFaces(out / kFaceBundleDir / kFaced, kFaced, kFaceCount, form);
  img::SavePng(DrawBlush(), out / kFacesDir / kFacePicture);
}

// dahlia: base 340 x 460; "layers" fills it; the stem lies inside, the petals
// (packed, RGBA32) over its top reach past the top-right corner, the bud (packed,
// ETC2) is drawn at half size and reaches past the left edge.
void WriteDahlia(const fs::path& out, uw::BundleForm form) {
  uw::PaintingNode root{.name = kCurrentLayered, .size_delta = {340, 460}};
  uw::PaintingNode layers{.name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}};
  layers.children.push_back(
      {.name = "stem", .anchored_position = {140, 0}, .size_delta = {90, 260}});
  layers.children.push_back(
      {.name = "petals", .anchored_position = {140, 200}, .size_delta = {220, 200}});
  layers.children.push_back({.name = "bud",
                             .anchored_position = {-160, -120},
                             .size_delta = {120, 160},
                             .scale = {0.5f, 0.5f, 1}});
  root.children.push_back(std::move(layers));
  auto& kids = root.children[0].children;
  WritePainting(out, std::move(root), {&kids[0], &kids[1], &kids[2]},
                {{.display = "dahlia", .picture = DrawDahlia(), .game_names = true},
                 {.display = "dahlia_stem", .picture = DrawStem(), .game_names = true},
                 {.display = "dahlia_petals",
                  .picture = DrawPetals(),
                  .packed = true,
                  .etc2 = false,
                  .pack = {.piece = 40, .texture_width = 160, .rotate_every = 2},
                  .game_names = true},
                 {.display = "dahlia_bud",
                  .picture = DrawBud(),
                  .packed = true,
                  .pack = {.piece = 32, .texture_width = 96},
                  .game_names = true}},
                form);
}

// elder: as most of the game's paintings are made: no layers node; the main node,
// 426 x 512, shows one sprite packed with its mesh, which restores to a picture a
// little smaller than the node (laid on the node's canvas at its bottom-left
// corner); a 96 x 96 "face" node; the face bundle with four faces.
void WriteElder(const fs::path& out, uw::BundleForm form) {
  uw::PaintingNode root{.name = kCurrentFaced, .size_delta = {426, 512}};
  root.children.push_back(
      {.name = "face", .anchored_position = {-5, 118}, .size_delta = {kFaceSize, kFaceSize}});
  WritePainting(out, std::move(root), {},
                {{.display = "elder",
                  .picture = DrawElder(),
                  .packed = true,
                  .etc2 = false,
                  .pack = {.piece = 64, .texture_width = 512},
                  .game_names = true}},
                form);
  WriteFaces(out / kFaceBundleDir / kCurrentFaced, kCurrentFaced, FaceCount(kCurrentFaced),
             form);
}

}  // namespace

int FaceFormat(int number) { return FaceFormatOf(number, kFaceCount); }

std::vector<uint8_t> EncodeFace(int number) { return EncodeFaceOf(number, kFaceCount); }

std::vector<std::string> Paintings() {
  return {kLayered, kPaint, kFaced, kCurrentLayered, kCurrentFaced};
}

std::vector<std::string> LayerNames(const std::string& painting) {
  if (painting == kLayered) return {"aurora", "aurora_halo", "aurora_ribbon", "aurora_staff"};
  if (painting == kPaint) return {"bramble", "bramble_leaves"};
  if (painting == kFaced) return {"cedar"};
  if (painting == kCurrentLayered) return {"dahlia", "dahlia_stem", "dahlia_petals", "dahlia_bud"};
  if (painting == kCurrentFaced) return {"elder"};
  throw std::invalid_argument("no demo painting " + painting);
}

int FaceCount(const std::string& painting) {
  if (painting == kFaced) return kFaceCount;
  if (painting == kCurrentFaced) return 4;
  LayerNames(painting);  // throws for a name that is no demo painting
  return 0;
}

uw::BundleForm FormOf(const std::string& painting) {
  LayerNames(painting);
  return painting == kCurrentLayered || painting == kCurrentFaced ? uw::BundleForm::kCurrent
                                                                  : uw::BundleForm::kOld;
}

void WriteCharacter(const fs::path& folder, const std::string& painting, uw::BundleForm form) {
  for (const char* sub : {kPaintingDir, kImagesDir, kFacesDir, kFaceBundleDir}) {
    fs::create_directories(folder / sub);
  }
  using Writer = void (*)(const fs::path&, uw::BundleForm);
  static const std::map<std::string, Writer> kWriters = {{kLayered, WriteAurora},
                                                         {kPaint, WriteBramble},
                                                         {kFaced, WriteCedar},
                                                         {kCurrentLayered, WriteDahlia},
                                                         {kCurrentFaced, WriteElder}};
  const auto it = kWriters.find(painting);
  if (it == kWriters.end()) throw std::invalid_argument("no demo painting " + painting);
  it->second(folder, form);
}

void WriteDemo(const fs::path& folder) {
  for (const std::string& painting : Paintings()) {
    WriteCharacter(folder, painting, FormOf(painting));
  }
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
