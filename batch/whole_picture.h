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
#include "base/failure.h"
#include "face/core/face_analysis.h"
#include "face/core/face_compose.h"
#include "image/image.h"

namespace batch {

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
// emptied and refilled), its bundles read with `reader`. Gives up with
//   kNotABundle or kWrongBundle (no painting bundle: no bundle at all, a texture or
//     a face bundle), "not a painting bundle: " and why;
//   kMissingDependencies, "texture bundles missing: " and their names;
//   kNoPicture, a layer's texture or the main painting that cannot be read, and why.
// Throws base::DataError and its kin (img::ImageError, unity::FormatError) for a
// fault in the data read.
base::Result<WholePicture> MakeWholePicture(const bundle::Reader& reader,
                                            const std::string& bundle_path,
                                            const std::string& cache_root);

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
// ("<face>: <why>"). Gives up with kNoFaces when no face at all can be made
// ("<face bundle's file name>: " and why). Throws as MakeWholePicture does.
base::Result<std::vector<SplicedFace>> SpliceFaces(const bundle::Reader& reader,
                                                   const WholePicture& whole,
                                                   const std::string& face_bundle,
                                                   const face::Corrections& corrections,
                                                   std::vector<std::string>& skipped);

}  // namespace batch
