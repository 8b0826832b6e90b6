/*
 * Lays out a painting bundle's main node and its "face" child, then derives from them the point
 * where faces are pasted and the size of the canvas. AnalyseFace calls AnalyseMainNode, which
 * opens the bundle and hands it to MainNodeOf; a missing face node becomes a failure only in
 * AnalyseFace. FacePastePoint and MainPaintingCanvas read sizes that MainNodeOf has calculated, so
 * they come after it. The remaining functions work on strings alone: file names for saving and
 * dialog filters.
 */
#include "face/core/face_analysis.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "base/join_path.h"
#include "bundle/dump.h"
#include "assets/painting_bundle.h"

namespace face {

using layout::Component;
using layout::RectTransform;
using layout::WholePixels;

namespace {

// The range is tested on the 64-bit value, before the cast: 2147483648 throws instead of turning
// into a negative pixel position.
int Pixels(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) {
    throw base::DataError("face paste point out of range: " + std::to_string(v));
  }
  return static_cast<int>(v);
}

}  // namespace

base::Result<FaceAnalysis> AnalyseMainNode(const bundle::Reader& reader,
                                           const std::string& bundle_path, base::LogSink& log,
                                           const std::string& cache_root) {
  base::Result<assets::OpenedBundle> bundle =
      assets::OpenBundle(reader, bundle_path, cache_root, "TextAsset", "Texture2D", log);
  if (!bundle) return tl::unexpected(std::move(bundle.error()));
  return MainNodeOf(std::move(*bundle), log);
}

base::Result<FaceAnalysis> MainNodeOf(assets::OpenedBundle bundle, base::LogSink& log) {
  FaceAnalysis a;
  // Only the cache is moved out, so bundle.main_object can still be read below.
  a.cache = std::move(bundle.cache);
  const std::string& dumps = a.cache.dumps;
  // An id of "0" means there is no main object, so this has to be settled before its dump is read.
  if (bundle.main_object == "0") {
    return base::Fail(base::Code::kWrongBundle, assets::kInvalidBundle,
                      assets::DescribeInvalidBundle(dumps, bundle.main_object));
  }
  log.AppendText("Building RectTransform Object...\n");

  const std::string main_id =
      assets::FirstRectTransform(dumps, bundle::ReadObjectDump(dumps, bundle.main_object));
  a.main = std::make_unique<RectTransform>(dumps, main_id);
  a.main->Continue();
  // Without a parent the node's size is its own SizeDelta, so the link is cleared before the size
  // is calculated.
  a.main->SetFatherRectObject(nullptr);
  a.main->CalculateRectSize();
  a.main->LocalScale = layout::Vec{1, 1, 1};

  // Every child is opened for its name, but only "face" is read further. A second "face" replaces
  // the first.
  for (const std::string& child : a.main->ChildrenPathID) {
    auto node = std::make_unique<RectTransform>(dumps, child);
    const std::string& name = node->name.get();
    a.child_names.push_back(name);
    if (name == "face") {
      node->Continue();
      a.face = std::move(node);
    } else if (name == "layers" || name == "paint") {
      a.grouped = true;
    }
  }
  // The face is sized inside its parent, so this waits until the main node has its size. The link
  // points at the heap object, not at the unique_ptr, and stays valid when `a` is moved to the
  // caller.
  if (a.face) {
    a.face->SetFatherRectObject(a.main.get());
    a.face->CalculateRectSize();
  }
  return a;
}

base::Result<FaceAnalysis> AnalyseFace(const bundle::Reader& reader,
                                       const std::string& bundle_path, base::LogSink& log,
                                       const std::string& cache_root) {
  base::Result<FaceAnalysis> a = AnalyseMainNode(reader, bundle_path, log, cache_root);
  // An earlier failure is passed on as it is, and so is an analysis that found a face.
  if (!a || a->face) return a;
  std::string children;
  for (const std::string& name : a->child_names) {
    children += (children.empty() ? "\"" : ", \"") + name + "\"";
  }
  return base::Fail(
      base::Code::kNoFaceNode, kNoFaceNode,
      "Its main node \"" + a->main->name.get() + "\" has " +
          (children.empty() ? std::string("no child nodes") : "the child nodes " + children) +
          " but none named \"face\": this tab needs a painting with a \"face\" node" +
          (a->grouped ? " (paintings of layers are merged in the tab 立绘合并).\n" : ".\n"));
}

