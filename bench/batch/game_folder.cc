/*
 * Builds a folder of synthetic painting bundles once per option set and hands back the cached copy
 * afterwards. On a cache miss, GameFolder gets its plans from PlanGameFolder and lets worker
 * threads claim them by index. For each plan, WritePainting draws the pictures, writes their
 * texture bundles and collects the returned CAB names as dependencies, then writes the painting
 * bundle that refers to them. Random numbers come from generators seeded by painting index, so the
 * output does not depend on how threads share the work.
 */
#include "bench/batch/game_folder.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "demo/draw.h"
#include "demo/etc2_encode.h"
#include "demo/pack.h"
#include "image/image.h"
#include "image/mesh_restore.h"
#include "unity/writer/painting_bundles.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
namespace uw = unity::writer;
using demo::Colour;

// Raised whenever what the generator writes changes, so that no older cache is used.
constexpr int kVersion = 1;

constexpr int kBaseWidth = 853;
constexpr int kBaseHeight = 1024;

// Unsigned arithmetic, so large seeds wrap instead of overflowing. Seed 1 with painting 2 gives
// 1000003 + 15838 = 1015841.
uint32_t PaintingSeed(const GameFolderOptions& o, int i) {
  return o.seed * 1000003u + static_cast<uint32_t>(i) * 7919u;
}

double Uniform(std::mt19937& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}
// Both ends are included, unlike Uniform, whose upper end is not: Between(rng, 0, 3) has four
// outcomes.
int Between(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}
Colour RandomColour(std::mt19937& rng, double alpha = 255) {
  // The braces evaluate their elements from left to right, so the three draws reach the channels
  // in a fixed order.
  return {Uniform(rng, 20, 250), Uniform(rng, 20, 250), Uniform(rng, 20, 250), alpha};
}

// A little grain on every pixel that is not transparent, as brush work gives it.
void Grain(img::Image& p, uint32_t seed) {
  uint32_t h = 2166136261u ^ seed;
  for (int y = 0; y < p.height; ++y) {
    uint8_t* px = p.Row(y);
    for (int x = 0; x < p.width; ++x, px += 4) {
      // The hash moves on before the transparency test, so a pixel's grain depends on its position
      // and the seed, not on how many transparent pixels came before it.
      h = (h ^ static_cast<uint32_t>(x * 31 + y * 131)) * 16777619u;
      if (px[3] == 0) continue;
      // The top five bits give 0 to 31; a value of 20, for instance, becomes +4.
      const int g = static_cast<int>(h >> 27) - 16;  // -16 .. 15
      // One offset for all three colours changes brightness more than hue, and alpha is left
      // alone. Without the clamp, 250 + 15 would wrap round to 9.
      for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::clamp(px[c] + g, 0, 255));
    }
  }
}

