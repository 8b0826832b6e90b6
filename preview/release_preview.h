// Fitting any picture into the 864 x 540 preview, and the toolkit bitmaps of the
// preview canvas.
#pragma once

#include <wx/bitmap.h>

#include <cstdint>
#include <span>

#include "image/image.h"

namespace preview {

// Where a w x h picture lands on the 864 x 540 preview: its fitted size and the
// top-left corner. The width is w / h * 540 (double precision, rounded to nearest,
// ties to even); when that exceeds 864 the width is 864 and the height
// h / w * 864, rounded the same way. The corner is half the free space on each
// axis, ties to even. A fitted side that would be 0 pixels is 1 pixel.
// Requires w >= 1 and h >= 1 (throws std::invalid_argument otherwise).
struct Fit {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  bool operator==(const Fit&) const = default;
};
Fit FitGeometry(int w, int h);

// The same fit into a bounds_w x bounds_h view of any size: FitGeometry(w, h) is
// FitInto(w, h, 864, 540). Also requires bounds_w >= 1 and bounds_h >= 1.
Fit FitInto(int w, int h, int bounds_w, int bounds_h);

// The 864 x 540 RGBA canvas: transparent black with the picture, Lanczos-resized to
// its fitted size (unchanged when it has that size already), pasted at its corner.
img::Image FitPreview(const img::Image& picture);

// ReleasePreview: the fitted canvas as a bitmap with an alpha channel.
wxBitmap ReleasePreview(const img::Image& picture);

// A bitmap without alpha from RGB bytes (width * height * 3, rows from the top).
wxBitmap BitmapFromRgb(int width, int height, std::span<const uint8_t> rgb);

// A bitmap with alpha from an RGBA image (colours not premultiplied).
wxBitmap BitmapFromRgba(const img::Image& image);

}  // namespace preview
