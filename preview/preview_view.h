// How the preview canvas shows its picture: fitted to the canvas (as the fitted
// 864 x 540 bitmap is, with the same rounding rules, at whatever size the canvas
// has), or at a zoom factor with a pan offset. No toolkit code.
#pragma once

#include <optional>

#include "image/image.h"
#include "preview/release_preview.h"

namespace preview {

// The zoom and pan of one preview. A new picture, or ZoomToFit, shows it fitted;
// zooming keeps the picture point under the given view point in place; panning
// moves the picture, but never so far that a side that fills the view shows a
// margin, and a side smaller than the view stays centred.
class PreviewView {
 public:
  static constexpr double kMinZoom = 0.02;
  static constexpr double kMaxZoom = 32.0;

  void SetPicture(int width, int height);  // also returns to the fitted view
  void SetViewSize(int width, int height);
  int picture_width() const { return pw_; }
  int picture_height() const { return ph_; }

  bool fitted() const { return fit_; }
  // View pixels per picture pixel.
  double zoom() const;
  // The picture's rectangle on the view (it may reach past the view's edges).
  Fit Placement() const;

  void ZoomToFit() { fit_ = true; }
  void ZoomTo(double zoom, double about_x, double about_y);
  void ZoomBy(double factor, double about_x, double about_y) {
    ZoomTo(zoom() * factor, about_x, about_y);
  }
  void PanBy(double dx, double dy);

 private:
  void Clamp();

  int pw_ = 1, ph_ = 1, vw_ = 1, vh_ = 1;
  bool fit_ = true;
  double zoom_ = 1.0;
  double ox_ = 0.0, oy_ = 0.0;  // the picture's top-left corner on the view
};

// The view as it is drawn: a view_w x view_h opaque RGBA picture, white, with a
// checkerboard inside the picture's rectangle `at` (behind its transparent parts)
// and the picture laid over it through its alpha. `picture` is drawn at at.width x
// at.height: taken as it is when it has that size, else sampled nearest-neighbour
// (for zooming in on pixels); callers pass a resampled picture for fitted views.
img::Image RenderView(int view_w, int view_h, const img::Image& picture, const Fit& at);

}  // namespace preview