// A figure as a painting shows one: shoulders reaching past both sides at the bottom,
// hair reaching past the top (so a packed picture restores to exactly this size),
// head, clothes, a prop, outlines; transparent around. The head's centre is at
// (w / 2, head_y).
img::Image DrawFigure(int w, int h, int head_y, std::mt19937& rng) {
  img::Image p = img::Create(w, h, {0, 0, 0, 0});
  const double cx = w / 2.0;
  const Colour cloth_top = RandomColour(rng), cloth_bottom = RandomColour(rng);
  // The centre lies below the picture, so the shape starts at half height and is about 0.61 w to
  // each side of the middle at the bottom row. That is more than the 0.5 w needed to cover both
  // bottom corners.
  demo::FillShape(p, demo::Ellipse(cx, h * 1.12, w * 0.62, h * 0.62),
                  demo::VerticalGradient(h * 0.5, cloth_top, h, cloth_bottom));
  demo::FillShape(p, demo::EllipseRing(cx, h * 1.12, w * 0.5, h * 0.5, 4),
                  demo::Solid({40, 30, 40, 220}));
  const Colour hair = RandomColour(rng);
  // The top of this ellipse is at 0.2 h - 0.24 h = -0.04 h, just outside the picture, which makes
  // the figure reach the top row.
  demo::FillShape(p, demo::Ellipse(cx, h * 0.2, w * 0.3, h * 0.24),
                  demo::VerticalGradient(0, hair, h * 0.45, demo::Mix(hair, {0, 0, 0}, 0.5)));
  // Both radii come from the width, so the head keeps its proportions whatever the picture's
  // height.
  demo::FillShape(p, demo::Ellipse(cx, head_y, w * 0.17, w * 0.2), demo::Solid({245, 208, 176}));
  demo::FillShape(p, demo::Ellipse(cx, head_y - w * 0.12, w * 0.2, w * 0.07),
                  demo::Solid(hair));
  const double px = Uniform(rng, w * 0.15, w * 0.85), py = Uniform(rng, h * 0.45, h * 0.8);
  demo::FillShape(p, demo::RoundedRect(px - w * 0.03, py - h * 0.25, px + w * 0.03, py + h * 0.2, 8),
                  demo::VerticalGradient(py - h * 0.25, RandomColour(rng), py + h * 0.2,
                                         RandomColour(rng)));
  demo::FillShape(p, demo::Ellipse(px, py - h * 0.25, w * 0.07, w * 0.07),
                  demo::Solid(RandomColour(rng, 200)));
  Grain(p, rng());
  return p;
}

// A layer: a translucent glow that touches all four edges (so a packed layer restores
// to this size) with a few shapes on it.
img::Image DrawLayer(int w, int h, std::mt19937& rng) {
  img::Image p = img::Create(w, h, {0, 0, 0, 0});
  demo::FillShape(p, demo::Ellipse(w / 2.0, h / 2.0, w / 2.0, h / 2.0),
                  demo::Solid(RandomColour(rng, 90)));
  for (int k = 0; k < 3; ++k) {
    const double x = Uniform(rng, w * 0.25, w * 0.75), y = Uniform(rng, h * 0.25, h * 0.75);
    // Centres stay in the middle half and radii are at most a quarter, so a shape reaches 0.75 w +
    // 0.25 w = w at the furthest and does not leave the picture.
    demo::FillShape(p, demo::Ellipse(x, y, w * Uniform(rng, 0.1, 0.25), h * Uniform(rng, 0.1, 0.25)),
                    demo::VerticalGradient(y - h * 0.25, RandomColour(rng, 240), y + h * 0.25,
                                           RandomColour(rng, 200)));
  }
  demo::FillShape(p, demo::EllipseRing(w / 2.0, h / 2.0, w * 0.4, h * 0.4, 3),
                  demo::Solid({30, 20, 30, 230}));
  Grain(p, rng());
  return p;
}

// Face `number` of a painting: a skin disc fading at its rim, eyes and a mouth that
// differ from face to face.
img::Image DrawFace(int side, int number, std::mt19937& rng) {
  img::Image p = img::Create(side, side, {0, 0, 0, 0});
  const double c = side / 2.0, r = side * 0.48;
  demo::FillShape(p, demo::Ellipse(c, c, r, r), [c, r](double x, double y) {
    const double d = std::hypot(x - c, y - c) / r;
    // Alpha is full up to 0.8 of the radius, then falls evenly to nothing at the rim: at 0.9 it is
    // 255 * 0.1 / 0.2 = 127.5. The max keeps samples just beyond the rim from going negative.
    return Colour{245, 208, 176, d < 0.8 ? 255 : 255 * std::max(0.0, 1 - d) / 0.2};
  });
  const Colour ink{50, 30, 30};
  // Eye size repeats every 3 faces and mouth width every 4, so the pair repeats only after 12, the
  // largest face count PlanGameFolder asks for.
  const double eye = side * (0.05 + 0.01 * (number % 3));
  demo::FillShape(p, demo::Ellipse(c - side * 0.16, c - side * 0.08, eye, eye * 1.3),
                  demo::Solid(ink));
  demo::FillShape(p, demo::Ellipse(c + side * 0.16, c - side * 0.08, eye, eye * 1.3),
                  demo::Solid(ink));
  demo::FillShape(p,
                  demo::EllipseRing(c, c + side * 0.12, side * (0.08 + 0.02 * (number % 4)),
                                    side * 0.06, 3),
                  demo::Solid({190, 60, 70}));
  demo::FillShape(p, demo::Ellipse(c - side * 0.26, c + side * 0.1, side * 0.06, side * 0.035),
                  demo::Solid({240, 110, 130, Uniform(rng, 60, 160)}));
  Grain(p, rng());
  return p;
}