// For example, a corner offset of 10.5 rounds to 10; with both boxes ticked and an extra of -3 the
// result is 10 + 2 - 3 = 9.
Point FacePastePoint(const RectTransform& main, const RectTransform& face,
                     const Corrections& corrections) {
  const layout::Vec corner = layout::CornerOffset(face, main.Size.get());
  const int boxes = (corrections.general ? 1 : 0) + (corrections.group ? 1 : 0);
  // Held in 64 bits so that a large extra reaches the range check in Pixels without overflowing
  // int.
  const int64_t ex = corrections.extra ? corrections.extra_x : 0;
  const int64_t ey = corrections.extra ? corrections.extra_y : 0;
  return {Pixels(Component(corner, 0, "corner offset").RoundHalfEven() + boxes + ex),
          Pixels(Component(corner, 1, "corner offset").RoundHalfEven() + boxes + ey)};
}

std::string MainPaintingFileName(std::string_view painting_path, std::string_view ab_basename) {
  return base::JoinPath(painting_path, std::string(ab_basename) + ".png");
}

std::string ExpFileName(std::string_view painting_path, std::string_view ab_basename) {
  return base::JoinPath(painting_path, std::string(ab_basename) + "_exp.png");
}

img::Image MainPaintingCanvas(const img::Picture& picture, const RectTransform& main) {
  const layout::Vec& size = main.Size.get();
  return MainPaintingCanvas(picture, WholePixels(Component(size, 0, "Size")),
                            WholePixels(Component(size, 1, "Size")));
}

std::string FaceFileName(std::string_view ab_basename, std::string_view face_name) {
  std::string face(face_name);
  const size_t dot = face.rfind('.');
  // A dot in first place does not start an ending, so ".png" is kept whole rather than leaving an
  // empty face name.
  if (dot != std::string::npos && dot > 0) {
    std::string ending = face.substr(dot);
    // Only the copy is lowered, so "Smile.PNG" loses its ending but keeps its capital. The
    // unsigned char parameter matters because std::tolower is undefined for negative values, which
    // UTF-8 bytes can be.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* image : {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tga", ".webp"}) {
      if (ending == image) {
        face.resize(dot);
        break;
      }
    }
  }
  // A separator left in the name would point the saved file into another folder.
  std::replace(face.begin(), face.end(), '/', '_');
  std::replace(face.begin(), face.end(), '\\', '_');
  return std::string(ab_basename) + "_exp_" + face + ".png";
}

std::string ShortBundleName(std::string_view ab_basename) {
  const size_t first = ab_basename.find('_');
  if (first == std::string_view::npos) return std::string(ab_basename);
  // Empty parts count too: "a__b" gives "a_".
  const size_t second = ab_basename.find('_', first + 1);
  if (second == std::string_view::npos) return std::string(ab_basename);
  return std::string(ab_basename.substr(0, second));
}

std::string ReplaceName(std::string_view text, std::string_view name) {
  static constexpr std::string_view kPlaceholder = "{name}";
  std::string out;
  size_t pos = 0;
  for (;;) {
    const size_t hit = text.find(kPlaceholder, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(name);
    // Continues behind the placeholder in the source text, so a name that itself contains "{name}"
    // cannot cause an endless loop.
    pos = hit + kPlaceholder.size();
  }
  out.append(text.substr(pos));
  return out;
}

DialogFilters MakeDialogFilters(const std::string& ab_basename,
                                const std::string& painting_wildcard,
                                const std::string& face_2d_wildcard,
                                const std::string& face_file_wildcard) {
  // The pattern appears twice, once in the visible description and once as the filter:
  // "{name}*.png" for "hero" becomes "Required Files (hero*.png)|hero*.png".
  auto required = [](const std::string& pattern) {
    return "Required Files (" + pattern + ")|" + pattern;
  };
  DialogFilters f;
  f.painting =
      ReplaceName(required(painting_wildcard) + "|All Paintings (*.png)|*.png", ab_basename);
  f.face_2d =
      ReplaceName(required(face_2d_wildcard) + "|All Paintingface (*.png)|*.png", ab_basename);
  // The two halves are filled in separately because the same pattern takes a different name in
  // each: for "a_b_c", first "a_b", then "a_b_c".
  f.face_file = ReplaceName(required(face_file_wildcard), ShortBundleName(ab_basename)) + "|" +
                ReplaceName(required(face_file_wildcard) + "|All Files (*.*)|*.*", ab_basename);
  return f;
}

}  // namespace face
