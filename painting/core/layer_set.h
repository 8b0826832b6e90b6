// The layers of one analysed painting and the images loaded for them so far.
//
// Thread safety: ComposeLayers may run on several threads at once; a LayerSet belongs
// to one thread at a time (sets of their own may be used on several threads at once).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/failure.h"
#include "image/image.h"
#include "painting/core/analysis.h"

namespace painting {

// The merged picture from the layers' normalised images (one slot per layer key, in
// layer order): the base layer's image with the following layers laid over it at
// their paste points, up to the first layer without an image. Gives up
// (base::Code::kNoPicture, kNoBaseLayer) while the base layer has no image. The
// images are not changed.
inline constexpr const char* kNoBaseLayer = "the base layer has no picture";
base::Result<img::Image> ComposeLayers(const std::vector<std::string>& keys,
                                       const std::map<std::string, Point>& points,
                                       const std::vector<std::optional<img::Image>>& images);
// The same into `merged` (its memory reused when the size stays); false, and `merged`
// untouched, while the base layer has no image.
bool ComposeLayers(const std::vector<std::string>& keys, const std::map<std::string, Point>& points,
                   const std::vector<std::optional<img::Image>>& images, img::Image& merged);

// The layers of one analysed painting, the current one, and their images.
class LayerSet {
 public:
  // Every layer starts without an image; layer 0 (the base) is current.
  explicit LayerSet(PaintingAnalysis analysis);

  const PaintingAnalysis& analysis() const { return analysis_; }
  size_t size() const { return analysis_.rect_names.size(); }

  // The current layer: the one the next loaded image is for.
  size_t current() const { return current_; }
  // Makes layer i current; throws std::out_of_range when there is no such layer.
  void Select(size_t i);
  const std::string& current_key() const { return analysis_.rect_names.at(current_); }
  const std::string& current_name() const { return analysis_.display_names.at(current_); }

  // Normalises `image` (upright RGBA, as read from its file) to the current layer
  // and stores it there, replacing an earlier one; then the next layer becomes
  // current (after the last layer the current one stays). Returns the index of the
  // layer that got the image. Throws img::ImageError when the image cannot be
  // normalised; nothing changes then.
  size_t Load(img::Image image);

  // Loads files[i] into layer i for every layer (one file per layer, else
  // std::invalid_argument), as Select(i) and Load of the file read upright as RGBA
  // would; with n threads allowed (base::MaxThreads) the next n files are read and
  // decoded on threads of their own while the one before them is normalised. Throws what
  // reading or Load throws; the layers loaded before then keep their images.
  void LoadFiles(std::span<const std::filesystem::path> files);

  // The normalised image of layer i, or nothing.
  const std::optional<img::Image>& image(size_t i) const { return images_.at(i); }
  // Whether every layer has an image.
  bool complete() const;

  // The merged picture, built anew from the stored images (ComposeLayers).
  base::Result<img::Image> Compose() const {
    return ComposeLayers(analysis_.rect_names, analysis_.points, images_);
  }
  // The same into `merged`, reusing its memory when the merged picture keeps its size
  // (the window recomposes after every load); false while the base has no image.
  bool ComposeInto(img::Image& merged) const {
    return ComposeLayers(analysis_.rect_names, analysis_.points, images_, merged);
  }

 private:
  PaintingAnalysis analysis_;
  size_t current_ = 0;
  std::vector<std::optional<img::Image>> images_;
};

}  // namespace painting