// The texture bundle "painting/<name>" of one sprite: `picture` packed with its mesh
// into an ETC2 texture, or as it is in RGBA32. Returns the bundle's CAB name.
std::string WriteTextureBundle(const fs::path& folder, const std::string& name, int64_t sprite,
                               const img::Image& picture, bool packed) {
  const uw::BundleOptions options = uw::OptionsFor(uw::BundleForm::kCurrent);
  uw::TextureBundle t;
  if (packed) {
    demo::PackedPicture pieces;
    // Main pictures are over 900 pixels wide and get the 1024 texture; layers are at most 600 wide
    // and get the 512 one.
    t = demo::PackedTextureBundle(
        "painting/" + name, sprite, picture,
        {.pack = {.piece = 64, .texture_width = picture.width > 600 ? 1024 : 512},
         .file_version = options.file_version,
         .streamed = true,
         .etc2 = true},
        &pieces);
    // WritePainting records the drawn size as the node's raw sprite size, so the mesh has to span
    // exactly that. A mismatch throws, which ends the whole run.
    const img::MeshExtent extent =
        img::MeasureMesh({pieces.positions, pieces.uvs, pieces.triangles});
    if (extent.width != picture.width || extent.height != picture.height) {
      throw std::logic_error("the packed " + name + " does not reach its corners");
    }
  } else {
    // Unity keeps texture rows bottom first, while the pictures here are drawn top first.
    const img::Image bottom_up = img::FlipTopBottom(picture);
    t = uw::SingleSpriteBundle("painting/" + name, sprite, picture.width, picture.height,
                               std::vector<uint8_t>(bottom_up.px.begin(), bottom_up.px.end()));
    t.textures[0].streamed = true;
  }
  // Set after the branches because each of them assigns the whole of t.
  t.options = options;
  // Named as the game names them: after the layer, the mesh with "-mesh".
  const std::string layer = name.substr(0, name.size() - 4);
  // Drops the four characters of "_tex", so "chara000_l1_tex" becomes "chara000_l1". Callers must
  // pass a name with that ending.
  t.textures[0].name = layer;
  t.sprites[0].name = layer;
  for (uw::MeshSpec& m : t.meshes) m.name = layer + "-mesh";
  const uw::BuiltTextures built = uw::DescribeTextureBundle(t);
  uw::WriteBundle(built.desc, folder / name);
  return built.cab_name;
}

// Faces are numbered from 1 in sprite and texture names, while a sprite's texture index counts
// from 0. The caller's generator is carried on, so the faces depend on what was drawn from it
// before.
void WriteFaceBundle(const fs::path& file, const std::string& painting, int count, int side,
                     std::mt19937& rng) {
  uw::TextureBundle faces;
  faces.name = "paintingface/" + painting;
  faces.options = uw::OptionsFor(uw::BundleForm::kCurrent);
  for (int n = 1; n <= count; ++n) {
    const img::Image bottom_up = img::FlipTopBottom(DrawFace(side, n, rng));
    faces.textures.push_back(
        {.name = painting + "_" + std::to_string(n),
         .width = side,
         .height = side,
         .format = uw::TextureFormat::kETC2_RGBA8,
         .bytes = std::make_shared<const std::vector<uint8_t>>(demo::EncodeEtc2Rgba8(bottom_up)),
         .streamed = true});
    faces.sprites.push_back({.name = std::to_string(n),
                             .rect = {0, 0, static_cast<float>(side), static_cast<float>(side)},
                             .texture_rect = {0, 0, static_cast<float>(side),
                                              static_cast<float>(side)},
                             .texture = static_cast<size_t>(n - 1)});
  }
  uw::WriteBundle(uw::DescribeTextureBundle(faces).desc, file);
}

