#include "painting/core/layer_image.h"

#include <limits>
#include <string>
#include <utility>

#include "image/budget.h"

namespace painting {

namespace {

int ToPixels(int64_t v) {
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw img::ImageError("layer size out of range: " + std::to_string(v));
  }
  return static_cast<int>(v);
}

// Refuses a picture of w x h pixels past the budget, before it is made.
void CheckBudget(int64_t w, int64_t h) { img::CheckPictureBudget(w, h, "a picture"); }

}  // namespace

int AtLeast(const base::Decimal& size, int n) {
  return size >= base::Decimal(n) ? ToPixels(size.Truncate()) : n;
}

int Scaled(int n, const base::Decimal& scale) {
  return ToPixels((base::Decimal(n) * scale).RoundHalfEven());
}

img::Image NormaliseLayer(img::Image image, const LayerGeometry& g, const Margins* margins) {
  // 1. Bottom-left corner kept: in stored rows (top first) the image goes to the
  //    canvas's bottom rows, so the new rows come above it and new columns right.
  CheckBudget(image.width, image.height);
  img::Image out;
  const int raw_w = AtLeast(g.raw_w, image.width);
  const int raw_h = AtLeast(g.raw_h, image.height);
  if (raw_w == image.width && raw_h == image.height) {
    out = std::move(image);
  } else {
    CheckBudget(raw_w, raw_h);
    out = img::Create(raw_w, raw_h);
    img::Paste(out, image, 0, raw_h - image.height);
  }
  // 2. Stretch, only ever enlarging.
  const int st_w = AtLeast(g.stretch_w, out.width);
  const int st_h = AtLeast(g.stretch_h, out.height);
  if (st_w != out.width || st_h != out.height) {
    CheckBudget(st_w, st_h);
    out = img::Resize(out, st_w, st_h);
  }
  // 3. Scale.
  const int sc_w = Scaled(out.width, g.scale_x);
  const int sc_h = Scaled(out.height, g.scale_y);
  if (sc_w != out.width || sc_h != out.height) {
    CheckBudget(sc_w, sc_h);
    out = img::Resize(out, sc_w, sc_h);
  }
  // 4. Margins around the base layer.
  if (margins != nullptr && *margins != Margins{0, 0, 0, 0}) {
    const auto [left, top, right, bottom] = *margins;
    CheckBudget(int64_t{out.width} + left + right, int64_t{out.height} + top + bottom);
    img::Image canvas = img::Create(ToPixels(int64_t{out.width} + left + right),
                                    ToPixels(int64_t{out.height} + top + bottom));
    img::Paste(canvas, out, left, top);
    out = std::move(canvas);
  }
  return out;
}

}  // namespace painting
