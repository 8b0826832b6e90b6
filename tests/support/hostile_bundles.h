// Hostile painting, texture and face bundles for the picture budget, each named
// after the fault it shows: pictures past the budget from a few kilobytes of bundle
// (a mesh reaching far, a sprite rectangle far larger than its texture, a texture
// declared huge), meshes that make unbounded work, and a face bundle whose faces
// together pass what one job may hold. Written with the bundle writer; header-only,
// no gtest.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/image/hostile_meshes.h"
#include "unity/writer/painting_bundles.h"

namespace hostile {

namespace uw = unity::writer;

// The layer's texture bundle of a hostile painting: one 4 x 4 RGBA32 texture and its
// sprite, which the writer names after the bundle.
inline uw::TextureBundle LayerTextures(const std::string& name, int64_t sprite) {
  return uw::SingleSpriteBundle("painting/" + name + "_layer_tex", sprite, 4, 4);
}

// Writes the painting `name` into `folder` with its two texture bundles: a 4 x 4
// base ("<name>_tex") and one layer "layer" of raw size 4 x 4 whose sprite is in
// `layer` ("<name>_layer_tex"), so that merging it from its bundles reads that
// layer's picture.
inline void WriteHostilePainting(const std::filesystem::path& folder, const std::string& name,
                                 const uw::TextureBundle& layer) {
  const int64_t base_sprite = uw::PathIdFor(name + "/base");
  uw::PaintingBundle p;
  p.name = "painting/" + name;
  p.dependencies = {"painting/" + name + "_tex", layer.name};
  p.root = {.name = name, .size_delta = {4, 4}, .sprite = base_sprite, .raw_sprite_size = {4, 4}};
  uw::PaintingNode layers{.name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}};
  layers.children.push_back({.name = "layer",
                             .size_delta = {4, 4},
                             .sprite = layer.sprites.at(0).path_id,
                             .sprite_dependency = 1,
                             .raw_sprite_size = {4, 4}});
  p.root.children.push_back(layers);
  uw::WriteBundle(uw::DescribePainting(p).desc, folder / name);
  uw::WriteBundle(
      uw::DescribeTextureBundle(uw::SingleSpriteBundle(p.dependencies[0], base_sprite, 4, 4)).desc,
      folder / (name + "_tex"));
  uw::WriteBundle(uw::DescribeTextureBundle(layer).desc, folder / (name + "_layer_tex"));
}

// The layer's sprite restored through `mesh` (as "<sprite>-mesh"), from the 4 x 4
// texture.
inline uw::TextureBundle MeshLayer(const std::string& name, const MeshArrays& mesh) {
  uw::TextureBundle t = LayerTextures(name, uw::PathIdFor(name + "/layer"));
  std::vector<uw::Vec2> positions, uvs;
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    positions.push_back({mesh.positions[i][0], mesh.positions[i][1]});
    uvs.push_back({mesh.uvs[i][0], mesh.uvs[i][1]});
  }
  uw::MeshSpec m = uw::SpriteMesh(t.sprites[0].name + "-mesh", positions, uvs, mesh.triangles,
                                  t.options.file_version);
  m.index32 = true;
  t.meshes.push_back(std::move(m));
  return t;
}

// A mesh whose one quad reaches `width` x `height` pixels (65536 x 100, 16385 x 16385
// and 32768 x 32768 gave merged pictures of that size, up to 8.4 GB on its way to
// the PNG encoder; 10^9 x 1 took 7.8 GB before it was refused).
inline uw::TextureBundle MeshReaching(const std::string& name, float width, float height) {
  MeshArrays m;
  m.Quad(0, 0, width, height);
  return MeshLayer(name, m);
}

// A sprite rectangle of `side` x `side` on its 4 x 4 texture (16385 x 16385 made a
// merged picture of that size).
inline uw::TextureBundle SpriteRectPastItsTexture(const std::string& name, float side) {
  uw::TextureBundle t = LayerTextures(name, uw::PathIdFor(name + "/layer"));
  t.sprites[0].texture_rect = {0, 0, side, side};
  return t;
}

// A DXT1 texture declared `side` x `side` feeding a 100 x 100 sprite (32768 x 32768
// took 4.7 GB). It holds one block of bytes: the size alone must refuse it.
inline uw::TextureBundle HugeDxt1Texture(const std::string& name, int side) {
  uw::TextureBundle t = LayerTextures(name, uw::PathIdFor(name + "/layer"));
  t.textures[0].width = side;
  t.textures[0].height = side;
  t.textures[0].format = static_cast<uw::TextureFormat>(10);  // DXT1
  t.textures[0].bytes = std::make_shared<const std::vector<uint8_t>>(8, 0);
  t.textures[0].streamed = true;
  t.sprites[0].texture_rect = {0, 0, 100, 100};
  return t;
}

// A face bundle of `count` faces of `side` x `side` cut from one 4 x 4 texture
// (20 of 8192 x 8192 took 5.8 GB from 2.6 KB of bundle, 40 passed 10 GB).
inline uw::TextureBundle FacesPastTheJob(int count, float side) {
  uw::TextureBundle t = uw::SingleSpriteBundle("paintingface/many", 0, 4, 4);
  t.sprites.clear();
  for (int i = 1; i <= count; ++i) {
    t.sprites.push_back({std::to_string(i), {0, 0, side, side}, {0, 0, side, side}, 0});
  }
  return t;
}

}  // namespace hostile
