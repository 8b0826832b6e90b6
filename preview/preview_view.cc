/*
 * Keeps the zoom and pan arithmetic of a preview and composes the visible pixels. While fit_ is
 * set, the placement is derived from the picture and view sizes; once ZoomTo clears it, zoom_ and
 * the corner ox_, oy_ decide, and Clamp restores their limits after each change. RenderView is
 * independent of that state and works from the rectangle it is given.
 */
#include "preview/preview_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace preview {
namespace {

// Nearest integer, ties to even (the default floating-point rounding mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The two squares of the checkerboard, 8 pixels wide.
constexpr int kCheckerSize = 8;
constexpr uint8_t kCheckerLight = 255;
constexpr uint8_t kCheckerDark = 204;

}  // namespace

void PreviewView::SetPicture(int width, int height) {
  // A minimum of 1 keeps the divisions in zoom and FitInto away from zero.
  pw_ = std::max(width, 1);
  ph_ = std::max(height, 1);
  fit_ = true;
}

void PreviewView::SetViewSize(int width, int height) {
  vw_ = std::max(width, 1);
  vh_ = std::max(height, 1);
  if (!fit_) Clamp();
}

double PreviewView::zoom() const {
  if (!fit_) return zoom_;
  return static_cast<double>(Placement().width) / pw_;
}

Fit PreviewView::Placement() const {
  if (fit_) return FitInto(pw_, ph_, vw_, vh_);
  return {std::max(1, RoundEven(pw_ * zoom_)), std::max(1, RoundEven(ph_ * zoom_)),
          static_cast<int>(std::floor(ox_)), static_cast<int>(std::floor(oy_))};
}

void PreviewView::ZoomTo(double zoom, double about_x, double about_y) {
  // The old placement and zoom must be read before fit_ and zoom_ change. Example: 1728 x 1080
  // fitted to 864 x 540 has zoom 0.5; about x = 432 the picture point is 864, so at zoom 1 the
  // corner becomes 432 - 864 = -432.
  const Fit now = Placement();
  const double old_zoom = this->zoom();
  const double px = (about_x - now.x) / old_zoom;  // the picture point under `about`
  const double py = (about_y - now.y) / old_zoom;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  fit_ = false;
  ox_ = about_x - px * zoom_;
  oy_ = about_y - py * zoom_;
  Clamp();
}

void PreviewView::PanBy(double dx, double dy) {
  if (fit_) return;
  ox_ += dx;
  oy_ += dy;
  Clamp();
}

void PreviewView::Clamp() {
  const double w = pw_ * zoom_, h = ph_ * zoom_;
  // A 1728-wide picture in an 864-wide view may have its corner from -864 to 0; a 400-wide one is
  // held at 232.
  ox_ = w <= vw_ ? std::round((vw_ - w) / 2) : std::clamp(ox_, vw_ - w, 0.0);
  oy_ = h <= vh_ ? std::round((vh_ - h) / 2) : std::clamp(oy_, vh_ - h, 0.0);
}

img::Image RenderView(int view_w, int view_h, const img::Image& picture, const Fit& at) {
  img::Image view = img::Create(view_w, view_h, {255, 255, 255, 255});
  if (picture.width < 1 || picture.height < 1 || at.width < 1 || at.height < 1) return view;
  const int x0 = std::max(at.x, 0), x1 = std::min(at.x + at.width, view_w);
  const int y0 = std::max(at.y, 0), y1 = std::min(at.y + at.height, view_h);
  const bool same = picture.width == at.width && picture.height == at.height;
  std::vector<int> column(static_cast<size_t>(std::max(x1 - x0, 0)));
  for (int x = x0; x < x1; ++x) {
    // 64 bits keep the product with the picture's width from overflowing at large zooms.
    const int64_t offset = x - at.x;
    column[x - x0] = same ? static_cast<int>(offset)
                          : static_cast<int>(offset * picture.width / at.width);
  }
  for (int y = y0; y < y1; ++y) {
    const int64_t offset = y - at.y;
    const int sy = same ? static_cast<int>(offset) : static_cast<int>(offset * picture.height / at.height);
    const uint8_t* src = picture.Row(sy);
    uint8_t* dst = view.Row(y);
    for (int x = x0; x < x1; ++x) {
      const uint8_t* s = src + static_cast<size_t>(column[x - x0]) * 4;
      const int a = s[3];
      // Squares are counted from the picture's corner, so the pattern moves with the picture when
      // it is panned.
      const int bg = ((x - at.x) / kCheckerSize + (y - at.y) / kCheckerSize) % 2 == 0
                         ? kCheckerLight
                         : kCheckerDark;
      uint8_t* d = dst + static_cast<size_t>(x) * 4;
      // Adding 127 rounds the division to nearest; alpha 255 gives the picture's colour exactly
      // and alpha 0 the checkerboard's.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * a + bg * (255 - a) + 127) / 255);
    }
  }
  return view;
}

}  // namespace preview
