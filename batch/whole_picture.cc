/*
 * Makes a painting's whole picture from its bundle, and splices faces onto it in a second call.
 * The painting analysis runs first and its outcome chooses the way: layers are merged, a painting
 * with nothing to merge is drawn from its main node, and anything else becomes a failure with a
 * message for the user. The WholePicture carries the canvas and the face analysis from
 * MakeWholePicture to SpliceFaces, so the canvas must not be freed between the two calls. The face
 * analysis works with a cache below cache_root, which should therefore last until the faces are
 * spliced.
 */
#include "batch/whole_picture.h"

#include <filesystem>
#include <utility>

#include "base/data_error.h"
#include "base/file_io.h"
#include "base/log_sink.h"
#include "base/path_text.h"
#include "base/text.h"
#include "face/core/face_bundle.h"
#include "face/core/face_compose.h"
#include "face/core/main_painting.h"
#include "assets/dependencies.h"
#include "assets/painting_bundle.h"
#include "bundle/dump.h"
#include "painting/core/analysis.h"
#include "painting/core/bundle_layers.h"
#include "painting/core/layer_set.h"
#include "painting/core/naming.h"

namespace batch {

namespace {

namespace fs = std::filesystem;

std::string FileName(const std::string& path) {
  return base::PathToUtf8(base::PathFromUtf8(path).filename());
}

// What the painting analysis leaves for the rest: the texture bundles missing and
// found, and the bundle as it unpacked it.
class Analysed final : public painting::AnalysisObserver {
 public:
  // The whole list goes to missing_, which words the failure message. The paths of those present
  // become WholePicture::sources for a merged picture, and so the inputs the export compares times
  // with.
  void DependenciesChecked(const std::vector<painting::Dependency>& dependencies) override {
    missing_.DependenciesChecked(dependencies);
    for (const painting::Dependency& d : dependencies) {
      if (d.present) found.push_back(d.path);
    }
  }
  void Unpacked(const assets::OpenedBundle& b) override { bundle = b; }
  const std::string& missing() const { return missing_.missing(); }

  std::vector<std::string> found;
  // Empty until the analysis has unpacked the bundle. MakeWholePicture tests it before calling
  // MainPicture; MergedPicture counts on an analysis that succeeded having set it.
  std::optional<assets::OpenedBundle> bundle;

