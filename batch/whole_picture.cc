#include "batch/whole_picture.h"

#include <filesystem>
#include <utility>

#include "base/data_error.h"
#include "base/file_io.h"
#include "base/log_sink.h"
#include "base/path_text.h"
#include "bundle/kept_log.h"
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
#include "unity/error.h"

namespace batch {

namespace {

namespace fs = std::filesystem;

class IgnoreNodes final : public face::FaceAnalysisObserver {
 public:
  void BuildingNodes() override {}
};

class IgnoreLoads final : public painting::BundleLoadObserver {
 public:
  void LayerLoaded(size_t, const std::string&) override {}
};

std::string FileName(const std::string& path) {
  return base::PathToUtf8(base::PathFromUtf8(path).filename());
}

// What the painting analysis leaves for the rest: the texture bundles missing and
// found, and the bundle as it unpacked it.
class Analysed final : public painting::AnalysisObserver {
 public:
  void DependenciesChecked(const std::vector<painting::Dependency>& dependencies) override {
    missing_.DependenciesChecked(dependencies);
    for (const painting::Dependency& d : dependencies) {
      if (d.present) found.push_back(d.path);
    }
  }
  void Unpacked(const assets::OpenedBundle& b) override { bundle = b; }
  const std::string& missing() const { return missing_.missing(); }

  std::vector<std::string> found;
  std::optional<assets::OpenedBundle> bundle;

 private:
  painting::MissingDependencies missing_;
};

// The main node (and face node) of the painting the analysis unpacked, read from its
// dumps; the faces' and the main painting's caches go below cache_root/faces.
// Nothing when the bundle has none.
std::optional<face::FaceAnalysis> MainNode(assets::OpenedBundle bundle,
                                           const std::string& cache_root, base::LogSink& log) {
  bundle.cache.other_root = cache_root + "/faces";
  fs::create_directories(base::PathFromUtf8(bundle.cache.other_root));
  IgnoreNodes ignore;
  return face::MainNodeOf(std::move(bundle), log, ignore);
}

// The merged picture of a painting with layers, every layer from its texture bundle.
std::optional<WholePicture> MergedPicture(painting::PaintingAnalysis analysis,
                                          const Analysed& analysed,
                                          const std::string& bundle_path,
                                          const std::string& cache_root, Problem& problem) {
  WholePicture whole;
  {
    bundle::KeptLog log;
    painting::LayerSet layers(std::move(analysis));
    IgnoreLoads loads;
    painting::LoadLayersFromBundles(layers, /*replace_loaded=*/false, log, loads);
    if (!layers.complete()) {
      problem = {Fault::kNoPicture, log.Reason()};
      return std::nullopt;
    }
    whole.picture = *layers.Compose();
  }  // the layers' pictures go before the canvas is made
  whole.bundle_name = FileName(bundle_path);
  whole.merged = true;
  whole.sources = analysed.found;
  bundle::KeptLog face_log;
  std::optional<face::FaceAnalysis> node = MainNode(*analysed.bundle, cache_root, face_log);
  if (node && node->face) {
    whole.canvas = face::MainPaintingCanvas(img::FromImage(img::Image(whole.picture)), *node->main);
    whole.face = std::move(node);
  }
  return whole;
}

// The main painting of a painting without layers, on the main node's canvas.
std::optional<WholePicture> MainPicture(const bundle::Reader& reader,
                                        const assets::OpenedBundle& unpacked,
                                        const std::string& bundle_path,
                                        const std::string& cache_root, Problem& problem) {
  bundle::KeptLog log;
  std::optional<face::FaceAnalysis> node = MainNode(unpacked, cache_root, log);
  if (!node) {
    problem = {Fault::kNotAPainting, "not a painting bundle: " + log.Reason()};
    return std::nullopt;
  }
  // The texture bundles first: one that is missing is the reason to tell.
  const std::vector<assets::Dependency> textures =
      assets::TextureDependencies(bundle_path, unpacked.info, log);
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
    problem = {Fault::kMissingTextures, "texture bundles missing: " + missing};
    return std::nullopt;
  }
  std::optional<img::Image> picture = face::MainPaintingFromTextures(
      reader, textures, *node->main, node->cache.other_root, log);
  if (!picture) {
    problem = {Fault::kNoPicture, log.Reason()};
    return std::nullopt;
  }
  whole.bundle_name = FileName(bundle_path);
  whole.canvas = face::MainPaintingCanvas(img::FromImage(std::move(*picture)), *node->main);
  whole.picture = img::FlipTopBottom(whole.canvas);
  if (node->face) whole.face = std::move(node);
  return whole;
}

}  // namespace

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNotAPainting:
      return "not a painting";
    case Fault::kMissingTextures:
      return "missing texture bundles";
    case Fault::kNoPicture:
      return "texture not readable";
    case Fault::kNoFaces:
      return "no faces";
    case Fault::kWriteFailed:
      return "not written";
    case Fault::kCancelled:
      return "cancelled";
  }
  return "unknown";
}

