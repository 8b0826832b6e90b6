// Composition of the merged picture from normalised layer images.
//
// Thread safety: no state; calls may run on several threads at once, each into its
// own picture.
#pragma once

#include <span>

#include "image/image.h"

namespace painting {

// One layer image (upright, top row first) and its paste point: where its bottom-left
// corner goes, counted in pixels from the picture's left edge and bottom edge.
struct PlacedLayer {
  const img::Image* image = nullptr;
  int x = 0;
  int y = 0;
};

// The base image with each layer laid over it in order (Porter-Duff over). The result
// has the base's size; whatever of a layer falls outside it is cut off. The images
// are not changed. Throws img::ImageError, before memory is taken, for a base past
// the picture budget (image/budget.h), and when the pictures held would pass their
// limit.
img::Image GroupLayers(const img::Image& base, std::span<const PlacedLayer> layers);
// The same into `merged`, whose memory is reused when it has the base's size.
void GroupLayers(const img::Image& base, std::span<const PlacedLayer> layers, img::Image& merged);

}  // namespace painting
