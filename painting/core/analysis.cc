#include "painting/core/analysis.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "bundle/dump.h"
#include "painting/core/naming.h"

namespace painting {

namespace fs = std::filesystem;
using base::Decimal;
using layout::Component;
using layout::RectTransform;

LayerGeometry PaintingAnalysis::Geometry(size_t layer) const {
  const std::string& key = rect_names.at(layer);
  const layout::Vec& raw = raw_sizes.at(key);
  const layout::Vec& stretch = stretch_sizes.at(key);
  const layout::Vec& scale = scales.at(key);
  return {Component(raw, 0, "RawSize"),      Component(raw, 1, "RawSize"),
          Component(stretch, 0, "Size"),     Component(stretch, 1, "Size"),
          Component(scale, 0, "LocalScale"), Component(scale, 1, "LocalScale")};
}

namespace {

constexpr const char* kInvalidBundle = "\nERROR: Invalid Unity web file.\n";

// Empties `folder` (every entry removed as a whole tree), or creates it.
void EmptyFolder(const fs::path& folder) {
  if (fs::exists(folder)) {
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
  } else {
    fs::create_directory(folder);
  }
}

// The PathID of the first object among the GameObject's component references whose
// class is RectTransform.
std::string FirstRectTransform(const std::string& folder, const bundle::Lines& gameObject) {
  for (const std::string& id : bundle::ComponentReferences(gameObject)) {
    if (bundle::IsClass(bundle::ReadObjectDump(folder, id), "RectTransform")) return id;
  }
  throw base::DataError("the main object has no RectTransform component");
}

// The PathID of the first Sprite among a bundle's preload elements, or nothing.
std::optional<std::string> FirstSprite(const std::string& folder) {
  const bundle::Lines info = bundle::ReadObjectDump(folder, "1");
  for (const std::string& id : bundle::PreloadElements(info)) {
    if (bundle::IsClass(bundle::ReadObjectDump(folder, id), "Sprite")) return id;
  }
  return std::nullopt;
}

// A pixel coordinate or margin; throws when it does not fit in an int.
int Pixels(int64_t v) {
  if (v < -(int64_t{1} << 30) || v > (int64_t{1} << 30)) {
    throw base::DataError("layout position out of range: " + std::to_string(v));
  }
  return static_cast<int>(v);
}

// A whole pixel from an exact position: rounded half to even, then 1 added.
Point PastePoint(const layout::Vec& corner) {
  return {Pixels(Component(corner, 0, "corner offset").RoundHalfEven() + 1),
          Pixels(Component(corner, 1, "corner offset").RoundHalfEven() + 1)};
}

struct Layer {
  std::string key;
  std::unique_ptr<RectTransform> node;
};

}  // namespace

AnalysisOutcome AnalysePainting(const std::string& bundle_path, bundle::LogSink& log,
                                const std::string& painting_path, AnalysisObserver& observer,
                                const std::string& cache_root) {
  PaintingAnalysis a;

  // Cache folders.
  a.ab_basename = fs::path(bundle_path).filename().string();
  fs::create_directories(cache_root);
  a.main_path = cache_root + "/Main";
  a.dependencies_path = cache_root + "/Dependencies";
  EmptyFolder(a.main_path);
  EmptyFolder(a.dependencies_path);
  a.cache_files_path = a.main_path + "/" + a.ab_basename;
  fs::create_directory(a.cache_files_path);
  const std::string& cache = a.cache_files_path;

  // Unpacking.
  if (bundle::ExtractAssetBundle(bundle_path, cache, log, bundle::kTextAsset).gave_up()) return {};

  // Bundle info: main object and texture bundles.
  const bundle::Lines info = bundle::ReadObjectDump(cache, "1");
  const std::string main_object = bundle::MainObject(info);
  std::vector<std::string> tex_names;  // dependency names holding "_tex"
  for (std::string& name : bundle::DependencyNames(info)) {
    if (name.find("_tex") != std::string::npos) tex_names.push_back(std::move(name));
  }

  // Main object and base node.
  if (main_object == "0") {
    log.AppendText(kInvalidBundle);
    return {};
  }
  const bundle::Lines main_dump = bundle::ReadObjectDump(cache, main_object);
  if (!bundle::IsClass(main_dump, "GameObject")) {
    log.AppendText(kInvalidBundle);
    return {};
  }
  const std::string base_id = FirstRectTransform(cache, main_dump);
  log.AppendText("Building RectTransform Object...\n");
  std::vector<Layer> nodes;  // base, layers node, its children: the build order
  nodes.push_back({"", std::make_unique<RectTransform>(cache, base_id)});
  RectTransform& base = *nodes[0].node;
  base.Continue();
  base.LocalScale = layout::Vec{1, 1, 1};
  nodes[0].key = base.name.get() + "_0";

  // Layers node: the first child named "layers", else the first named "paint".
  std::unique_ptr<RectTransform> layers_node, paint_node;
  for (const std::string& id : base.ChildrenPathID) {
    auto child = std::make_unique<RectTransform>(cache, id);
    const std::string& name = child->name.get();
    if (name == "layers") {
      layers_node = std::move(child);
      break;
    }
    if (name == "paint" && !paint_node) paint_node = std::move(child);
  }
  const bool layers_case = layers_node != nullptr;
  if (!layers_case) layers_node = std::move(paint_node);
  if (!layers_node) {
    log.AppendText("\nERROR: No needed or unable to analyze.");
    return {};
  }
  layers_node->Continue();

  // Dependency check: every texture bundle beside the painting bundle.
  const fs::path bundle_folder = fs::path(bundle_path).parent_path();
  std::vector<Dependency> dependencies;
  std::vector<std::pair<std::string, std::string>> tex_paths;  // name, path
  std::string lost;
  for (const std::string& name : tex_names) {
    const std::string path = bundle_folder.empty() ? name : bundle_folder.string() + "/" + name;
    std::error_code ec;
    const bool present = fs::exists(path, ec);
    dependencies.push_back({name, present});
    if (present) {
      tex_paths.emplace_back(name, path);
    } else {
      lost += (lost.empty() ? "" : ", ") + name;
    }
  }
  observer.DependenciesChecked(dependencies);
  if (!lost.empty()) {
    std::string line = "\nDependenciesNotFound: " + lost;
    std::erase_if(line, [](char c) { return c == '[' || c == ']' || c == '\''; });
    log.AppendText(line);
    return {.analysis = std::nullopt, .show_dependencies = true};
  }

  // Layer list. In the layers case the children of "layers" are the layers drawn
  // over the base; a "paint" node is itself the one such layer, and its own
  // children, if any, are not layers.
  nodes.push_back({layers_node->name.get() + "_1", std::move(layers_node)});
  RectTransform& layers = *nodes[1].node;
  std::vector<size_t> placed;  // indices into `nodes` of the layers with a paste point
  if (layers_case) {
    for (const std::string& id : layers.ChildrenPathID) {
      auto child = std::make_unique<RectTransform>(cache, id);
      child->Continue();
      const std::string key = child->name.get() + "_" + std::to_string(nodes.size());
      nodes.push_back({key, std::move(child)});
      placed.push_back(nodes.size() - 1);
    }
  } else {
    placed.push_back(1);
  }

  // Parents and sizes, parents first; then each layer's record.
  std::vector<size_t> layer_nodes;  // indices into `nodes`, in layer order
  for (size_t i = 0; i < nodes.size(); ++i) {
    RectTransform& n = *nodes[i].node;
    const RectTransform* father = nullptr;
    if (const std::optional<std::string>& id = n.FatherPathID.get()) {
      for (const Layer& other : nodes) {
        if (other.node->PathID == *id) {
          father = other.node.get();
          break;
        }
      }
    }
    n.SetFatherRectObject(father);
    n.CalculateRectSize();
    if (i > 0 && n.name.get() == "layers") continue;  // a container, never a layer
    a.rect_names.push_back(nodes[i].key);
    a.raw_sizes[nodes[i].key] = n.RawSize.get();
    a.stretch_sizes[nodes[i].key] = n.Size.get();
    a.scales[nodes[i].key] = n.LocalScale.get();
    n.SpriteKey.get();
    layer_nodes.push_back(i);
  }
  std::erase_if(placed, [&](size_t i) {
    return std::find(layer_nodes.begin(), layer_nodes.end(), i) == layer_nodes.end();
  });

  // Texture identification: which texture bundle holds which layer's sprite.
  log.AppendText("Identifying dependencies...\n");
  bundle::UselessReflector silent;
  std::map<std::string, std::string> sprite_names;  // sprite PathID -> display name
  for (const auto& [name, path] : tex_paths) {
    const std::string folder = a.dependencies_path + "/" + name;
    fs::create_directory(folder);
    bundle::ExtractAssetBundle(path, folder, silent, bundle::kTextAsset);
    if (std::optional<std::string> sprite = FirstSprite(folder)) {
      sprite_names[*sprite] = TextureDisplayName(name);
    }
  }
  for (size_t i : layer_nodes) {
    auto it = sprite_names.find(nodes[i].node->SpriteKey.get());
    a.display_names.push_back(it != sprite_names.end() ? it->second : nodes[i].key);
  }

  // Paste points, from the base node's bottom-left corner.
  const layout::Vec& base_size = base.Size.get();
  std::vector<Point> points;
  if (layers_case) {
    const layout::Vec origin = layout::CornerOffset(layers, base_size);
    for (size_t i : placed) {
      points.push_back(PastePoint(layout::CornerOffset(*nodes[i].node, layers.Size.get(), origin)));
    }
  } else {
    points.push_back(PastePoint(layout::CornerOffset(layers, base_size)));
  }
  if (points.empty()) throw base::DataError("the layers node has no layers to place");

  // Margins around the base layer, from the unshifted points.
  int min_x = points[0].x, min_y = points[0].y;
  int64_t top = 0, right = 0;
  for (size_t k = 0; k < placed.size(); ++k) {
    const RectTransform& c = *nodes[placed[k]].node;
    const layout::Vec& size = c.Size.get();
    const layout::Vec& scale = c.LocalScale.get();
    min_x = std::min(min_x, points[k].x);
    min_y = std::min(min_y, points[k].y);
    const base::Decimal reach_y = Component(size, 1, "Size") * Component(scale, 1, "LocalScale") +
                                  base::Decimal(points[k].y) - Component(base_size, 1, "Size");
    const base::Decimal reach_x = Component(size, 0, "Size") * Component(scale, 0, "LocalScale") +
                                  base::Decimal(points[k].x) - Component(base_size, 0, "Size");
    top = std::max<int64_t>(top, Pixels(reach_y.RoundHalfEven()));
    right = std::max<int64_t>(right, Pixels(reach_x.RoundHalfEven()));
  }
  a.ex_pixels = {min_x < 0 ? -min_x : 0, static_cast<int>(top), static_cast<int>(right),
                 min_y < 0 ? -min_y : 0};

  // Shift: points from the merged picture's bottom-left corner.
  for (size_t k = 0; k < placed.size(); ++k) {
    a.points[nodes[placed[k]].key] = {points[k].x + a.ex_pixels[0], points[k].y + a.ex_pixels[3]};
  }

  a.file_name = GroupFileName(painting_path, a.ab_basename);
  log.AppendText("\nDone! Please load painting.");
  return {.analysis = std::move(a), .show_dependencies = false};
}

}  // namespace painting
