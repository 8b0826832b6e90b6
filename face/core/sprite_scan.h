// Faces from a face bundle's object dumps: the sprite scan (names, textures,
// boxes), the sorting of the numbered names, texture bytes to an image (raw RGBA or
// ETC), and faces cut out of a shared texture. No toolkit code.
//
// Thread safety: no state; calls may run on several threads at once.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/data_error.h"
#include "bundle/dump.h"
#include "image/image.h"

namespace face {

// ---------------------------------------------------------------------------------
// Sprites.

// A sprite's box in its texture: offset from the texture's bottom-left corner and
// size, whole pixels.
struct SpriteBox {
  int64_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const SpriteBox&) const = default;
};

// What the sprite dumps of a face bundle hold, in the order they were read.
struct SpriteScan {
  std::vector<std::string> names;        // one per "m_Name" line
  std::vector<std::string> texture_ids;  // one per texture reference
  std::vector<SpriteBox> boxes;          // one per sprite dump, recorded after it
  // The box as the lines read so far left it; starts at 0 and carries over from one
  // sprite to the next, so a sprite without a block inherits the previous value.
  SpriteBox current;
};

// Reads one sprite's dump into `scan` and records the current box for it. Every
// line is tried against these, the first match deciding:
//   "m_Name": its quoted value is a name;
//   "m_Rect": of the four lines after it, one containing "width" sets the width,
//     else one containing "height" the height;
//   "texture  (PPtr<Texture2D>)": each of the two lines after it that contains
//     "m_PathID" gives a texture PathID (its scalar token);
//   "textureRect  (Rectf)": of the four lines after it, one containing "x" sets x,
//     else one containing "y" sets y.
// Sizes and offsets are exact decimals rounded half to even. The lines after a
// line count from the first line of the dump identical to it. Throws
// base::DataError when a line lacks the part that its lookup needs.
void ScanSprite(const bundle::Lines& sprite_dump, SpriteScan& scan);

// Whether the faces are cut out of shared textures: the number of distinct texture
// PathIDs differs from the number of names.
bool IsCutting(const SpriteScan& scan);

// A name of the scan as its number: the plain form it is listed under, and its
// position among the scan's names (its own text is scan.names[index]).
struct NumberedName {
  std::string plain;
  size_t index = 0;
};

// The names as whole numbers (an optional sign and digits, blanks around them
// allowed), in ascending order of their numbers (equal numbers keep their scan
// order), each written plainly: no sign for positive numbers, no leading zeros
// ("07" -> "7", "+3" -> "3", "-0" -> "0"). Numbers of any length. Nothing when a
// name is not such a number.
std::optional<std::vector<NumberedName>> SortFaceNames(std::span<const std::string> names);

// One face to build: the name it is listed under, its texture and its box.
struct FaceSource {
  std::string name;
  std::string texture_id;
  SpriteBox box;
};

// For each of `sorted` (from SortFaceNames(scan.names)), the texture and box paired
// with the sprite's own name: the scan's names are paired by position with its
// texture PathIDs and with its boxes, each pairing stopping at the end of the shorter
// list, a name that occurs twice keeping its later partner. So "07" finds the
// texture of "07" and is listed as "7". Throws base::DataError for a name left
// without partner (fewer texture references than names).
std::vector<FaceSource> FaceSources(const SpriteScan& scan, std::span<const NumberedName> sorted);

// ---------------------------------------------------------------------------------
// Textures.

// The texture fields and pixel bytes are read by bundle/texture2d.h, the pixels
// made by assets::TexturePixels (guessing from the byte count where the format does
// not say).

// The face budget: no face picture (a face texture, scaled or not, or a face cut
// out of a shared texture) may pass 8192 pixels a side. Larger ones are refused
// before the memory is taken.
inline constexpr int64_t kMaxFaceSide = 8192;
// Throws img::ImageError, naming the size, for a face picture past the budget.
void CheckFaceBudget(int64_t width, int64_t height);

// Columns x .. x + width - 1 and rows y .. y + height - 1 of `texture`, rows counted
// in stored order (row 0 is the bottom row of a face texture). Parts of the box
// outside the texture come out (0,0,0,0); the result has exactly width x height
// pixels. Throws img::ImageError on a negative width or height, a box past the face
// budget or a box whose coordinates leave the int range.
img::Image CutFace(const img::Image& texture, int x, int y, int width, int height);

}  // namespace face
