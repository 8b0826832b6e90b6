// Painting a preview on a preview panel: the fitted picture at the panel's size,
// or zoomed and panned for a closer look.
#pragma once

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/window.h>

#include <functional>
#include <memory>
#include <optional>

#include "image/image.h"
#include "preview/preview_view.h"

namespace preview {

// The zoom, pan and drawing of one preview panel. It binds the panel's size, mouse
// wheel (zoom about the pointer), left drag (pan) and double click (fit / 100 %);
// the panel's paint handler calls Paint.
//
// What is drawn is the bitmap that the panel's paint handler passes to Paint: when
// that bitmap came from Show, the picture behind it
// itself is fitted to the panel (Lanczos) or zoomed (nearest pixel when enlarged);
// otherwise the bitmap stands for the picture. A panel of 864 x 540 in the fitted
// view shows the bitmap's pixels unchanged, over white, with a checkerboard behind
// the picture's transparent parts. The drawn view is kept until something changes,
// so a repaint costs no image work.
class PreviewCanvas {
 public:
  explicit PreviewCanvas(wxWindow* panel);
  PreviewCanvas(const PreviewCanvas&) = delete;
  PreviewCanvas& operator=(const PreviewCanvas&) = delete;

  // ReleasePreview of `picture`, remembering the picture behind it; shows it fitted.
  wxBitmap Show(const img::Image& picture);
  // The paint handler's work: a buffered paint context on the panel with the view
  // of `shown`. Must be called from the panel's wxEVT_PAINT handler.
  void Paint(const wxBitmap& shown);

  void ZoomToFit();
  void ZoomActualSize();  // 100 %: one picture pixel per screen pixel
  void ZoomBy(double factor);  // about the panel's centre
  const PreviewView& view() const { return view_; }
  // Called soon after the view has been drawn at another zoom or size (after the
  // paint handler has returned), to show the zoom level.
  void OnViewChanged(std::function<void()> call) { on_view_changed_ = std::move(call); }

  // The view as Paint draws it for `shown`, at the panel's size.
  wxBitmap RenderFor(const wxBitmap& shown);

 private:
  const img::Image& Source(const wxBitmap& shown);
  void Changed();

  wxWindow* panel_;
  PreviewView view_;
  std::shared_ptr<const img::Image> picture_;  // behind fitted_
  wxBitmap fitted_;
  wxBitmap source_bitmap_;    // a bitmap shown without a registered picture
  img::Image source_from_bitmap_;
  std::optional<img::Image> resampled_;  // the source resized for the last placement
  const img::Image* resampled_from_ = nullptr;
  Fit resampled_at_;
  wxBitmap drawn_;  // the last view drawn, and what it was drawn from
  wxBitmap drawn_for_;
  Fit drawn_at_;
  wxSize drawn_size_;
  bool dragging_ = false;
  wxPoint drag_from_;
  std::function<void()> on_view_changed_;
};

// A notebook page that shows one picture through a PreviewCanvas of its own (the
// painting tab's page of each loaded layer).
class PicturePage : public wxPanel {
 public:
  PicturePage(wxWindow* parent, const img::Image& picture);
  PreviewCanvas& canvas() { return canvas_; }
  const wxBitmap& bitmap() const { return bitmap_; }

 private:
  PreviewCanvas canvas_;
  wxBitmap bitmap_;  // the picture's ReleasePreview
};

}  // namespace preview