std::string WholePictureFileName(const std::string& stem, bool merged) {
  return merged ? painting::GroupFileName("", stem) : face::MainPaintingFileName("", stem);
}

std::optional<WholePicture> MakeWholePicture(const bundle::Reader& reader,
                                             const std::string& bundle_path,
                                             const std::string& cache_root, Problem& problem) {
  try {
    bundle::KeptLog log;
    Analysed analysed;
    std::optional<painting::PaintingAnalysis> analysis = painting::AnalysePainting(
        reader, bundle_path, log, ".", analysed, cache_root + "/painting");
    if (analysis) {
      return MergedPicture(std::move(*analysis), analysed, bundle_path, cache_root, problem);
    }
    if (!analysed.missing().empty()) {
      problem = {Fault::kMissingTextures, "texture bundles missing: " + analysed.missing()};
      return std::nullopt;
    }
    if (log.Holds(painting::kNothingToMerge) && analysed.bundle) {
      return MainPicture(reader, *analysed.bundle, bundle_path, cache_root, problem);
    }
    // After "Invalid Unity web file." the log says what the bundle holds instead (a
    // texture bundle, a face bundle): that line is the reason to tell.
    problem = {Fault::kNotAPainting,
               "not a painting bundle: " +
                   (log.Holds(assets::kInvalidBundle) ? log.LastLine() : log.Reason())};
    return std::nullopt;
  } catch (const base::DataError& e) {
    problem = {Fault::kNoPicture, e.what()};
  } catch (const img::ImageError& e) {
    problem = {Fault::kNoPicture, e.what()};
  } catch (const unity::FormatError& e) {
    problem = {Fault::kNoPicture, e.what()};
  }
  return std::nullopt;
}

std::optional<std::vector<SplicedFace>> SpliceFaces(const bundle::Reader& reader,
                                                    const WholePicture& whole,
                                                    const std::string& face_bundle,
                                                    const face::Corrections& corrections,
                                                    std::vector<std::string>& skipped,
                                                    Problem& problem) {
  if (!whole.face || !whole.face->face) {
    problem = {Fault::kNoFaces, whole.bundle_name + " has no \"face\" node"};
    return std::nullopt;
  }
  try {
    const face::FaceAnalysis& a = *whole.face;
    const face::Point at = face::FacePastePoint(*a.main, *a.face, corrections);
    const face::FaceBundleRequest request{face_bundle, a.cache.other_root, a.cache.ab_basename,
                                          face::FaceNodeScale(*a.face)};
    bundle::KeptLog log;
    face::KeepFaces keep;
    if (!face::BuildFaces(reader, request, log, keep) || keep.faces().empty()) {
      problem = {Fault::kNoFaces, FileName(face_bundle) + ": " + log.Reason()};
      return std::nullopt;
    }
    std::vector<face::Composition> compositions = face::ComposeFaces(whole.canvas, keep.faces(), at);
    std::vector<SplicedFace> out;
    for (size_t i = 0; i < compositions.size() && i < keep.names().size(); ++i) {
      if (!keep.skipped()[i].empty()) {  // a face that cannot be decoded
        skipped.push_back(keep.names()[i] + ": " + keep.skipped()[i]);
        continue;
      }
      out.push_back({keep.names()[i], std::move(compositions[i])});
    }
    if (out.empty()) {
      problem = {Fault::kNoFaces, FileName(face_bundle) + ": no face can be decoded: face " +
                                      keep.names().front() + ": " + keep.skipped().front()};
      return std::nullopt;
    }
    return out;
  } catch (const base::DataError& e) {
    problem = {Fault::kNoFaces, FileName(face_bundle) + ": " + e.what()};
  } catch (const img::ImageError& e) {
    problem = {Fault::kNoFaces, FileName(face_bundle) + ": " + e.what()};
  } catch (const unity::FormatError& e) {
    problem = {Fault::kNoFaces, FileName(face_bundle) + ": " + e.what()};
  }
  return std::nullopt;
}

}  // namespace batch