// Brace initialisers refuse an implicit narrowing from double or int variables to float, so sizes
// and positions go through this.
float F(double v) { return static_cast<float>(v); }

// Writes painting `plan` (its bundle, texture bundles and face bundle) into `root`.
void WritePainting(const fs::path& root, const PaintingPlan& plan, uint32_t seed) {
  // One generator serves the whole painting in sequence. Adding, removing or moving a draw changes
  // everything after it, and then kVersion has to be raised.
  std::mt19937 rng(seed);
  const fs::path folder = root / "painting";
  uw::PaintingBundle p;
  p.name = "painting/" + plan.name;
  p.options = uw::OptionsFor(uw::BundleForm::kCurrent);
  const int node_w = plan.node_width, node_h = plan.node_height;
  // The main picture restores a little smaller than a node without layers (and is
  // the base layer's whole size in a painting with layers).
  const int pic_w = plan.layers ? node_w : node_w - Between(rng, 4, 30);
  const int pic_h = plan.layers ? node_h : node_h - Between(rng, 1, 12);
  const int head_y = static_cast<int>(pic_h * Uniform(rng, 0.25, 0.32));
  uw::PaintingNode main{.name = plan.name, .size_delta = {F(node_w), F(node_h)}};
  // The same id goes to the node and to the texture bundle, which is how the node's reference
  // finds its sprite.
  const int64_t main_sprite = uw::PathIdFor(plan.name + "_tex/sprite");
  main.sprite = main_sprite;
  // An index into p.dependencies: the main texture is pushed first and is 0, and layer k is pushed
  // k-th after it and is k. The order of the pushes must stay in step with these numbers.
  main.sprite_dependency = 0;
  main.raw_sprite_size = {F(pic_w), F(pic_h)};
  p.dependencies.push_back(uw::CabDependency(WriteTextureBundle(
      folder, plan.name + "_tex", main_sprite, DrawFigure(pic_w, pic_h, head_y, rng), true)));

  if (plan.layers) {
    uw::PaintingNode layers{.name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}};
    const float scales[] = {1, 1, 0.5f, 0.75f};
    for (int k = 1; k <= plan.layers; ++k) {
      const std::string layer = plan.name + "_l" + std::to_string(k);
      const int w = Between(rng, 200, 600), h = Between(rng, 200, 600);
      // Full size is in the table twice, so about half the layers are not scaled.
      const float scale = scales[Between(rng, 0, 3)];
      // Some layers are stretched: their node is larger than their sprite.
      const float stretch = Between(rng, 0, 3) == 0 ? 1.2f : 1.0f;
      const int64_t sprite = uw::PathIdFor(layer + "_tex/sprite");
      // Anywhere over the base, some reaching past its edges.
      uw::PaintingNode n{.name = "l" + std::to_string(k),
                         .anchored_position = {F(Uniform(rng, -0.4, 0.4) * node_w),
                                               F(Uniform(rng, -0.4, 0.4) * node_h)},
                         .size_delta = {F(w * stretch), F(h * stretch)},
                         .scale = {scale, scale, 1},
                         .sprite = sprite,
                         .sprite_dependency = k,
                         .raw_sprite_size = {F(w), F(h)}};
      // Odd layers are packed and even ones plain, so with at least 3 layers a painting has both
      // kinds.
      const bool packed = k % 2 == 1;
      p.dependencies.push_back(uw::CabDependency(WriteTextureBundle(
          folder, layer + "_tex", sprite, DrawLayer(w, h, rng), packed)));
      layers.children.push_back(std::move(n));
    }
    main.children.push_back(std::move(layers));
  }
  if (plan.faces) {
    const int side = Between(rng, 160, 256);
    // The head's centre on the node's canvas, the picture laid at its bottom-left.
    const double x = pic_w / 2.0 - node_w / 2.0;
    // Measured upwards from the node's centre, whereas head_y counts down from the picture's top,
    // which lies node_h - pic_h below the node's top. With node_h 1200, pic_h 1190 and head_y 300
    // this is 600 - 310 = 290.
    const double y = node_h / 2.0 - (head_y + (node_h - pic_h));
    main.children.push_back({.name = "face",
                             .anchored_position = {F(std::round(x)), F(std::round(y))},
                             .size_delta = {F(side), F(side)}});
    WriteFaceBundle(root / "paintingface" / plan.name, plan.name, plan.faces, side, rng);
  }
  // The tree is moved in only after its last child is added; main must not be used from here on.
  p.root = std::move(main);
  uw::WriteBundle(uw::DescribePainting(p).desc, folder / plan.name);
}

}  // namespace

