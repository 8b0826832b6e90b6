/*
 * Computes where a picture lands inside a given area and turns RGB or RGBA pixels into toolkit
 * bitmaps. FitPreview uses the geometry to paste a picture, resized if necessary, onto a
 * fixed-size transparent canvas, and ReleasePreview converts that canvas to a bitmap. Invalid
 * sizes and short buffers are reported by exceptions.
 */
#include "preview/release_preview.h"

#include <wx/image.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "preview/placeholder.h"

namespace preview {
namespace {

// Nearest integer, ties to even (the default floating-point rounding mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

Fit FitInto(int w, int h, int bounds_w, int bounds_h) {
  if (w < 1 || h < 1) throw std::invalid_argument("preview: a picture needs at least 1 x 1 pixels");
  if (bounds_w < 1 || bounds_h < 1) throw std::invalid_argument("preview: an empty view");
  Fit fit;
  // Height is tried first: 100 x 50 in 864 x 540 would be 1080 wide, which is too much, so the
  // width becomes 864 and the height 432. A 50 x 100 picture stays at 270 x 540.
  fit.width = RoundEven(static_cast<double>(w) / static_cast<double>(h) * bounds_h);
  fit.height = bounds_h;
  if (fit.width > bounds_w) {
    fit.width = bounds_w;
    fit.height = RoundEven(static_cast<double>(h) / static_cast<double>(w) * bounds_w);
  }
  // A 1 x 10000 picture would round to a width of 0 (0.054).
  if (fit.width < 1) fit.width = 1;
  if (fit.height < 1) fit.height = 1;
  // Half pixels go to the even side: 107 free pixels give 54, 105 give 52.
  fit.x = RoundEven((bounds_w - fit.width) / 2.0);
  fit.y = RoundEven((bounds_h - fit.height) / 2.0);
  return fit;
}

Fit FitGeometry(int w, int h) { return FitInto(w, h, kPreviewWidth, kPreviewHeight); }

img::Image FitPreview(const img::Image& picture) {
  const Fit fit = FitGeometry(picture.width, picture.height);
  img::Image canvas = img::Create(kPreviewWidth, kPreviewHeight, {0, 0, 0, 0});
  if (fit.width == picture.width && fit.height == picture.height) {
    img::Paste(canvas, picture, fit.x, fit.y);
  } else {
    img::Paste(canvas, img::Resize(picture, fit.width, fit.height), fit.x, fit.y);
  }
  return canvas;
}

wxBitmap BitmapFromRgb(int width, int height, std::span<const uint8_t> rgb) {
  const size_t n = static_cast<size_t>(width) * height * 3;
  // Checked before the copy, which reads n bytes; extra bytes are ignored.
  if (rgb.size() < n) throw std::invalid_argument("preview: too few colour bytes for a bitmap");
  // wxImage takes ownership of malloc'ed buffers.
  auto* data = static_cast<unsigned char*>(std::malloc(n));
  if (!data) throw std::bad_alloc();
  std::memcpy(data, rgb.data(), n);
  wxImage image(width, height, data, false);
  return wxBitmap(image);
}

wxBitmap BitmapFromRgba(const img::Image& image) {
  const size_t n = static_cast<size_t>(image.width) * image.height;
  auto* rgb = static_cast<unsigned char*>(std::malloc(n * 3));
  auto* alpha = static_cast<unsigned char*>(std::malloc(n));
  // Either allocation may have failed alone; free accepts a null pointer, so both can be released
  // without a test.
  if (!rgb || !alpha) {
    std::free(rgb);
    std::free(alpha);
    throw std::bad_alloc();
  }
  for (size_t i = 0; i < n; ++i) {
    rgb[i * 3] = image.px[i * 4];
    rgb[i * 3 + 1] = image.px[i * 4 + 1];
    rgb[i * 3 + 2] = image.px[i * 4 + 2];
    alpha[i] = image.px[i * 4 + 3];
  }
  // The final false makes the image the owner of both buffers, so they are not freed here.
  wxImage wx(image.width, image.height, rgb, alpha, false);
  return wxBitmap(wx);
}

wxBitmap ReleasePreview(const img::Image& picture) { return BitmapFromRgba(FitPreview(picture)); }

}  // namespace preview
