// Normalising one layer image to its layer's geometry.
//
// Thread safety: no state; calls may run on several threads at once.
#pragma once

#include <array>
#include <cstdint>

#include "base/decimal.h"
#include "image/image.h"

namespace painting {

// What loading needs of a layer: the sprite's raw size, the node's stretch size and
// its scale (x, y), as exact decimals from the layout.
struct LayerGeometry {
  base::Decimal raw_w, raw_h;
  base::Decimal stretch_w, stretch_h;
  base::Decimal scale_x = 1, scale_y = 1;
};

// Margins around the base layer, in the order left, top, right, bottom; each >= 0.
using Margins = std::array<int, 4>;

// Per axis: the decimal size with its fraction dropped if it is at least n, else n.
int AtLeast(const base::Decimal& size, int n);
// n times the scale (28-digit product), rounded half to even.
int Scaled(int n, const base::Decimal& scale);

// The image (upright, RGBA) normalised to its layer:
//  1. padded with transparent rows above and columns to the right up to the raw size;
//  2. stretched (Lanczos) up to the stretch size, each axis on its own, never shrunk;
//  3. resized (Lanczos) by the scale, the products rounded half to even;
//  4. for the base layer (margins given), set on a transparent canvas enlarged by the
//     margins, its top-left corner at (left, top).
// Steps that leave the size as it is leave the pixels as they are. Throws
// img::ImageError when a scaled size comes out below one pixel, or when the image
// or a size it would take is past the picture budget (image/budget.h: no layer on
// its way to its size may pass 16384 pixels a side or 1 GiB), checked before the
// memory is taken, with a message that names the size. A layout that asks for more,
// such as a layer placed far outside the painting, is refused so.
img::Image NormaliseLayer(img::Image image, const LayerGeometry& geometry,
                          const Margins* margins);

}  // namespace painting
