/*
 * Turns one sprite of an unpacked texture bundle into an upright picture. UnpackTextureBundle
 * fills a folder with dumps, FirstSprite picks a PathID there, and ReadTexturePicture follows that
 * id to the sprite's fields, its texture and, if there is one, its mesh. With a mesh the picture
 * is restored through the triangles; without one it is cropped by textureRect and flipped. Both
 * paths decode through TexturePixels, and both check sizes against the picture budget before
 * decoding.
 */
#include "assets/texture_picture.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>

#include "base/data_error.h"
#include "base/file_io.h"
#include "base/path_text.h"
#include "bundle/dump.h"
#include "bundle/field_tree.h"
#include "bundle/mesh.h"
#include "bundle/texture2d.h"
#include "base/log_sink.h"
#include "image/budget.h"
#include "image/mesh_restore.h"
#include "texture/texture.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

// The rectangle is held as read, in 64 bits: negative or oversized values get this far and are
// refused by ReadTexturePicture before it narrows them to int. y counts from the texture's bottom
// row.
struct SpriteFields {
  std::string name;
  std::string texture_id;
  int64_t x = 0, y = 0, width = 0, height = 0;  // textureRect, whole pixels
};

// Takes the optional straight from tree.Child, so that a missing coordinate throws with its name
// in the message.
int64_t Rounded(const bundle::FieldTree& tree, std::optional<size_t> field, const char* what) {
  if (!field) throw base::DataError(std::string("the sprite has no textureRect ") + what);
  return bundle::RoundedField(tree.Line(*field));
}

SpriteFields ReadSprite(const std::string& folder, const std::string& id) {
  const bundle::Lines dump = bundle::ReadObjectDump(folder, id);
  if (!bundle::IsClass(dump, "Sprite")) throw base::DataError("object " + id + " is no Sprite");
  const bundle::FieldTree tree(dump);
  SpriteFields s;
  // A missing name is tolerated and stays empty, while a missing texture or textureRect throws
  // below.
  if (const auto n = tree.Child(bundle::FieldTree::kRoot, "m_Name")) {
    s.name = bundle::QuotedValue(tree.Line(*n));
  }
  const auto texture = tree.Find(bundle::FieldTree::kRoot, {"m_RD", "texture", "m_PathID"});
  if (!texture) throw base::DataError("sprite " + id + " names no texture");
  s.texture_id = bundle::ScalarToken(tree.Line(*texture));
  const auto rect = tree.Find(bundle::FieldTree::kRoot, {"m_RD", "textureRect"});
  if (!rect) throw base::DataError("sprite " + id + " has no textureRect");
  s.x = Rounded(tree, tree.Child(*rect, "x"), "x");
  s.y = Rounded(tree, tree.Child(*rect, "y"), "y");
  s.width = Rounded(tree, tree.Child(*rect, "width"), "width");
  s.height = Rounded(tree, tree.Child(*rect, "height"), "height");
  return s;
}

// Reverses the rows in place: a picture up to the budget's size is turned without a
// second copy of it.
void TurnUpright(img::Image& picture) {
  const size_t stride = static_cast<size_t>(picture.width) * 4;
  std::vector<uint8_t> row(stride);
  // The two indexes meet in the middle: with 5 rows, 0 and 4 then 1 and 3 are swapped, and row 2
  // stays. A height of 0 or 1 swaps nothing.
  for (int y = 0, z = picture.height - 1; y < z; ++y, --z) {
    std::memcpy(row.data(), picture.Row(y), stride);
    std::memcpy(picture.Row(y), picture.Row(z), stride);
    std::memcpy(picture.Row(z), row.data(), stride);
  }
}