 private:
  painting::MissingDependencies missing_;
};

// The main node (and face node) of the painting the analysis unpacked, read from its
// dumps; the faces' and the main painting's caches go below cache_root/faces.
// Gives up when the bundle has none.
base::Result<face::FaceAnalysis> MainNode(assets::OpenedBundle bundle,
                                          const std::string& cache_root, base::LogSink& log) {
  // `bundle` is this function's own copy, so the caller's keeps its cache folder. The new folder
  // has to exist before MainNodeOf is given it; failing to make it throws.
  bundle.cache.other_root = cache_root + "/faces";
  fs::create_directories(base::PathFromUtf8(bundle.cache.other_root));
  return face::MainNodeOf(std::move(bundle), log);
}

// The merged picture of a painting with layers, every layer from its texture bundle.
base::Result<WholePicture> MergedPicture(painting::PaintingAnalysis analysis,
                                         const Analysed& analysed,
                                         const std::string& bundle_path,
                                         const std::string& cache_root) {
  WholePicture whole;
  {
    painting::LayerSet layers(std::move(analysis));
    const base::Result<void> loaded = painting::LoadEveryLayerFromBundles(layers);
    if (!loaded) return tl::unexpected(loaded.error());
    base::Result<img::Image> picture = layers.Compose();
    if (!picture) return tl::unexpected(std::move(picture.error()));
    whole.picture = std::move(*picture);
  }  // the layers' pictures go before the canvas is made
  whole.bundle_name = FileName(bundle_path);
  whole.merged = true;
  whole.sources = analysed.found;
  base::UselessReflector face_log;
  // A failure here is not passed on: the merged picture is already complete, and without a face
  // node it is returned with no canvas and no faces.
  base::Result<face::FaceAnalysis> node = MainNode(*analysed.bundle, cache_root, face_log);
  if (node && node->face) {
    // The canvas is made from a copy, because the picture itself is still to be written to its
    // file.
    whole.canvas = face::MainPaintingCanvas(img::FromImage(img::Image(whole.picture)), *node->main);
    whole.face = std::move(*node);
  }
  return whole;
}

// The main painting of a painting without layers, on the main node's canvas.
base::Result<WholePicture> MainPicture(const bundle::Reader& reader,
                                       const assets::OpenedBundle& unpacked,
                                       const std::string& bundle_path,
                                       const std::string& cache_root) {
  base::UselessReflector log;
  base::Result<face::FaceAnalysis> node = MainNode(unpacked, cache_root, log);
  if (!node) {
    // The code is kept as it came, since the export decides by it whether a painting is skipped or
    // has failed.
    return base::Fail(node.error().code, "not a painting bundle: " + node.error().message);
  }
  // The texture bundles first: one that is missing is the reason to tell.
  const std::vector<assets::Dependency> textures =
      assets::TextureDependencies(bundle_path, unpacked.info, log);
  // The list is gathered to its end before giving up, so the message names each missing bundle at
  // once: "texture bundles missing: <first>, <second>".
  std::string missing;
  WholePicture whole;
  for (const assets::Dependency& d : textures) {
    if (d.present()) {
      whole.sources.push_back(d.path);
    } else {
      missing += (missing.empty() ? "" : ", ") + assets::DescribeMissing(d);
    }
  }
  if (!missing.empty()) {
    return base::Fail(base::Code::kMissingDependencies, "texture bundles missing: " + missing);
  }
  base::Result<img::Image> picture = face::MainPaintingFromTextures(
      reader, textures, *node->main, node->cache.other_root, log);
  if (!picture) return tl::unexpected(std::move(picture.error()));
  whole.bundle_name = FileName(bundle_path);
  whole.canvas = face::MainPaintingCanvas(img::FromImage(std::move(*picture)), *node->main);
  // The canvas is upside down compared with the picture to be written. Both are kept: the faces
  // are composed on the canvas as it is.
  whole.picture = img::FlipTopBottom(whole.canvas);
  // Moved last, because the lines above still read the node's main painting and cache.
  if (node->face) whole.face = std::move(*node);
  return whole;
}

}  // namespace

std::string WholePictureFileName(const std::string& stem, bool merged) {
  return merged ? painting::GroupFileName("", stem) : face::MainPaintingFileName("", stem);
}

base::Result<WholePicture> MakeWholePicture(const bundle::Reader& reader,
                                            const std::string& bundle_path,
                                            const std::string& cache_root) {
  base::UselessReflector log;
  Analysed analysed;
  // Has its own folder below cache_root, beside the "faces" folder that MainNode makes.
  base::Result<painting::PaintingAnalysis> analysis = painting::AnalysePainting(
      reader, bundle_path, log, ".", analysed, cache_root + "/painting");
  if (analysis) return MergedPicture(std::move(*analysis), analysed, bundle_path, cache_root);
  const base::Failure& failure = analysis.error();
  switch (failure.code) {
    case base::Code::kMissingDependencies:
      return base::Fail(failure.code, "texture bundles missing: " + analysed.missing());
    case base::Code::kNothingToMerge:
      // Nothing to merge means a painting without layers, not a fault. The bundle the analysis
      // unpacked is used again; if there is none, the general failure at the end applies.
      if (analysed.bundle) return MainPicture(reader, *analysed.bundle, bundle_path, cache_root);
      break;
    case base::Code::kWrongBundle:
      // What the bundle holds instead (a texture bundle, a face bundle) is the
      // reason to tell.
      return base::Fail(failure.code,
                        "not a painting bundle: " + std::string(base::TrimBlanks(failure.detail)));
    default:
      break;
  }
  // The code passes through unchanged: kNotABundle lets the export skip the file, while other
  // codes that arrive here count as a failed painting.
  return base::Fail(failure.code, "not a painting bundle: " + failure.message);
}

base::Result<std::vector<SplicedFace>> SpliceFaces(const bundle::Reader& reader,
                                                   const WholePicture& whole,
                                                   const std::string& face_bundle,
                                                   const face::Corrections& corrections,
                                                   std::vector<std::string>& skipped) {
  if (!whole.face || !whole.face->face) {
    return base::Fail(base::Code::kNoFaces, whole.bundle_name + " has no \"face\" node");
  }
  const face::FaceAnalysis& a = *whole.face;
  // One paste point serves all faces, as they are all composed onto the same canvas.
  const face::Point at = face::FacePastePoint(*a.main, *a.face, corrections);
  const face::FaceBundleRequest request{face_bundle, a.cache.other_root, a.cache.ab_basename,
                                        face::FaceNodeScale(*a.face)};
  base::UselessReflector log;
  // Collects the faces, their names and the reasons for skipping as lists that run in step: index
  // i means the same face in each, and in the compositions made from them.
  face::KeepFaces keep;
  const base::Result<face::FaceImport> import = face::BuildFaces(reader, request, log, keep);
  if (!import) {
    // Whatever the import's own code was, kNoFaces is returned. A broken face bundle therefore
    // makes the export fail rather than be skipped as no painting.
    return base::Fail(base::Code::kNoFaces,
                      FileName(face_bundle) + ": " + import.error().message);
  }
  std::vector<face::Composition> compositions = face::ComposeFaces(whole.canvas, keep.faces(), at);
  std::vector<SplicedFace> out;
  for (size_t i = 0; i < compositions.size() && i < keep.names().size(); ++i) {
    if (!keep.skipped()[i].empty()) {  // a face that cannot be decoded
      skipped.push_back(keep.names()[i] + ": " + keep.skipped()[i]);
      continue;
    }
    // Skipped faces leave no gap: of three faces with the second undecodable, the result holds the
    // first and third. Each carries its name, since its index may no longer match the bundle's.
    out.push_back({keep.names()[i], std::move(compositions[i])});
  }
  if (out.empty()) {
    return base::Fail(base::Code::kNoFaces,
                      FileName(face_bundle) + ": no face can be decoded: face " +
                          keep.names().front() + ": " + keep.skipped().front());
  }
  return out;
}

}  // namespace batch
