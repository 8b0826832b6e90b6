/*
 * Keeps one optional normalised image per layer and merges those present into one picture. A
 * picture given to Load is normalised with the current layer's geometry and put in its slot; the
 * current index then moves on, so repeated loads fill the layers in order. LoadFiles takes the
 * same path for a whole list, with later files decoded ahead. Merging only reads the slots and
 * needs slot 0, over which the others are laid.
 */
#include "painting/core/layer_set.h"

#include <algorithm>
#include <deque>
#include <future>
#include <stdexcept>
#include <utility>

#include "base/parallel_for.h"
#include "painting/core/group.h"

namespace painting {

bool ComposeLayers(const std::vector<std::string>& keys, const std::map<std::string, Point>& points,
                   const std::vector<std::optional<img::Image>>& images, img::Image& merged) {
  if (images.empty() || !images[0]) return false;
  std::vector<PlacedLayer> placed;
  // The first empty slot ends the loop: with images in layers 0, 1 and 3, only layer 1 is laid
  // over the base.
  for (size_t i = 1; i < images.size() && i < keys.size() && images[i]; ++i) {
    const Point p = points.at(keys[i]);
    placed.push_back({&*images[i], p.x, p.y});
  }
  GroupLayers(*images[0], placed, merged);
  return true;
}

base::Result<img::Image> ComposeLayers(const std::vector<std::string>& keys,
                                       const std::map<std::string, Point>& points,
                                       const std::vector<std::optional<img::Image>>& images) {
  img::Image merged;
  if (!ComposeLayers(keys, points, images, merged)) {
    return base::Fail(base::Code::kNoPicture, kNoBaseLayer);
  }
  return merged;
}

// The slots are counted from analysis_, not from the parameter, which has been moved from by then;
// this needs analysis_ declared before images_.
LayerSet::LayerSet(PaintingAnalysis analysis)
    : analysis_(std::move(analysis)), images_(analysis_.rect_names.size()) {
  if (analysis_.display_names.size() != analysis_.rect_names.size()) {
    throw std::invalid_argument("layer keys and display names differ in number");
  }
}

void LayerSet::Select(size_t i) {
  if (i >= size()) throw std::out_of_range("no layer " + std::to_string(i));
  current_ = i;
}

size_t LayerSet::Load(img::Image image) {
  const size_t i = current_;
  images_.at(i) =
      NormaliseLayer(std::move(image), analysis_.Geometry(i), i == 0 ? &analysis_.ex_pixels : nullptr);
  if (i + 1 < size()) current_ = i + 1;
  return i;
}

void LayerSet::LoadFiles(std::span<const std::filesystem::path> files) {
  if (files.size() != size()) throw std::invalid_argument("one picture file per layer is needed");
  // With n threads allowed, n files are read and decoded ahead while the one before
  // them is normalised: a decode is mostly one inflate that no thread can share.
  const auto ahead = static_cast<size_t>(std::max(base::MaxThreads(), 1));
  const std::launch policy = ahead > 1 ? std::launch::async : std::launch::deferred;
  std::deque<std::future<img::Image>> pending;
  size_t started = 0;
  const auto fill = [&] {
    for (; started < files.size() && pending.size() < ahead; ++started) {
      // The index is copied because `started` moves on while the task runs. `files` may be held by
      // reference: an async future's destructor waits for its task, even when an exception leaves
      // this function.
      pending.push_back(std::async(policy, [&files, i = started] { return img::LoadRgba(files[i]); }));
    }
  };
  fill();
  for (size_t i = 0; i < files.size(); ++i) {
    // Futures are taken in file order, so a later file that decodes sooner just waits its turn. A
    // deferred read runs here, inside get().
    img::Image image = pending.front().get();
    pending.pop_front();
    fill();
    Select(i);
    Load(std::move(image));
  }
}

bool LayerSet::complete() const {
  return std::all_of(images_.begin(), images_.end(), [](const auto& im) { return im.has_value(); });
}

}  // namespace painting