// The object dump of the Mesh named `name` in the folder, if there is one.
std::optional<bundle::Lines> FindMesh(const std::string& folder, const std::string& name) {
  for (const fs::directory_entry& e : fs::directory_iterator(base::PathFromUtf8(folder))) {
    if (e.path().extension() != ".txt") continue;
    std::string first;
    try {
      // Only the class line is read at first, so that the full dump is loaded and parsed for Mesh
      // objects alone.
      first = bundle::ClassLine(e.path());
    } catch (const base::DataError&) {
      continue;  // an unreadable dump is no mesh
    }
    if (first != "Mesh") continue;
    // Outside the try block: a dump that already announced itself as a Mesh but does not read ends
    // the search with an exception.
    bundle::Lines dump = bundle::ReadDump(e.path());
    const bundle::FieldTree tree(dump);
    const auto n = tree.Child(bundle::FieldTree::kRoot, "m_Name");
    if (n && bundle::QuotedValue(tree.Line(*n)) == name) return dump;
  }
  return std::nullopt;
}

}  // namespace

// Goes by the preload order in the bundle info object (PathID 1), not by the order of files in the
// folder.
std::optional<std::string> FirstSprite(const std::string& folder) {
  const bundle::Lines info = bundle::ReadObjectDump(folder, "1");
  for (const std::string& id : bundle::PreloadElements(info)) {
    if (bundle::ObjectIsClass(folder, id, "Sprite")) return id;
  }
  return std::nullopt;
}

base::Result<bundle::Unpacked> UnpackTextureBundle(const bundle::Reader& reader,
                                                   const std::string& bundle_path,
                                                   const std::string& folder) {
  base::UselessReflector silent;
  return reader.ExtractTextureBundle(bundle_path, folder, silent);
}

img::Image TexturePixels(const bundle::Texture2D& t, Undecodable rule) {
  const int64_t width = t.fields.width, height = t.fields.height;
  const std::optional<int> format = t.fields.format;
  const std::span<const uint8_t> bytes(t.bytes);
  // Must come before the casts and the product below: it refuses negative and oversized
  // dimensions, so width and height fit an int.
  img::CheckPictureBudget(width, height, "the texture");
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  using texture::TextureFormat;
  if (format) {
    const auto f = static_cast<TextureFormat>(*format);
    // Crunched formats go to the decoder even under kGuessByByteCount, so that they are refused by
    // name. Their compressed length says nothing about the pixel layout, so a guess from it would
    // be meaningless.
    const bool crunched = f == TextureFormat::kDXT1Crunched || f == TextureFormat::kDXT5Crunched ||
                          f == TextureFormat::kETC_RGB4Crunched ||
                          f == TextureFormat::kETC2_RGBA8Crunched;
    if (crunched || texture::IsDecodable(*format) || rule == Undecodable::kRefuse) {
      return texture::DecodeTexture(f, w, h, bytes);
    }
  } else if (rule == Undecodable::kRefuse) {
    throw base::DataError("the texture has no m_TextureFormat");
  }
  // By the byte count.
  const size_t raw_size = static_cast<size_t>(width * height) * 4;
  // The tests run from the largest need to the smallest, because enough bytes for one layout are
  // also enough for those after it. For a 4x4 texture, 64 bytes or more are taken as RGBA, 16 to
  // 63 as ETC2 RGBA8, 8 to 15 as ETC2 RGB, and fewer throw.
  if (bytes.size() >= raw_size) return img::FromRaw(w, h, bytes.first(raw_size));
  // ETC: 16 bytes a block is ETC2 RGBA8, 8 bytes a block ETC2 RGB (and ETC1).
  if (bytes.size() >= texture::TextureByteCount(TextureFormat::kETC2_RGBA8, w, h)) {
    return texture::DecodeTexture(TextureFormat::kETC2_RGBA8, w, h, bytes);
  }
  if (bytes.size() >= texture::TextureByteCount(TextureFormat::kETC2_RGB, w, h)) {
    return texture::DecodeTexture(TextureFormat::kETC2_RGB, w, h, bytes);
  }
  throw texture::TextureError(
      (format ? texture::FormatName(*format) + " is not decoded" : std::string("no format")) +
      ", and " + std::to_string(bytes.size()) + " bytes are too few for a " + std::to_string(w) +
      "x" + std::to_string(h) + " texture in RGBA or ETC");
}

