// The demo data that a newcomer tries the program on, drawn and packed by the
// project itself, laid out as the game lays out its AssetBundles folder:
//
//   painting/      painting bundles and the texture bundles they depend on
//     aurora       base + "layers" node with three layers (one scaled; margins on
//                  all four sides); the halo's texture bundle holds it packed as
//                  games pack a painting layer: cut into pieces, packed into a
//                  smaller ETC2 texture, with the mesh that puts them back
//     bramble      base + one "paint" layer
//     cedar        base + a "face" node
//     dahlia       current form: base + "layers" node with three layers, the
//                  petals packed (RGBA32) and the bud packed (ETC2, scaled)
//     elder        current form, as most of the game's paintings: no layers node,
//                  the main node's whole picture one packed sprite (RGBA32) that
//                  restores a little smaller than the node; a "face" node
//     *_tex        one texture bundle per layer; the old form's paintings name
//                  them "painting/<layer>_tex", the current form's by their CAB
//                  file ("cab-<32 hex digits>")
//   images/        one PNG per layer, named after the layer's display name
//                  (aurora.png, aurora_halo.png, ...), as the game shows it (packed
//                  layers restored from their textures), among them cedar.png and
//                  elder.png, the main paintings for the face tab
//   faces/         cedar_blush.png, one face as a picture
//   paintingface/  cedar, a face bundle with faces "1", "2" (ETC2 RGBA8) and "3"
//                  (ASTC 6x6); elder (current form) with faces "1" to "3" (ETC2
//                  RGBA8) and "4" (ASTC 6x6)
//
// The old form is UnityFS format 6 with SerializedFile 17 (Unity 2017.4), layer
// textures inline; the current form UnityFS format 8 with SerializedFile 22 (Unity
// 2020.3), every texture in its bundle's .resS (unity/writer/painting_bundles.h,
// BundleForm). Any demo painting can be written in either form: both give the same
// pictures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "image/image.h"
#include "unity/writer/painting_bundles.h"

namespace demo {

// Sub-folders of the demo folder.
inline constexpr const char* kPaintingDir = "painting";
inline constexpr const char* kImagesDir = "images";
inline constexpr const char* kFacesDir = "faces";
inline constexpr const char* kFaceBundleDir = "paintingface";

// The bundles and pictures by name.
inline constexpr const char* kLayered = "aurora";  // the "layers" painting
inline constexpr const char* kPaint = "bramble";   // the "paint" painting
inline constexpr const char* kFaced = "cedar";     // the painting with a face
inline constexpr const char* kFacePicture = "cedar_blush.png";
inline constexpr const char* kCurrentLayered = "dahlia";  // current form, with layers
inline constexpr const char* kCurrentFaced = "elder";     // current form, no layers, a face

// Every demo painting, in the order above.
std::vector<std::string> Paintings();
// The form the demo writes a painting in: kCurrent for dahlia and elder.
unity::writer::BundleForm FormOf(const std::string& painting);

// Display names of the layers of a painting, in layer order (base first); each
// layer's picture is images/<display name>.png.
std::vector<std::string> LayerNames(const std::string& painting);

// Numbered faces of cedar's face bundle, in order; each is kFaceSize x kFaceSize,
// as are elder's.
inline constexpr int kFaceCount = 3;
// How many faces the painting's face bundle holds (0: it has none).
int FaceCount(const std::string& painting);
inline constexpr int kFaceSize = 96;
// Face `number` (1..kFaceCount) as drawn, upright (row 0 at the top).
img::Image DrawFace(int number);
// The texture format face `number` is stored in (Unity's number): ETC2_RGBA8, the
// last one ASTC_RGBA_6x6.
int FaceFormat(int number);
// Face `number`'s texture bytes in that format, rows bottom row first.
std::vector<uint8_t> EncodeFace(int number);

// Writes one demo painting in `form` into `folder`, laid out as above: the painting
// bundle and its texture bundles, the pictures of its layers, its face bundle and
// face picture if it has them (folders created as needed; files replaced). Throws
// std::invalid_argument for a name that is no demo painting, and on failure.
void WriteCharacter(const std::filesystem::path& folder, const std::string& painting,
                    unity::writer::BundleForm form);

// Writes every demo painting in its own form (FormOf) into `folder`. Throws on
// failure.
void WriteDemo(const std::filesystem::path& folder);

// The program's icon, size x size, RGBA.
img::Image DrawIcon(int size);

}  // namespace demo
