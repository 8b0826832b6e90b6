// The analysis of a painting bundle: its layers, their geometry and paste points,
// and the margins that the merged picture needs around the base layer.
//
// Thread safety: AnalysePainting may run on several threads at once, each call with
// its own cache_root, log and observer; the rest are values.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/failure.h"
#include "base/log_sink.h"
#include "bundle/reader.h"
#include "assets/painting_bundle.h"
#include "layout/rect_transform.h"
#include "painting/core/layer_image.h"

namespace painting {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Where a layer's picture lies: the texture bundle that holds its sprite.
struct LayerTexture {
  std::string bundle_name;  // its file name
  std::string dumps;        // its object dumps: <cache>/Dependencies/<bundle name>
  std::string resource;     // its resource file, copied beside the dumps; "" for none
  std::string sprite_id;    // the PathID of its sprite
};

// Everything a successful analysis leaves for loading and composing.
struct PaintingAnalysis {
  // The bundle's file name, <cache>/Main, <cache>/Dependencies, and the bundle's
  // object dumps in <cache>/Main/<file name>.
  assets::AnalysisCache cache;
  // Layer keys ("<node name>_<index>") in layer order, the base layer first, and the
  // name each layer is listed under, parallel to them.
  std::vector<std::string> rect_names;
  std::vector<std::string> display_names;
  std::map<std::string, layout::Vec> raw_sizes;      // sprite raw size per key
  std::map<std::string, layout::Vec> stretch_sizes;  // node size per key
  std::map<std::string, layout::Vec> scales;         // node scale; 1, 1, 1 for the base
  // Where each layer but the base goes: its bottom-left corner, in pixels from the
  // merged picture's bottom-left corner.
  std::map<std::string, Point> points;
  // The texture bundle of each layer whose sprite one holds, per key.
  std::map<std::string, LayerTexture> textures;
  Margins ex_pixels{};    // left, top, right, bottom
  std::string file_name;  // output path of the merged picture

  LayerGeometry Geometry(size_t layer) const;
};

// A texture bundle the painting depends on, and whether it was found: beside the
// bundle, or for a CAB name wherever assets::DependencyFolders looks.
struct Dependency {
  std::string name;  // its file name; for a CAB name that no file holds, the CAB name
  bool present = false;
  std::string cab;   // the CAB name the painting lists it by; "" when listed by name
  std::string path;  // the file found (UTF-8); "" when missing
  std::vector<std::string> searched;  // where a CAB name was looked for, in order
  // How a missing one is named to the user: assets::DescribeMissing.
  std::string Described() const;
  bool operator==(const Dependency&) const = default;
};

// Told about the analysis's progress where the tab shows it.
class AnalysisObserver {
 public:
  virtual ~AnalysisObserver() = default;
  // The texture bundles have been checked (the dependency list is filled now).
  virtual void DependenciesChecked(const std::vector<Dependency>& dependencies) = 0;
  // The bundle is unpacked into `bundle.cache.dumps` (told before the analysis can
  // give up), for a caller that reads more of it without unpacking it again.
  virtual void Unpacked(const assets::OpenedBundle& bundle) { static_cast<void>(bundle); }
};

// Keeps the texture bundles that are missing, named as the user is told them
// (Dependency::Described), joined by ", "; "" when none is.
class MissingDependencies final : public AnalysisObserver {
 public:
  void DependenciesChecked(const std::vector<Dependency>& dependencies) override;
  const std::string& missing() const { return missing_; }

 private:
  std::string missing_;
};

// Why the analysis gives up when the main node has no "layers" or "paint" node:
// nothing to merge (base::Code::kNothingToMerge).
inline constexpr const char* kNothingToMerge = "No needed or unable to analyze.";
// The line after it, the failure's detail: where such a painting's whole picture
// comes from.
inline constexpr const char* kNoLayersHint =
    "This painting has no layers to merge: its whole picture is its main node's sprite. "
    "The tab 差分接头 takes it with 一键导入主立绘 (and saves it alone with 文件 > 保存主立绘); "
    "批量导出 in the menu 文件, or vren-cli export, writes it for every painting at once.\n";

// Where the tab keeps its cache: the folders Main and Dependencies go below it.
inline constexpr const char* kPaintingCache = "./cache/painting";

// Analyses the painting bundle at bundle_path. Empties and refills the cache
// folders below cache_root, unpacks the bundle with `reader` and `log` as log sink
// and each texture bundle with `reader` silently, and writes its progress to `log`.
// painting_path is the folder the merged picture is saved in. Gives up, writing
// nothing of it to `log` (the caller reports it, base::ReportFailure), with:
//   the reader's failure (kNotABundle) when the bundle cannot be read;
//   kWrongBundle, kInvalidBundle and DescribeInvalidBundle's line as its detail,
//     when it names no main object or one that is no GameObject;
//   kNothingToMerge, with kNoLayersHint as its detail, without a "layers" or
//     "paint" node;
//   kMissingDependencies, the missing texture bundles named (Dependency::Described)
//     and joined by ", ", without "[", "]" and "'".
// Throws base::DataError (or a filesystem error) where the analysis cannot go on;
// what was already written to the log and told to the observer stays.
base::Result<PaintingAnalysis> AnalysePainting(const bundle::Reader& reader,
                                               const std::string& bundle_path,
                                               base::LogSink& log,
                                               const std::string& painting_path,
                                               AnalysisObserver& observer,
                                               const std::string& cache_root = kPaintingCache);

}  // namespace painting