TexturePicture ReadTexturePicture(const std::string& folder, const std::string& sprite_id,
                                  const std::string& resource_path) {
  const SpriteFields sprite = ReadSprite(folder, sprite_id);
  std::optional<std::ifstream> resS;
  if (!resource_path.empty()) {
    resS.emplace(base::PathFromUtf8(resource_path),
                 std::ios::binary);
    if (!*resS) throw base::DataError("cannot open the resource file " + resource_path);
  }
  // Null when the bundle has no resource file. The stream lives until the function returns, as
  // both the mesh vertices and the texture bytes may be read from it.
  std::istream* resource = resS ? &*resS : nullptr;
  // Every size is checked against the picture budget before its memory is taken:
  // the texture's before its bytes are read, the picture's before the texture is
  // decoded.
  const bundle::Lines texture_dump = bundle::ReadObjectDump(folder, sprite.texture_id);
  const bundle::TextureFields fields = bundle::ReadTextureFields(texture_dump);
  img::CheckPictureBudget(fields.width, fields.height, "the texture of sprite " + sprite.name);
  // Deferred so that each path can first check the size of its own picture; the texture's bytes
  // are read only when this is called.
  const auto decode = [&] {
    return TexturePixels(bundle::ReadTexture2D(texture_dump, sprite.texture_id, resource),
                         Undecodable::kRefuse);
  };

  TexturePicture out;
  // For a sprite named "hero" this looks for a Mesh named "hero-mesh".
  if (const std::optional<bundle::Lines> dump = FindMesh(folder, sprite.name + "-mesh")) {
    const bundle::MeshFields mesh = bundle::ReadMeshFields(*dump);
    std::vector<uint8_t> streamed;
    // Vertices stored in the dump take precedence; the resource file is read only when there are
    // none and a stream size is given.
    if (mesh.vertex_bytes.empty() && mesh.stream_size > 0) {
      if (!resource) {
        throw base::DataError("mesh " + mesh.name + " keeps its vertices in " + mesh.stream_path +
                              ", which was not unpacked");
      }
      streamed = bundle::ReadByteRange(*resource, mesh.stream_offset, mesh.stream_size);
    }
    const bundle::MeshTriangles t =
        bundle::DecodeMesh(mesh, streamed.empty() ? mesh.vertex_bytes : streamed);
    const img::TextureMesh view{t.positions, t.uvs, t.triangles};
    const img::MeshExtent extent = img::MeasureMesh(view);
    img::CheckPictureBudget(extent.width, extent.height, "the picture of mesh " + mesh.name);
    const img::Image texture = decode();
    // Returned without TurnUpright, which only the cropped picture below needs.
    out.picture = img::RestoreFromMesh(texture, view, extent.width, extent.height);
    out.from_mesh = true;
    return out;
  }
  // Both edges are exclusive: x 10 and width 20 give right 30, so columns 10 to 29 are taken.
  const int64_t right = sprite.x + sprite.width, top = sprite.y + sprite.height;
  // These bounds make the four casts to int below lossless. A negative x or y is allowed, since
  // parts outside the texture come out transparent.
  if (sprite.width < 0 || sprite.height < 0 || sprite.x < INT_MIN || sprite.y < INT_MIN ||
      right > INT_MAX || top > INT_MAX) {
    throw img::ImageError("sprite rectangle out of range");
  }
  // Needed besides the texture's own check, because the rectangle may reach past the texture and
  // be larger than it.
  img::CheckPictureBudget(sprite.width, sprite.height, "the rectangle of sprite " + sprite.name);
  const img::Image texture = decode();
  out.picture = img::Crop(texture, static_cast<int>(sprite.x), static_cast<int>(sprite.y),
                          static_cast<int>(right), static_cast<int>(top));
  // The crop still has its bottom row first, like the decoded texture. Flipping after cropping
  // lets textureRect's y be used as a row index unchanged, and moves fewer rows when the sprite is
  // only part of the texture.
  TurnUpright(out.picture);
  return out;
}

}  // namespace assets
