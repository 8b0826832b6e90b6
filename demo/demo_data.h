// The demo data that a newcomer tries the program on, drawn and packed by the
// project itself:
//
//   painting/      painting bundles and the texture bundles they depend on
//     aurora       base + "layers" node with three layers (one scaled; margins on
//                  all four sides); the halo's texture bundle holds it packed as
//                  games pack a painting layer: cut into pieces, packed into a
//                  smaller ETC2 texture, with the mesh that puts them back
//     bramble      base + one "paint" layer
//     cedar        base + a "face" node
//     *_tex        one texture bundle per layer, named as the dependencies say
//   images/        one PNG per layer, named after the layer's display name
//                  (aurora.png, aurora_halo.png, ...), as the game shows it (the
//                  halo restored from its packed texture), and cedar.png, the main
//                  painting for the face tab
//   faces/         cedar_blush.png, one face as a picture
//   paintingface/  cedar, a face bundle with faces "1", "2" (ETC2 RGBA8) and "3"
//                  (ASTC 6x6)
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "image/image.h"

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

// Display names of the layers of a painting, in layer order (base first); each
// layer's picture is images/<display name>.png.
std::vector<std::string> LayerNames(const std::string& painting);

// Numbered faces of the face bundle, in order; each is kFaceSize x kFaceSize.
inline constexpr int kFaceCount = 3;
inline constexpr int kFaceSize = 96;
// Face `number` (1..kFaceCount) as drawn, upright (row 0 at the top).
img::Image DrawFace(int number);
// The texture format face `number` is stored in (Unity's number): ETC2_RGBA8, the
// last one ASTC_RGBA_6x6.
int FaceFormat(int number);
// Face `number`'s texture bytes in that format, rows bottom row first.
std::vector<uint8_t> EncodeFace(int number);
// Writes the face bundle of kFaced, its faces in those formats, to `file`.
void WriteFaceBundle(const std::filesystem::path& file);

// Writes everything above into `folder` (created as needed; files replaced).
// Throws on failure.
void WriteDemo(const std::filesystem::path& folder);

// The program's icon, size x size, RGBA.
img::Image DrawIcon(int size);

}  // namespace demo
