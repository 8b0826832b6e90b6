#include "face/core/face_analysis.h"

#include <cstdint>
#include <filesystem>
#include <utility>

#include "bundle/dump.h"

namespace face {

namespace fs = std::filesystem;
using layout::Component;
using layout::RectTransform;

namespace {

fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string FileNameOf(const std::string& utf8_path) {
  const std::u8string name = PathOf(utf8_path).filename().u8string();
  return std::string(name.begin(), name.end());
}

// Empties `folder` (every entry removed as a whole tree), or creates it.
void EmptyFolder(const fs::path& folder) {
  if (fs::exists(folder)) {
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
  } else {
    fs::create_directory(folder);
  }
}

// The PathID of the first object among the main object's component references whose
// class line names RectTransform.
std::string FirstRectTransform(const std::string& folder, const bundle::Lines& mainObject) {
  for (const std::string& id : bundle::ComponentReferences(mainObject)) {
    if (bundle::IsClass(bundle::ReadObjectDump(folder, id), "RectTransform")) return id;
  }
  throw base::DataError("the main object has no RectTransform component");
}

int Pixels(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) {
    throw base::DataError("face paste point out of range: " + std::to_string(v));
  }
  return static_cast<int>(v);
}

}  // namespace

FaceAnalysisOutcome AnalyseFace(const std::string& bundle_path, bundle::LogSink& log,
                                const std::string& cache_root) {
  FaceAnalysisOutcome out;
  FaceAnalysis a;
  a.ab_basename = FileNameOf(bundle_path);
  a.text_asset_path = cache_root + "/TextAsset";
  a.texture2d_path = cache_root + "/Texture2D";
  a.cache_text_asset_path = a.text_asset_path + "/" + a.ab_basename;
  fs::create_directories(PathOf(cache_root));
  EmptyFolder(PathOf(a.text_asset_path));
  EmptyFolder(PathOf(a.texture2d_path));
  fs::create_directory(PathOf(a.cache_text_asset_path));

  const std::string& cache = a.cache_text_asset_path;
  if (bundle::ExtractAssetBundle(bundle_path, cache, log, bundle::kTextAsset).gave_up()) {
    return out;
  }
  const std::string main_id = bundle::MainObject(bundle::ReadObjectDump(cache, "1"));
  if (main_id == "0") {
    log.AppendText("\nERROR: Invalid Unity web file.\n");
    return out;
  }
  log.AppendText("Building RectTransform Object...\n");
  out.building_nodes = true;

  const std::string main_rt = FirstRectTransform(cache, bundle::ReadObjectDump(cache, main_id));
  a.main = std::make_unique<RectTransform>(cache, main_rt);
  a.main->Continue();
  a.main->SetFatherRectObject(nullptr);
  a.main->CalculateRectSize();
  a.main->LocalScale = layout::Vec{1, 1, 1};

  for (const std::string& child : a.main->ChildrenPathID) {
    auto node = std::make_unique<RectTransform>(cache, child);
    const std::string& name = node->name.get();
    if (name == "face") {
      node->Continue();
      a.face = std::move(node);
    } else if (name == "layers" || name == "paint") {
      a.grouped = true;
    }
  }
  if (!a.face) {
    log.AppendText("\nERROR: Useless Unity web file.\n");
    return out;
  }
  a.face->SetFatherRectObject(a.main.get());
  a.face->CalculateRectSize();
  out.analysis = std::move(a);
  return out;
}

Point FacePastePoint(const RectTransform& main, const RectTransform& face,
                     const Corrections& corrections) {
  const layout::Vec corner = layout::CornerOffset(face, main.Size.get());
  const int boxes = (corrections.general ? 1 : 0) + (corrections.group ? 1 : 0);
  const int64_t ex = corrections.extra ? corrections.extra_x : 0;
  const int64_t ey = corrections.extra ? corrections.extra_y : 0;
  return {Pixels(Component(corner, 0, "corner offset").RoundHalfEven() + boxes + ex),
          Pixels(Component(corner, 1, "corner offset").RoundHalfEven() + boxes + ey)};
}

std::string ShortBundleName(std::string_view ab_basename) {
  const size_t first = ab_basename.find('_');
  if (first == std::string_view::npos) return std::string(ab_basename);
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
    pos = hit + kPlaceholder.size();
  }
  out.append(text.substr(pos));
  return out;
}

DialogFilters MakeDialogFilters(const std::string& ab_basename,
                                const std::string& painting_wildcard,
                                const std::string& face_2d_wildcard,
                                const std::string& face_file_wildcard) {
  auto required = [](const std::string& pattern) {
    return "Required Files (" + pattern + ")|" + pattern;
  };
  DialogFilters f;
  f.painting =
      ReplaceName(required(painting_wildcard) + "|All Paintings (*.png)|*.png", ab_basename);
  f.face_2d =
      ReplaceName(required(face_2d_wildcard) + "|All Paintingface (*.png)|*.png", ab_basename);
  f.face_file = ReplaceName(required(face_file_wildcard), ShortBundleName(ab_basename)) + "|" +
                ReplaceName(required(face_file_wildcard) + "|All Files (*.*)|*.*", ab_basename);
  return f;
}

}  // namespace face
