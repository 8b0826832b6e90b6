/*
 * Fills a LayerSet with pictures from the texture bundles that the analysis matched to its layers.
 * One pass walks the layers in order, reads each sprite, selects the layer and loads the picture
 * into it; a data fault in one layer becomes a result, so the pass goes on to the next. A stricter
 * entry point runs the same pass silently and turns a remaining gap into a failure. Layer indexes
 * are shared with the analysis's rect_names and display_names, and the pass changes which layer is
 * selected.
 */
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

// A layer's reading and normalising, `step`, as a result: a fault in the data read
// (its dumps, texture, mesh or files) is why the layer cannot be read. Faults of
// the program pass.
template <class Step>
base::Result<void> LayerStep(Step&& step) {
  const auto failed = [](const std::exception& e) {
    return base::Fail(base::Code::kNoPicture, e.what());
  };
  try {
    std::forward<Step>(step)();
  } catch (const base::DataError& e) {
    return failed(e);
  } catch (const img::ImageError& e) {
    return failed(e);
  } catch (const std::filesystem::filesystem_error& e) {
    return failed(e);
  }
  return {};
}

class IgnoreLoads final : public BundleLoadObserver {
 public:
  void LayerLoaded(size_t, const std::string&) override {}
};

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

BundleLoads LoadLayersFromBundles(LayerSet& layers, bool replace_loaded, base::LogSink& log,
                                  BundleLoadObserver& observer) {
  const PaintingAnalysis& a = layers.analysis();
  BundleLoads loads;
  for (size_t i = 0; i < layers.size(); ++i) {
    const auto t = a.textures.find(a.rect_names[i]);
    if (t == a.textures.end() || (layers.image(i) && !replace_loaded)) continue;
    const std::string& name = a.display_names[i];
    // Declared outside the step because they are reported only after it succeeds: a size note from
    // a layer whose Load then fails is dropped.
    std::string read, other_size;
    const base::Result<void> step = LayerStep([&] {
      assets::TexturePicture got =
          assets::ReadTexturePicture(t->second.dumps, t->second.sprite_id, t->second.resource);
      // The size is taken here because the picture is moved away below.
      read = Size(got.picture) + (got.from_mesh ? ", restored from its mesh" : "");
      const LayerGeometry g = a.Geometry(i);
      // A 500x512 picture for a raw size of 512x512 is still loaded; the mismatch only earns a log
      // line.
      if (g.raw_w != base::Decimal(got.picture.width) ||
          g.raw_h != base::Decimal(got.picture.height)) {
        other_size = name + ": the layout gives its sprite " + g.raw_w.ToString() + "x" +
                     g.raw_h.ToString();
      }
      // Load takes no index, so the layer has to be selected first.
      layers.Select(i);
      layers.Load(std::move(got.picture));  // not copied: it may be as large as the budget
    });
    if (!step) {
      // The layer stays for a load by hand.
      loads.unread = base::Failure{base::Code::kNoPicture,
                                   "cannot read " + name + " from " + t->second.bundle_name + ": " +
                                       step.error().message + "; load its picture by hand."};
      log.AppendLine("ERROR: " + loads.unread->message);
      continue;
    }
    ++loads.loaded;
    // Called outside LayerStep, so an exception from the observer reaches the caller instead of
    // counting as an unreadable layer.
    observer.LayerLoaded(i, read);
    if (!other_size.empty()) log.AppendLine(other_size);
  }
  // With no layers this wraps round, which is why Select is guarded by the size below.
  size_t current = layers.size() - 1;
  for (size_t i = 0; i < layers.size(); ++i) {
    if (!layers.image(i)) {
      current = i;
      break;
    }
  }
  if (layers.size() > 0) layers.Select(current);
  return loads;
}

base::Result<void> LoadEveryLayerFromBundles(LayerSet& layers) {
  base::UselessReflector quiet;
  IgnoreLoads ignore;
  const BundleLoads loads = LoadLayersFromBundles(layers, /*replace_loaded=*/false, quiet, ignore);
  // Checked before the search for gaps: an unreadable layer has no image either, and would be
  // reported there as held by no bundle.
  if (loads.unread) return tl::unexpected(*loads.unread);
  for (size_t i = 0; i < layers.size(); ++i) {
    if (!layers.image(i)) {
      return base::Fail(base::Code::kNoPicture, "no texture bundle holds the picture of the layer \"" +
                                                    layers.analysis().display_names[i] + "\"");
    }
  }
  return {};
}

}  // namespace painting
