// The analysis of a painting bundle for its face node, the face paste point with
// its corrections, and the filters of the tab's load dialogs. No toolkit code.
//
// Thread safety: the analyses may run on several threads at once, each call with its
// own cache_root and log; the rest are values.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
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

// Why the face analysis gives up on a painting whose main node has no child named
// "face" (base::Code::kNoFaceNode).
inline constexpr const char* kNoFaceNode = "Useless Unity web file.";

// The first half of AnalyseFace: the main node and, when it has one, its child
// "face" (else `face` stays empty), with the same cache, log lines, failures and
// errors, except that a painting without a "face" node is no failure.
base::Result<FaceAnalysis> AnalyseMainNode(const bundle::Reader& reader,
                                           const std::string& bundle_path, base::LogSink& log,
                                           const std::string& cache_root = kFaceCache);

// The second half of AnalyseMainNode, on a bundle that is already unpacked (its
// object dumps in bundle.cache.dumps): the same log lines, results and errors.
base::Result<FaceAnalysis> MainNodeOf(assets::OpenedBundle bundle, base::LogSink& log);

// Analyses the painting bundle at bundle_path (UTF-8). Empties TextAsset and
// Texture2D below cache_root (creating what is missing), unpacks the bundle with
// `reader` into TextAsset/<file name> with `log` as log sink, and finds the main
// node and its last child named exactly "face". Gives up, writing nothing of it to
// `log` (the caller reports it, base::ReportFailure), with: the reader's failure
// (kNotABundle); kWrongBundle and assets::kInvalidBundle, with what the bundle holds
// as its detail (no main object); kNoFaceNode and kNoFaceNode's text, with the main
// node's children as its detail (no child named "face").
// Throws base::DataError (or a filesystem error) where the analysis cannot go
// on: no RectTransform among the main object's components, a missing dump, a node
// without a field that it needs.
base::Result<FaceAnalysis> AnalyseFace(const bundle::Reader& reader,
                                       const std::string& bundle_path, base::LogSink& log,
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
// followed by "_exp.png", joined by base::JoinPath. This is the name of "保存" and of
// vren-cli when one face is chosen.
std::string ExpFileName(std::string_view painting_path, std::string_view ab_basename);

// The file name of one face's composition when several faces are saved at once (the
// window's "全部保存", vren-cli with more than one face, the batch export), one rule
// for all of them: "<bundle>_exp_<face>.png", the face's name without an image
// ending (".png", ".jpg", ...), and with "/" and "\\" in it turned into "_"; so a
// face picture "smile.png" of the bundle "hero" is saved as "hero_exp_smile.png",
// and the face 3 of a face bundle as "hero_exp_3.png".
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
