#include "painting/core/bundle_layers.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/data_error.h"
#include "assets/texture_picture.h"

namespace painting {

namespace {

std::string Size(const img::Image& p) {
  return std::to_string(p.width) + "x" + std::to_string(p.height);
}

}  // namespace

std::vector<size_t> LoadedLayersWithBundles(const LayerSet& layers) {
  std::vector<size_t> loaded;
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers.image(i) && layers.analysis().textures.contains(layers.analysis().rect_names[i])) {
      loaded.push_back(i);
    }
  }
  return loaded;
}

size_t LoadLayersFromBundles(LayerSet& layers, bool replace_loaded, base::LogSink& log,
                             BundleLoadObserver& observer) {
  const PaintingAnalysis& a = layers.analysis();
  size_t count = 0;
  for (size_t i = 0; i < layers.size(); ++i) {
    const auto t = a.textures.find(a.rect_names[i]);
    if (t == a.textures.end() || (layers.image(i) && !replace_loaded)) continue;
    const std::string& name = a.display_names[i];
    std::string read, other_size;
    try {
      assets::TexturePicture got =
          assets::ReadTexturePicture(t->second.dumps, t->second.sprite_id, t->second.resource);
      read = Size(got.picture) + (got.from_mesh ? ", restored from its mesh" : "");
      const LayerGeometry g = a.Geometry(i);
      if (g.raw_w != base::Decimal(got.picture.width) ||
          g.raw_h != base::Decimal(got.picture.height)) {
        other_size = name + ": the layout gives its sprite " + g.raw_w.ToString() + "x" +
                     g.raw_h.ToString();
      }
      layers.Select(i);
      layers.Load(std::move(got.picture));  // not copied: it may be as large as the budget
    } catch (const std::exception& e) {
      // Only what reading and normalising throw: the layer stays for a load by hand.
      if (!dynamic_cast<const base::DataError*>(&e) && !dynamic_cast<const img::ImageError*>(&e) &&
          !dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        throw;
      }
      log.AppendLine("ERROR: cannot read " + name + " from " + t->second.bundle_name + ": " +
                     e.what() + "; load its picture by hand.");
      continue;
    }
    ++count;
    observer.LayerLoaded(i, read);
    if (!other_size.empty()) log.AppendLine(other_size);
  }
  size_t current = layers.size() - 1;
  for (size_t i = 0; i < layers.size(); ++i) {
    if (!layers.image(i)) {
      current = i;
      break;
    }
  }
  if (layers.size() > 0) layers.Select(current);
  return count;
}

}  // namespace painting
