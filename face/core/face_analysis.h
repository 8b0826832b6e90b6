// The analysis of a painting bundle for its face node, the face paste point with
// its corrections, and the filters of the tab's load dialogs. No toolkit code.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_sink.h"
#include "bundle/reader.h"
#include "face/core/face_compose.h"
#include "assets/painting_bundle.h"
#include "layout/rect_transform.h"

namespace face {

// Where the tab keeps its cache: the folders TextAsset and Texture2D go below it.
inline constexpr const char* kFaceCache = "./cache/paintigface";

// What a successful analysis leaves for loading and composing.
struct FaceAnalysis {
  // The bundle's file name, <cache>/TextAsset, <cache>/Texture2D, and the bundle's
  // object dumps in <cache>/TextAsset/<file name>.
  assets::AnalysisCache cache;
  // The main node (no parent, Size = SizeDelta, LocalScale forced to 1, 1, 1) and
  // its child "face" (sized inside the main node, its own LocalScale). The face
  // node's parent link points at *main, so the two stay together.
  std::unique_ptr<layout::RectTransform> main;
  std::unique_ptr<layout::RectTransform> face;
  // A child named "layers" or "paint": the painting must be merged first.
  bool grouped = false;
  // The names of the main node's children, in their order.
  std::vector<std::string> child_names;
};

// Told about the analysis's progress where the tab shows it.
class FaceAnalysisObserver {
 public:
  virtual ~FaceAnalysisObserver() = default;
  // The analysis starts building nodes: the tab's earlier nodes and faces are dropped.
  virtual void BuildingNodes() = 0;
};

// The first half of AnalyseFace: the main node and, when it has one, its child
// "face" (else `face` stays empty), with the same cache, log lines and errors,
// except that a painting without a "face" node is no failure.
std::optional<FaceAnalysis> AnalyseMainNode(const bundle::Reader& reader,
                                            const std::string& bundle_path, base::LogSink& log,
                                            FaceAnalysisObserver& observer,
                                            const std::string& cache_root = kFaceCache);

// The second half of AnalyseMainNode, on a bundle that is already unpacked (its
// object dumps in bundle.cache.dumps): the same log lines, results and errors.
std::optional<FaceAnalysis> MainNodeOf(assets::OpenedBundle bundle, base::LogSink& log,
                                       FaceAnalysisObserver& observer);

// Analyses the painting bundle at bundle_path (UTF-8). Empties TextAsset and
// Texture2D below cache_root (creating what is missing), unpacks the bundle with
// `reader` into TextAsset/<file name> with `log` as log sink, and finds the main
// node and its last child named exactly "face". Nothing when it gave up, after writing why to
// `log`: the unpacker's own message; "\nERROR: Invalid Unity web file.\n" (no main
// object); "\nERROR: Useless Unity web file.\n" (no child named "face").
// Throws base::DataError (or a filesystem error) where the analysis cannot go
// on: no RectTransform among the main object's components, a missing dump, a node
// without a field that it needs.
std::optional<FaceAnalysis> AnalyseFace(const bundle::Reader& reader,
                                        const std::string& bundle_path, base::LogSink& log,
                                        FaceAnalysisObserver& observer,
                                        const std::string& cache_root = kFaceCache);

// The correction controls as they stand.
struct Corrections {
  bool general = false;  // "一般补正": 1 on both axes
  bool group = false;    // "合并补正": 1 on both axes
  bool extra = false;    // "额外补正:": (extra_x, extra_y)
  int extra_x = 0;
  int extra_y = 0;
};

// Where every face's bottom-left corner goes on the main painting's canvas (bottom-up
// raster): the face node's corner offset inside the main node's size, rounded half
// to even once, plus one per ticked correction box and the extra correction while it
// is ticked. Throws base::DataError when a member is absent or the point leaves
// the int range.
Point FacePastePoint(const layout::RectTransform& main, const layout::RectTransform& face,
                     const Corrections& corrections);

// The main painting on its canvas (see MainPaintingCanvas) for the analysed main
// node: the node's size in whole pixels, each fraction dropped toward zero (a size
// beyond the int range is taken as the nearest int, which no canvas can have).
img::Image MainPaintingCanvas(const img::Picture& picture, const layout::RectTransform& main);

// Where the main painting alone is saved: the painting folder and the bundle's file
// name followed by ".png", joined by base::JoinPath.
std::string MainPaintingFileName(std::string_view painting_path, std::string_view ab_basename);

// Where the spliced picture is saved: the painting folder and the bundle's file name
// followed by "_exp.png", joined by base::JoinPath.
std::string ExpFileName(std::string_view painting_path, std::string_view ab_basename);
// Where the picture with one face among several is saved: the bundle's file name,
// "_exp_", the face's name and ".png".
std::string ExpFileName(std::string_view painting_path, std::string_view ab_basename,
                        std::string_view face_name);

// The file name of one face's composition when every face is saved:
// "<bundle>_exp_<face>.png", the face's name without an image ending (".png",
// ".jpg", ...), and with "/" and "\\" in it turned into "_".
std::string FaceFileName(std::string_view ab_basename, std::string_view face_name);

// The part of a bundle file name before its second "_" ("a_b_c_d" -> "a_b"); a name
// with fewer than two "_" whole.
std::string ShortBundleName(std::string_view ab_basename);

// `text` with every "{name}" replaced by `name` (replaced text is not searched again).
std::string ReplaceName(std::string_view text, std::string_view name);

// The filters of the three load dialogs (wxWidgets filter strings: description and
// pattern pairs joined by "|"), from the patterns of the settings.
struct DialogFilters {
  std::string painting;   // main painting: required files, then all PNG files
  std::string face_2d;    // face image: required files, then all PNG files
  std::string face_file;  // face bundle: required files for the short name, for the
                          // whole name, then all files
};
DialogFilters MakeDialogFilters(const std::string& ab_basename,
                                const std::string& painting_wildcard,
                                const std::string& face_2d_wildcard,
                                const std::string& face_file_wildcard);

}  // namespace face
