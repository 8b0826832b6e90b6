// Loading the layers of a painting straight from their texture bundles: each
// layer's picture read as the game shows it (assets/texture_picture.h) and loaded as a
// picture chosen by hand is.
//
// Thread safety: the functions may run on several threads at once, each on a
// LayerSet, log and observer of its own.
#pragma once

#include <cstddef>
#include <string>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "base/log_sink.h"
#include "painting/core/layer_set.h"

namespace painting {

// Told about each layer as it gets its picture, so that what was loaded stays with
// the caller even when a later layer throws.
class BundleLoadObserver {
 public:
  virtual ~BundleLoadObserver() = default;
  // Layer i has its normalised picture in the set now; `read` says what was read
  // from its texture bundle ("<w>x<h>", with ", restored from its mesh" when it was).
  virtual void LayerLoaded(size_t i, const std::string& read) = 0;
};

// The layers that have a texture bundle and already an image, in layer order: the
// ones LoadLayersFromBundles replaces only when asked to.
std::vector<size_t> LoadedLayersWithBundles(const LayerSet& layers);

// Loads every layer that has a texture bundle, in layer order, exactly as
// LayerSet::Load loads a picture for it; layers that already have an image are
// kept unless `replace_loaded`. The texture bundles are read as the analysis left
// them unpacked. Each layer loaded is told to `observer`, with what was read; `log`
// gets a line after it only when the picture's size differs from the sprite's raw
// size in the layout. A layer whose picture cannot be read or normalised (a fault in
// its data: base::DataError, img::ImageError, a file that cannot be read) gets
// "ERROR: " and why on a line of its own in `log` (the message of its failure) and
// stays as it was; the others go on. At the end the first layer still without an
// image is current, or, when every layer has one, the last layer.
struct BundleLoads {
  size_t loaded = 0;  // layers loaded
  // The last layer that could not be read (base::Code::kNoPicture): "cannot read
  // <layer> from <bundle>: <why>; load its picture by hand."
  std::optional<base::Failure> unread;
};
BundleLoads LoadLayersFromBundles(LayerSet& layers, bool replace_loaded, base::LogSink& log,
                                  BundleLoadObserver& observer);

// Every layer's picture from its texture bundle, as LoadLayersFromBundles loads them,
// for a run without a window (nothing logged). Gives up with kNoPicture when a
// layer is left without a picture: the last one that could not be read, as
// LoadLayersFromBundles says, or else the first that no texture bundle holds.
base::Result<void> LoadEveryLayerFromBundles(LayerSet& layers);

}  // namespace painting
