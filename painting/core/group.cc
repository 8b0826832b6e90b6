#include "painting/core/group.h"

#include <algorithm>

namespace painting {

namespace {

// Lays `layer` over `merged` with its top-left corner at (left, top) in stored rows.
// Outside the layer's rectangle the over operator leaves the destination as it is
// (a fully transparent source keeps all four destination bytes), so only the part
// of the picture that the layer covers is touched.
void OverAt(img::Image& merged, const img::Image& layer, int left, int top) {
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min<long long>(static_cast<long long>(left) + layer.width, merged.width);
  const int y1 = std::min<long long>(static_cast<long long>(top) + layer.height, merged.height);
  if (x0 >= x1 || y0 >= y1) return;
  img::Image under = img::Crop(merged, x0, y0, x1, y1);
  const bool whole = x0 == left && y0 == top && x1 - x0 == layer.width && y1 - y0 == layer.height;
  if (whole) {
    img::Paste(merged, img::Over(under, layer), x0, y0);
  } else {
    img::Image part = img::Crop(layer, x0 - left, y0 - top, x1 - left, y1 - top);
    img::Paste(merged, img::Over(under, part), x0, y0);
  }
}

}  // namespace

img::Image GroupLayers(const img::Image& base, std::span<const PlacedLayer> layers) {
  img::Image merged = base;
  for (const PlacedLayer& l : layers) {
    // A bottom-up point (x, y) puts the layer's top row at H - y - h in stored rows.
    const long long top = static_cast<long long>(merged.height) - l.y - l.image->height;
    if (top < -l.image->height || top > merged.height) continue;
    OverAt(merged, *l.image, l.x, static_cast<int>(top));
  }
  return merged;
}

}  // namespace painting
