// Packing a picture the way a game packs a painting layer: cut into square pieces,
// the empty ones dropped, the rest laid out tightly in a smaller texture, and a
// mesh that maps each piece back to its place. Used by the demo data and by tests
// whose correct restored picture is the drawing itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/mesh_restore.h"
#include "unity/writer/painting_bundles.h"

namespace demo {

struct PackOptions {
  int piece = 64;           // side of the square pieces (the last row and column may be smaller)
  int texture_width = 256;  // the texture's width; its height is what the pieces need
  int height_multiple = 4;  // the texture's height is rounded up to a multiple of this
  // Every n-th piece (1: all, 0: none) is stored turned a quarter turn in the
  // texture, as atlas packers do to fit pieces better.
  int rotate_every = 0;
};

struct PackedPicture {
  img::Image texture;  // rows bottom row first, as Unity stores a texture
  // Four vertices per piece (its corners), positions in picture pixels from the
  // bottom-left corner, UVs 0..1 across the texture.
  std::vector<img::Point2> positions;
  std::vector<img::Point2> uvs;
  std::vector<uint32_t> triangles;  // two per piece
};

// Packs `picture` (upright, top row first). Pieces whose bytes are all 0 are left
// out; the others go row by row into shelves of the texture, one texture pixel per
// picture pixel. Throws img::ImageError when a piece is wider than the texture.
PackedPicture PackPicture(const img::Image& picture, const PackOptions& options);

// A painting layer's texture bundle as a game ships a packed picture.
struct PackedBundleOptions {
  PackOptions pack;
  uint32_t file_version = 17;  // 17: the 8-channel mesh layout, 22: the 14-channel one
  bool streamed = false;       // texture pixels (and, for 22, vertices) in the .resS
  bool etc2 = false;           // the texture as ETC2_RGBA8 (demo encoder), else RGBA32
};

// The texture bundle `bundle_name` (such as "painting/hero_tex") holding `picture`
// packed: its texture, a sprite covering the whole texture with PathID
// `sprite_path_id`, named after the bundle's last part, and the mesh named after the
// sprite with "-mesh" appended. The texture's pixels are those of `packed`, which is
// set when given.
unity::writer::TextureBundle PackedTextureBundle(const std::string& bundle_name,
                                                 int64_t sprite_path_id, const img::Image& picture,
                                                 const PackedBundleOptions& options,
                                                 PackedPicture* packed = nullptr);

}  // namespace demo