// The thread count is left out because it does not affect the contents. The default options give
// "game-v1-p300-s1".
std::string GameFolderKey(const GameFolderOptions& o) {
  return "game-v" + std::to_string(kVersion) + "-p" + std::to_string(o.paintings) + "-s" +
         std::to_string(o.seed);
}

std::vector<PaintingPlan> PlanGameFolder(const GameFolderOptions& o) {
  std::vector<PaintingPlan> plans;
  for (int i = 0; i < o.paintings; ++i) {
    // The xor separates this sequence from the one WritePainting starts with the plain seed.
    // Seeding per painting also keeps painting i the same however many are asked for.
    std::mt19937 rng(PaintingSeed(o, i) ^ 0x9e3779b9u);
    PaintingPlan plan;
    char name[32];
    std::snprintf(name, sizeof name, "chara%03d", i);
    plan.name = name;
    plan.layers = i % 3 == 0 ? Between(rng, 3, 5) : 0;
    plan.faces = i % 3 != 1 ? Between(rng, 6, 12) : 0;
    const double up = Uniform(rng, 1.1, 1.5);
    // The cast cuts off the fraction: 853 * 1.2 = 1023.6 becomes 1023.
    plan.node_width = static_cast<int>(kBaseWidth * up);
    plan.node_height = static_cast<int>(kBaseHeight * up);
    plans.push_back(std::move(plan));
  }
  return plans;
}

fs::path GameFolder(const fs::path& cache, const GameFolderOptions& o) {
  const fs::path done = cache / GameFolderKey(o);
  // The final name appears only through the rename below, so finding it means an earlier run
  // finished.
  if (fs::is_directory(done / "AssetBundles")) return done / "AssetBundles";
  // The process id keeps two runs at the same time from writing into one folder.
  const fs::path partial = cache / (GameFolderKey(o) + ".partial-" + std::to_string(getpid()));
  const fs::path root = partial / "AssetBundles";
  fs::create_directories(root / "painting");
  fs::create_directories(root / "paintingface");
  const std::vector<PaintingPlan> plans = PlanGameFolder(o);
  std::atomic<size_t> next{0};
  std::mutex failed;
  std::exception_ptr error;
  const auto work = [&] {
    // The atomic increment hands each index to one thread only, and a thread stops once its index
    // is past the end.
    for (size_t i; (i = next++) < plans.size();) {
      try {
        WritePainting(root, plans[i], PaintingSeed(o, static_cast<int>(i)));
      } catch (...) {
        // An exception leaving a thread would terminate the program, so it is stored instead. Only
        // the first is kept.
        std::lock_guard<std::mutex> lock(failed);
        if (!error) error = std::current_exception();
        // Stops the other threads from starting further paintings; those already under way run to
        // their end.
        next = plans.size();
      }
    }
  };
  std::vector<std::thread> pool;
  // A thread count of zero or less still gets one worker.
  for (int t = 0; t < std::max(o.threads, 1); ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  // All threads are joined, so error can be read without the lock. Throwing before the rename
  // keeps an incomplete folder from taking the cached name.
  if (error) std::rethrow_exception(error);
  fs::rename(partial, done);
  return done / "AssetBundles";
}

}  // namespace bench
