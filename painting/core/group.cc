#include "painting/core/group.h"

#include <cstring>

#include "image/budget.h"

namespace painting {

void GroupLayers(const img::Image& base, std::span<const PlacedLayer> layers, img::Image& merged) {
  img::CheckPictureBudget(base.width, base.height, "the merged picture");
  if (merged.px.size() != base.px.size()) {
    merged.px = img::Bytes();  // given back first, so that its memory may serve the new size
    merged.px = img::Bytes(base.px.size());
  }
  merged.width = base.width;
  merged.height = base.height;
  if (!base.px.empty()) std::memcpy(merged.px.data(), base.px.data(), base.px.size());
  for (const PlacedLayer& l : layers) {
    // A bottom-up point (x, y) puts the layer's top row at H - y - h in stored rows.
    // Outside the layer's rectangle the over operator leaves the picture as it is
    // (a fully transparent source keeps all four destination bytes), so only the
    // part the layer covers is touched.
    const long long top = static_cast<long long>(merged.height) - l.y - l.image->height;
    if (top < -l.image->height || top > merged.height) continue;
    img::OverAt(merged, *l.image, l.x, static_cast<int>(top));
  }
}

img::Image GroupLayers(const img::Image& base, std::span<const PlacedLayer> layers) {
  img::Image merged;
  GroupLayers(base, layers, merged);
  return merged;
}

}  // namespace painting
