// The whole picture of a painting bundle, and every face spliced onto it, made
// straight from the bundles with no picture of the user's: what the two tabs save
// when their one-click buttons take every picture from the texture bundles.
//
// - A painting with layers ("layers" or "paint" node): its layers merged from their
//   texture bundles, as 从贴图包导入 and then 保存 give it: "<bundle>_group.png".
// - A painting without layers: the main node's sprite from its texture bundle, on the
//   main node's canvas, as 一键导入主立绘 places it: "<bundle>.png".
// With a face bundle and a "face" node, each face is spliced onto that picture (the
// merged one for a painting with layers) at the face's paste point, as the face tab
// does: "<bundle>_exp_<face>.png".
//
// Thread safety: the functions keep no state of their own and may run on several
// threads at once, each with its own cache folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bundle/reader.h"
#include "face/core/face_analysis.h"
#include "face/core/face_compose.h"
#include "image/image.h"

namespace batch {

// Why a picture could not be made, for the caller to act on.
enum class Fault {
  kNotAPainting,      // no painting bundle: no bundle at all, a texture or a face bundle
  kMissingTextures,   // a texture bundle the painting needs was not found
  kNoPicture,         // a texture that cannot be read: no sprite, a refused or unknown
                      // format, a texture or mesh that does not hold
  kNoFaces,           // the face bundle gave no face
  kWriteFailed,       // a picture could not be written
  kCancelled,         // the run was cancelled before this painting was finished
};

// A fault and the user's message: one line, naming what is wrong.
struct Problem {
  Fault fault = Fault::kNotAPainting;
  std::string message;
};

// The words for a fault in a summary ("missing texture bundles", ...).
const char* FaultName(Fault fault);

// A painting's whole picture and what splicing its faces needs.
struct WholePicture {
  std::string bundle_name;  // the painting bundle's file name
  bool merged = false;      // from its layers: saved as <bundle>_group.png
  img::Image picture;       // upright RGBA, as saved
  // The main painting on the main node's canvas, bottom-up, as the face tab keeps it;
  // the faces are composed onto it.
  img::Image canvas;
  // The painting's face node, when it has one: where the faces go (before any
  // correction) is worked out from these.
  std::optional<face::FaceAnalysis> face;
  // The texture bundles the picture was made from (UTF-8 paths).
  std::vector<std::string> sources;
};

// The file name the whole picture is saved under: "<bundle>_group.png" for a merged
// picture, "<bundle>.png" for a main painting. `stem` stands for <bundle>.
std::string WholePictureFileName(const std::string& stem, bool merged);

// Makes the whole picture of the painting bundle at `bundle_path` (UTF-8), with the
// cache folders of its analyses below `cache_root` (a folder of the caller's own,
// emptied and refilled), its bundles read with `reader`. On failure `problem` says why and nothing is returned.
// Throws only for faults of the program (not of the bundle).
std::optional<WholePicture> MakeWholePicture(const bundle::Reader& reader,
                                             const std::string& bundle_path,
                                             const std::string& cache_root, Problem& problem);

// One face spliced onto a whole picture, kept as the face's rectangle over the shared
// picture (Render() gives the picture to save, upright RGBA).
struct SplicedFace {
  std::string name;  // the face's name in its bundle ("1", "2", ...)
  face::Composition composition;
};

// Every face of the face bundle at `face_bundle` spliced onto `whole` (which must
// have a face node) with `corrections`, in the order of the face bundle; the face
// bundle is read with `reader`, its dumps go to the cache of the painting's face
// analysis. A face that cannot be decoded is left out and named in `skipped`
// ("<face>: <why>"). On failure (no face at all) `problem` says why and nothing is
// returned.
std::optional<std::vector<SplicedFace>> SpliceFaces(const bundle::Reader& reader,
                                                    const WholePicture& whole,
                                                    const std::string& face_bundle,
                                                    const face::Corrections& corrections,
                                                    std::vector<std::string>& skipped,
                                                    Problem& problem);

}  // namespace batch
