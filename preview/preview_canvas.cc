/*
 * Links a panel's mouse and size events to a PreviewView and draws the resulting view. Handlers
 * and zoom methods change only the view state and call for a repaint; the image work waits for
 * Paint, where RenderFor finds the source pixels through Source, resamples them if needed and
 * composes the view. The resampled picture and the finished view are both cached, each with a
 * record of what it was made from, and those records must change together with the pixels.
 * PicturePage is a panel that owns such a canvas and the bitmap it shows.
 */
#include "preview/preview_canvas.h"

#include <wx/dcbuffer.h>

#include <cmath>
#include <exception>
#include <iostream>

#include "preview/release_preview.h"

namespace preview {
namespace {

// An RGBA image of a toolkit bitmap (opaque when it has no alpha).
img::Image ImageOfBitmap(const wxBitmap& bitmap) {
  const wxImage image = bitmap.ConvertToImage();
  // Alpha starts at 255 and is overwritten only when the bitmap has an alpha channel, which
  // wxImage keeps apart from its RGB bytes.
  img::Image out = img::Create(image.GetWidth(), image.GetHeight(), {0, 0, 0, 255});
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  const size_t n = static_cast<size_t>(out.width) * out.height;
  for (size_t i = 0; i < n; ++i) {
    out.px[i * 4] = rgb[i * 3];
    out.px[i * 4 + 1] = rgb[i * 3 + 1];
    out.px[i * 4 + 2] = rgb[i * 3 + 2];
    if (alpha) out.px[i * 4 + 3] = alpha[i];
  }
  return out;
}

wxBitmap OpaqueBitmap(const img::Image& view) {
  std::vector<uint8_t> rgb = img::ToRgb(view);
  return BitmapFromRgb(view.width, view.height, rgb);
}

}  // namespace

PreviewCanvas::PreviewCanvas(wxWindow* panel) : panel_(panel) {
  panel_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    panel_->Refresh(false);
    // Skip lets the panel's other size handling, such as its layout, still run.
    e.Skip();
  });
  panel_->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
    if (e.GetWheelRotation() == 0 || e.GetWheelDelta() == 0) return;
    // Part steps count: a full notch up zooms by 1.25, half a notch by about 1.12, a notch down by
    // 0.8.
    const double steps = static_cast<double>(e.GetWheelRotation()) / e.GetWheelDelta();
    view_.ZoomBy(std::pow(1.25, steps), e.GetX(), e.GetY());
    Changed();
  });
  panel_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
    if (view_.fitted()) {
      view_.ZoomTo(1.0, e.GetX(), e.GetY());
    } else {
      view_.ZoomToFit();
    }
    Changed();
  });
  panel_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    panel_->SetFocus();
    if (view_.fitted()) return;
    dragging_ = true;
    drag_from_ = e.GetPosition();
    // Capturing the mouse keeps motion and release events coming when the pointer leaves the
    // panel.
    if (!panel_->HasCapture()) panel_->CaptureMouse();
    panel_->SetCursor(wxCursor(wxCURSOR_HAND));
  });
  auto stop = [this] {
    if (!dragging_) return;
    dragging_ = false;
    if (panel_->HasCapture()) panel_->ReleaseMouse();
    panel_->SetCursor(wxNullCursor);
  };
  panel_->Bind(wxEVT_LEFT_UP, [stop](wxMouseEvent&) { stop(); });
  // The capture is already gone here, so it must not be released again; wxWidgets requires a
  // window that captures the mouse to handle this event.
  panel_->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    dragging_ = false;
    panel_->SetCursor(wxNullCursor);
  });
  panel_->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    if (!dragging_) return;
    const wxPoint now = e.GetPosition();
    view_.PanBy(now.x - drag_from_.x, now.y - drag_from_.y);
    drag_from_ = now;
    Changed();
  });
}

wxBitmap PreviewCanvas::Show(const img::Image& picture) {
  // One resampling serves the bitmap and the fitted view at 864 x 540.
  const Fit fit = FitGeometry(picture.width, picture.height);
  const img::Image canvas = FitPreview(picture);
  picture_ = std::make_shared<const img::Image>(picture);
  fitted_ = BitmapFromRgba(canvas);
  // Cuts the fitted picture out of its transparent margins to fill the resampling cache: a 1000 x
  // 1000 picture lands as 540 x 540 at x = 162, so columns 162 to 701 are kept.
  resampled_ = img::Crop(canvas, fit.x, fit.y, fit.x + fit.width, fit.y + fit.height);
  resampled_from_ = picture_.get();
  resampled_at_ = fit;
  // A new picture of the same size (a face moved, a layer added) keeps the zoom.
  if (picture.width != view_.picture_width() || picture.height != view_.picture_height()) {
    view_.SetPicture(picture.width, picture.height);
  }
  Changed();
  return fitted_;
}

