// A sprite's picture taken from its texture bundle, as the game shows it: the
// sprite's texture decoded and, where the game packed the picture, its mesh
// restored. Both tabs take pictures this way: the painting tab its layers, the face
// tab its main painting.
//
// Thread safety: the functions keep no state and may run on several threads at once,
// each unpacking into a folder of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bundle/dump.h"
#include "bundle/reader.h"
#include "bundle/texture2d.h"
#include "image/image.h"

namespace assets {

// The PathID of the first Sprite among the preload elements of the bundle unpacked
// into `folder`, or nothing.
std::optional<std::string> FirstSprite(const std::string& folder);

// Unpacks the texture bundle at `bundle_path` with `reader`, silently, into the
// existing folder `folder` for its pictures: its object dumps and, when it has one,
// its resource file (its path in the result). Gives up as
// bundle::ExtractTextureBundle does (the bundle cannot be read); throws
// base::DataError as it does.
base::Result<bundle::Unpacked> UnpackTextureBundle(const bundle::Reader& reader,
                                                   const std::string& bundle_path,
                                                   const std::string& folder);

// What becomes of a texture whose format (its m_TextureFormat) is missing or is not
// one texture/ decodes: refused (a painting's layers and main painting), or guessed
// from its byte count (face textures, which may come without a usable format).
enum class Undecodable { kRefuse, kGuessByByteCount };

// A texture's pixels from its bytes, rows in stored order (bottom row first), the
// one way both tabs decode a texture. A format texture/ decodes, or one of the
// crunched formats, decodes by that format (texture::DecodeTexture: a crunched one
// is refused naming its format). Otherwise, with kRefuse, a missing format throws
// base::DataError and another throws texture::TextureError; with kGuessByByteCount:
// with at least width * height * 4 bytes, the first width * height * 4 are the
// pixels as R, G, B, A (further bytes, such as smaller mipmap levels, are ignored);
// with fewer, the bytes are ETC-compressed: ETC2 RGBA8 with 16 bytes a 4x4 block,
// else ETC2 RGB (and ETC1) with 8. Throws img::ImageError on negative sizes, on a
// width * height * 4 past the picture budget (checked before memory is taken), on
// too few bytes for the format, and, in the guess, too few for ETC as well (naming
// the format).
img::Image TexturePixels(const bundle::Texture2D& texture, Undecodable rule);

struct TexturePicture {
  img::Image picture;      // upright, top row first, as a picture read from a file
  bool from_mesh = false;  // restored through the sprite's mesh
};

// The picture of sprite `sprite_id` of a texture bundle unpacked into `folder`
// (its object dumps), whose resource file is `resource_path` ("" when the bundle
// has none). The sprite's texture is decoded from its format. When the folder holds
// a Mesh named after the sprite with "-mesh" appended, the picture is that mesh
// restored from the texture (image/mesh_restore.h), as large as the mesh reaches
// from the origin; otherwise it is the sprite's rectangle of the texture (its
// textureRect, rounded half to even; parts outside the texture come out
// transparent).
// Throws base::DataError for dumps or fields that do not read (a missing sprite,
// texture or resource file), img::ImageError for a texture that cannot be decoded
// or a mesh that does not hold, and for a texture, a mesh's picture or a sprite's
// rectangle past the picture budget (image/budget.h), each checked before its
// memory is taken: the texture's size before its bytes are read, the picture's
// before the texture is decoded.
TexturePicture ReadTexturePicture(const std::string& folder, const std::string& sprite_id,
                                  const std::string& resource_path);

}  // namespace assets
