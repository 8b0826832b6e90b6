/*
 * Turns a picture into a smaller texture plus the mesh that undoes the packing, and wraps both as
 * a bundle description. PackPicture flips the picture so that pieces, texels and mesh positions
 * all count from the bottom, collects the pieces that hold data, gives each a place, and only then
 * creates the texture, whose height depends on those places. Copying and mesh building share one
 * loop, so pixels and UVs follow the same placement. PackedTextureBundle encodes that texture and
 * adds a sprite and the converted mesh.
 */
#include "demo/pack.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "demo/etc2_encode.h"

namespace demo {
namespace {

struct Piece {
  int x, y, width, height;  // in the picture, bottom-up
  bool turned;
  int tx = 0, ty = 0;  // its corner in the texture
  // Placement must use these rather than width and height, because a quarter turn swaps the sides.
  int StoredWidth() const { return turned ? height : width; }
  int StoredHeight() const { return turned ? width : height; }
};

bool AllZero(const img::Image& bottom_up, int x, int y, int w, int h) {
  for (int j = y; j < y + h; ++j) {
    const uint8_t* row = bottom_up.Row(j) + static_cast<size_t>(x) * 4;
    // Looks at all four channels, so a fully transparent pixel with leftover colour still keeps
    // its piece.
    if (std::any_of(row, row + static_cast<size_t>(w) * 4, [](uint8_t b) { return b != 0; }))
      return false;
  }
  return true;
}

}  // namespace

PackedPicture PackPicture(const img::Image& picture, const PackOptions& o) {
  if (o.piece < 1 || o.texture_width < 1 || o.height_multiple < 1) {
    throw img::ImageError("packing needs a piece size, a texture width and a height multiple");
  }
  const img::Image bottom_up = img::FlipTopBottom(picture);
  std::vector<Piece> pieces;
  int count = 0;
  for (int y = 0; y < picture.height; y += o.piece) {
    for (int x = 0; x < picture.width; x += o.piece) {
      // A picture 100 high cut into 64s gets a second row of 36, at the top of the picture since y
      // counts from the bottom.
      const int w = std::min(o.piece, picture.width - x), h = std::min(o.piece, picture.height - y);
      if (AllZero(bottom_up, x, y, w, h)) continue;
      // Only kept pieces are counted: with rotate_every = 2 the first, third and fifth kept pieces
      // are turned, however many empty ones lie between.
      const bool turned = o.rotate_every > 0 && count % o.rotate_every == 0;
      ++count;
      pieces.push_back({x, y, w, h, turned});
    }
  }
  // Shelves: left to right, a new shelf above the tallest piece of the last one.
  int cx = 0, shelf = 0, shelf_height = 0;
  for (Piece& p : pieces) {
    // Must come before the shelf test: a new shelf wouldn't help such a piece, and its copy would
    // run past the end of the row.
    if (p.StoredWidth() > o.texture_width) {
      throw img::ImageError("a piece of " + std::to_string(p.StoredWidth()) +
                            " pixels does not fit a texture " + std::to_string(o.texture_width) +
                            " wide");
    }
    // With 64-pixel pieces and a width of 256, four fill a shelf and the fifth starts at (0, 64).
    if (cx + p.StoredWidth() > o.texture_width) {
      cx = 0;
      shelf += shelf_height;
      shelf_height = 0;
    }
    p.tx = cx;
    p.ty = shelf;
    cx += p.StoredWidth();
    shelf_height = std::max(shelf_height, p.StoredHeight());
  }
  int height = shelf + shelf_height;
  // Rounds up: 130 with a multiple of 4 becomes 132. If all pieces were empty the height stays 0
  // and the mesh has no vertices.
  height = (height + o.height_multiple - 1) / o.height_multiple * o.height_multiple;

  PackedPicture out;
  out.texture = img::Create(o.texture_width, height);
  const float tw = static_cast<float>(o.texture_width), th = static_cast<float>(height);
  for (const Piece& p : pieces) {
    for (int j = 0; j < p.height; ++j) {
      const uint8_t* src = bottom_up.Row(p.y + j) + static_cast<size_t>(p.x) * 4;
      if (!p.turned) {
        std::memcpy(out.texture.Row(p.ty + j) + static_cast<size_t>(p.tx) * 4, src,
                    static_cast<size_t>(p.width) * 4);
        continue;
      }
      // A quarter turn: picture pixel (i, j) of the piece goes to texel
      // (height - 1 - j, i) of its place.
      for (int i = 0; i < p.width; ++i) {
        // One pixel at a time, because a picture row becomes a texture column. In a piece 3 wide
        // and 2 high, pixel (2, 0) goes to texel (1, 2).
        std::memcpy(out.texture.Row(p.ty + i) + static_cast<size_t>(p.tx + p.height - 1 - j) * 4,
                    src + static_cast<size_t>(i) * 4, 4);
      }
    }
    // Index of this piece's first corner. The second piece starts at 4 and gets triangles 4, 5, 6
    // and 4, 6, 7.
    const uint32_t base = static_cast<uint32_t>(out.positions.size());
    const int corners[4][2] = {{0, 0}, {p.width, 0}, {p.width, p.height}, {0, p.height}};
    for (const auto& c : corners) {
      out.positions.push_back({static_cast<float>(p.x + c[0]), static_cast<float>(p.y + c[1])});
      // The picture point (s, r) of the piece lies at (s, r) of its place, or, turned,
      // at (height - r, s).
      const int u = p.turned ? p.tx + p.height - c[1] : p.tx + c[0];
      const int v = p.turned ? p.ty + c[0] : p.ty + c[1];
      out.uvs.push_back({static_cast<float>(u) / tw, static_cast<float>(v) / th});
    }
    out.triangles.insert(out.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return out;
}

unity::writer::TextureBundle PackedTextureBundle(const std::string& bundle_name,
                                                 int64_t sprite_path_id, const img::Image& picture,
                                                 const PackedBundleOptions& o,
                                                 PackedPicture* packed_out) {
  namespace uw = unity::writer;
  PackedPicture packed = PackPicture(picture, o.pack);
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  const std::string name = bundle_name.substr(bundle_name.rfind('/') + 1);
  uw::TextureBundle t;
  t.name = bundle_name;
  t.options.file_version = o.file_version;
  const int w = packed.texture.width, h = packed.texture.height;
  // The uncompressed pixels are copied, not moved, because the caller may still receive them
  // through packed_out.
  std::vector<uint8_t> bytes =
      o.etc2 ? EncodeEtc2Rgba8(packed.texture)
             : std::vector<uint8_t>(packed.texture.px.begin(), packed.texture.px.end());
  t.textures.push_back(
      {name, w, h, o.etc2 ? uw::TextureFormat::kETC2_RGBA8 : uw::TextureFormat::kRGBA32,
       std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), o.streamed});
  const uw::Rect whole{0, 0, static_cast<float>(w), static_cast<float>(h)};
  t.sprites.push_back({name, whole, whole, 0, sprite_path_id});
  std::vector<uw::Vec2> positions, uvs;
  for (const img::Point2& p : packed.positions) positions.push_back({p[0], p[1]});
  for (const img::Point2& p : packed.uvs) uvs.push_back({p[0], p[1]});
  uw::MeshSpec mesh =
      uw::SpriteMesh(name + "-mesh", positions, uvs, packed.triangles, o.file_version);
  // Below version 22 the vertices stay inline even when the texture is streamed.
  mesh.streamed = o.streamed && o.file_version >= 22;
  t.meshes.push_back(std::move(mesh));
  // Has to stay the last use of packed, since the move empties the data that the mesh and texture
  // were built from.
  if (packed_out) *packed_out = std::move(packed);
  return t;
}

}  // namespace demo
