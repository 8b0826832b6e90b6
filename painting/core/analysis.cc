#include "painting/core/analysis.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "base/join_path.h"
#include "base/path_text.h"
#include "bundle/dump.h"
#include "assets/dependencies.h"
#include "assets/painting_bundle.h"
#include "assets/texture_picture.h"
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

std::string Dependency::Described() const {
  return assets::DescribeMissing({cab.empty() ? name : cab, cab, name, path, searched});
}

void MissingDependencies::DependenciesChecked(const std::vector<Dependency>& dependencies) {
  for (const Dependency& d : dependencies) {
    if (!d.present) missing_ += (missing_.empty() ? "" : ", ") + d.Described();
  }
}

namespace {

// A node of the layout as the analysis builds it, with the key it is listed under.
struct Node {
  std::string key;
  std::unique_ptr<RectTransform> node;
};

// The layout as far as it is read: the base node first, then the layers node, then
// the children of "layers" (the build order). `placed` indexes the nodes that get a
// paste point, `layers` the nodes that are layers, both in layer order.
struct Layout {
  std::vector<Node> nodes;
  bool layers_case = false;  // a "layers" node, not a "paint" node
  std::vector<size_t> placed;
  std::vector<size_t> layers;
};

// A texture bundle found beside the painting bundle.
struct TextureBundle {
  std::string name;
  std::string path;
};

// The PathID of the base node: the main object must be a GameObject. Gives up when
// the bundle names no main object or one of another class.
base::Result<std::string> BaseNodeId(const std::string& dumps, const std::string& main_object) {
  const bundle::Lines main_dump =
      main_object == "0" ? bundle::Lines{} : bundle::ReadObjectDump(dumps, main_object);
  if (!bundle::IsClass(main_dump, "GameObject")) {
    return base::Fail(base::Code::kWrongBundle, assets::kInvalidBundle,
                      assets::DescribeInvalidBundle(dumps, main_object));
  }
  return assets::FirstRectTransform(dumps, main_dump);
}

// The base node, keyed "<name>_0", with its LocalScale forced to 1, 1, 1.
Node BuildBaseNode(const std::string& dumps, const std::string& id, base::LogSink& log) {
  log.AppendText("Building RectTransform Object...\n");
  Node base{"", std::make_unique<RectTransform>(dumps, id)};
  base.node->Continue();
  base.node->LocalScale = layout::Vec{1, 1, 1};
  base.key = base.node->name.get() + "_0";
  return base;
}

// The layers node: the first child of the base node named "layers", else the first
// named "paint" (then its one layer is the node itself). Gives up when there is
// neither.
base::Result<Layout> FindLayersNode(const std::string& dumps, Node base) {
  std::unique_ptr<RectTransform> layers_node, paint_node;
  for (const std::string& id : base.node->ChildrenPathID) {
    auto child = std::make_unique<RectTransform>(dumps, id);
    const std::string& name = child->name.get();
    if (name == "layers") {
      layers_node = std::move(child);
      break;
    }
    if (name == "paint" && !paint_node) paint_node = std::move(child);
  }
  Layout l;
  l.layers_case = layers_node != nullptr;
  if (!l.layers_case) layers_node = std::move(paint_node);
  if (!layers_node) return base::Fail(base::Code::kNothingToMerge, kNothingToMerge, kNoLayersHint);
  layers_node->Continue();
  l.nodes.push_back(std::move(base));
  l.nodes.push_back({layers_node->name.get() + "_1", std::move(layers_node)});
  return l;
}

// Every texture bundle must be found (beside the painting bundle, or for a CAB name
// where assets::DependencyFolders says): the observer sees which are. Gives up,
// naming the missing ones, when one is missing.
base::Result<std::vector<TextureBundle>> CheckDependencies(
    const std::vector<assets::Dependency>& textures, AnalysisObserver& observer) {
  std::vector<Dependency> dependencies;
  std::vector<TextureBundle> found;
  std::string lost;
  for (const assets::Dependency& d : textures) {
    dependencies.push_back({d.name, d.present(), d.cab, d.path, d.searched});
    if (d.present()) {
      found.push_back({d.name, d.path});
    } else {
      lost += (lost.empty() ? "" : ", ") + assets::DescribeMissing(d);
    }
  }
  observer.DependenciesChecked(dependencies);
  if (!lost.empty()) {
    std::erase_if(lost, [](char c) { return c == '[' || c == ']' || c == '\''; });
    return base::Fail(base::Code::kMissingDependencies, std::move(lost));
  }
  return found;
}

// The layer list. In the layers case the children of "layers" are the layers drawn
// over the base; a "paint" node is itself the one such layer, and its own children,
// if any, are not layers.
void ListLayers(const std::string& dumps, Layout& l) {
  if (!l.layers_case) {
    l.placed.push_back(1);
    return;
  }
  for (const std::string& id : l.nodes[1].node->ChildrenPathID) {
    auto child = std::make_unique<RectTransform>(dumps, id);
    child->Continue();
    const std::string key = child->name.get() + "_" + std::to_string(l.nodes.size());
    l.nodes.push_back({key, std::move(child)});
    l.placed.push_back(l.nodes.size() - 1);
  }
}

// Parents and sizes, parents first; then each layer's record. A node named "layers"
// below the base is a container, never a layer.
void SizeLayers(Layout& l, PaintingAnalysis& a) {
  for (size_t i = 0; i < l.nodes.size(); ++i) {
    RectTransform& n = *l.nodes[i].node;
    const RectTransform* father = nullptr;
    if (const std::optional<std::string>& id = n.FatherPathID.get()) {
      for (const Node& other : l.nodes) {
        if (other.node->PathID == *id) {
          father = other.node.get();
          break;
        }
      }
    }
    n.SetFatherRectObject(father);
    n.CalculateRectSize();
    if (i > 0 && n.name.get() == "layers") continue;
    const std::string& key = l.nodes[i].key;
    a.rect_names.push_back(key);
    a.raw_sizes[key] = n.RawSize.get();
    a.stretch_sizes[key] = n.Size.get();
    a.scales[key] = n.LocalScale.get();
    n.SpriteKey.get();
    l.layers.push_back(i);
  }
  std::erase_if(l.placed, [&](size_t i) {
    return std::find(l.layers.begin(), l.layers.end(), i) == l.layers.end();
  });
}

// Which texture bundle holds which layer's sprite: each layer is listed under its
// texture bundle's display name, or under its key when no texture bundle holds it.
void IdentifyTextures(const bundle::Reader& reader, const std::vector<TextureBundle>& textures,
                      const Layout& l, PaintingAnalysis& a, base::LogSink& log) {
  log.AppendText("Identifying dependencies...\n");
  std::map<std::string, LayerTexture> sprites;  // by sprite PathID
  for (const TextureBundle& t : textures) {
    const std::string folder = a.cache.other_root + "/" + t.name;
    fs::create_directory(base::PathFromUtf8(folder));
    const base::Result<bundle::Unpacked> unpacked =
        assets::UnpackTextureBundle(reader, t.path, folder);
    if (std::optional<std::string> sprite = assets::FirstSprite(folder)) {
      sprites[*sprite] = {t.name, folder,
                          unpacked ? unpacked->resource.value_or("") : std::string(), *sprite};
    }
  }
  for (size_t i : l.layers) {
    const std::string& key = l.nodes[i].key;
    auto it = sprites.find(l.nodes[i].node->SpriteKey.get());
    if (it == sprites.end()) {
      a.display_names.push_back(key);
      continue;
    }
    a.display_names.push_back(TextureDisplayName(it->second.bundle_name));
    a.textures[key] = it->second;
  }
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

// Paste points from the base node's bottom-left corner, one per placed layer.
std::vector<Point> PastePoints(const Layout& l) {
  const layout::Vec& base_size = l.nodes[0].node->Size.get();
  const RectTransform& layers = *l.nodes[1].node;
  std::vector<Point> points;
  if (l.layers_case) {
    const layout::Vec origin = layout::CornerOffset(layers, base_size);
    for (size_t i : l.placed) {
      points.push_back(
          PastePoint(layout::CornerOffset(*l.nodes[i].node, layers.Size.get(), origin)));
    }
  } else {
    points.push_back(PastePoint(layout::CornerOffset(layers, base_size)));
  }
  if (points.empty()) throw base::DataError("the layers node has no layers to place");
  return points;
}

// The margins around the base layer that the placed layers need (from the unshifted
// points), then the points shifted to count from the merged picture's bottom-left
// corner.
void PlaceLayers(const Layout& l, const std::vector<Point>& points, PaintingAnalysis& a) {
  const layout::Vec& base_size = l.nodes[0].node->Size.get();
  int min_x = points[0].x, min_y = points[0].y;
  int64_t top = 0, right = 0;
  for (size_t k = 0; k < l.placed.size(); ++k) {
    const RectTransform& c = *l.nodes[l.placed[k]].node;
    const layout::Vec& size = c.Size.get();
    const layout::Vec& scale = c.LocalScale.get();
    min_x = std::min(min_x, points[k].x);
    min_y = std::min(min_y, points[k].y);
    const Decimal reach_y = Component(size, 1, "Size") * Component(scale, 1, "LocalScale") +
                            Decimal(points[k].y) - Component(base_size, 1, "Size");
    const Decimal reach_x = Component(size, 0, "Size") * Component(scale, 0, "LocalScale") +
                            Decimal(points[k].x) - Component(base_size, 0, "Size");
    top = std::max<int64_t>(top, Pixels(reach_y.RoundHalfEven()));
    right = std::max<int64_t>(right, Pixels(reach_x.RoundHalfEven()));
  }
  a.ex_pixels = {min_x < 0 ? -min_x : 0, static_cast<int>(top), static_cast<int>(right),
                 min_y < 0 ? -min_y : 0};
  for (size_t k = 0; k < l.placed.size(); ++k) {
    a.points[l.nodes[l.placed[k]].key] = {points[k].x + a.ex_pixels[0],
                                          points[k].y + a.ex_pixels[3]};
  }
}

}  // namespace

base::Result<PaintingAnalysis> AnalysePainting(const bundle::Reader& reader,
                                               const std::string& bundle_path,
                                               base::LogSink& log,
                                               const std::string& painting_path,
                                               AnalysisObserver& observer,
                                               const std::string& cache_root) {
  base::Result<assets::OpenedBundle> bundle =
      assets::OpenBundle(reader, bundle_path, cache_root, "Main", "Dependencies", log);
  if (!bundle) return tl::unexpected(std::move(bundle.error()));
  observer.Unpacked(*bundle);
  PaintingAnalysis a;
  a.cache = std::move(bundle->cache);
  const std::string& dumps = a.cache.dumps;
  const std::vector<assets::Dependency> texture_names =
      assets::TextureDependencies(bundle_path, bundle->info, log);
  const base::Result<std::string> base_id = BaseNodeId(dumps, bundle->main_object);
  if (!base_id) return tl::unexpected(base_id.error());
  base::Result<Layout> layout = FindLayersNode(dumps, BuildBaseNode(dumps, *base_id, log));
  if (!layout) return tl::unexpected(std::move(layout.error()));
  const base::Result<std::vector<TextureBundle>> textures =
      CheckDependencies(texture_names, observer);
  if (!textures) return tl::unexpected(textures.error());
  ListLayers(dumps, *layout);
  SizeLayers(*layout, a);
  IdentifyTextures(reader, *textures, *layout, a, log);
  PlaceLayers(*layout, PastePoints(*layout), a);
  a.file_name = GroupFileName(painting_path, a.cache.ab_basename);
  log.AppendText("\nDone! Please load painting.");
  return a;
}

}  // namespace painting