void PreviewCanvas::ZoomToFit() {
  view_.ZoomToFit();
  Changed();
}

void PreviewCanvas::ZoomActualSize() {
  const wxSize size = panel_->GetClientSize();
  view_.ZoomTo(1.0, size.x / 2.0, size.y / 2.0);
  Changed();
}

void PreviewCanvas::ZoomBy(double factor) {
  const wxSize size = panel_->GetClientSize();
  view_.ZoomBy(factor, size.x / 2.0, size.y / 2.0);
  Changed();
}

void PreviewCanvas::Changed() { panel_->Refresh(false); }

const img::Image& PreviewCanvas::Source(const wxBitmap& shown) {
  // IsSameAs compares the shared bitmap data, not pixels, so a copy of the bitmap returned by Show
  // leads back to the full-size picture.
  if (picture_ && shown.IsSameAs(fitted_)) return *picture_;
  if (!shown.IsSameAs(source_bitmap_)) {
    source_bitmap_ = shown;
    source_from_bitmap_ = shown.IsOk() ? ImageOfBitmap(shown) : img::Image{};
    // The new pixels sit in the same member at the same address, so the pointer comparison in
    // RenderFor would otherwise accept the old resampling.
    resampled_from_ = nullptr;
  }
  return source_from_bitmap_;
}

wxBitmap PreviewCanvas::RenderFor(const wxBitmap& shown) {
  const wxSize size = panel_->GetClientSize();
  if (size.x < 1 || size.y < 1) return wxBitmap();
  const img::Image& source = Source(shown);
  if (source.width < 1 || source.height < 1) {
    return OpaqueBitmap(img::Create(size.x, size.y, {255, 255, 255, 255}));
  }
  if (source.width != view_.picture_width() || source.height != view_.picture_height()) {
    view_.SetPicture(source.width, source.height);
  }
  view_.SetViewSize(size.x, size.y);
  const Fit at = view_.Placement();
  // Zoom and pan both show up in the placement, so these comparisons cover every change of view.
  if (drawn_.IsOk() && shown.IsSameAs(drawn_for_) && at == drawn_at_ && size == drawn_size_) {
    return drawn_;
  }
  // Fitted, or zoomed out: the picture resampled to its size on the view. Zoomed
  // in: picture pixels, enlarged.
  const img::Image* pixels = &source;
  // A 2000-pixel-wide picture at 25 % is resampled to 500; at 300 % the source goes to RenderView
  // as it is. A fitted picture is resampled even when it grows.
  if ((view_.fitted() || at.width < source.width) &&
      !(at.width == source.width && at.height == source.height)) {
    // Only the size is compared, not the corner, so panning a reduced picture reuses the
    // resampling.
    if (!(resampled_ && resampled_from_ == &source && resampled_at_.width == at.width &&
          resampled_at_.height == at.height)) {
      resampled_ = img::Resize(source, at.width, at.height);
      resampled_from_ = &source;
      resampled_at_ = at;
    }
    pixels = &*resampled_;
  }
  // Must come before drawn_at_ and drawn_size_ are updated below. Panning alone leaves the width
  // unchanged and triggers no call.
  if (on_view_changed_ && (at.width != drawn_at_.width || size != drawn_size_)) {
    panel_->CallAfter(on_view_changed_);
  }
  drawn_ = OpaqueBitmap(RenderView(size.x, size.y, *pixels, at));
  drawn_for_ = shown;
  drawn_at_ = at;
  drawn_size_ = size;
  return drawn_;
}

void PreviewCanvas::Paint(const wxBitmap& shown) {
  // Draws off screen and copies to the panel when it goes out of scope, which avoids flicker.
  wxBufferedPaintDC dc(panel_);
  dc.SetBackground(wxBrush(panel_->GetBackgroundColour()));
  dc.Clear();
  const wxBitmap view = RenderFor(shown);
  if (view.IsOk()) dc.DrawBitmap(view, 0, 0, /*useMask=*/false);
}

PicturePage::PicturePage(wxWindow* parent, const img::Image& picture)
    : wxPanel(parent), canvas_(this) {
  SetBackgroundColour(*wxWHITE);
  bitmap_ = canvas_.Show(picture);
  // Paint covers the whole panel, so erasing the background first would only add flicker.
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    // Exceptions are stopped here so that a failed drawing does not escape into the toolkit's
    // event handling.
    try {
      canvas_.Paint(bitmap_);
    } catch (const std::exception& e) {
      std::cerr << "Error in the layer preview: " << e.what() << std::endl;
    }
  });
}

}  // namespace preview
