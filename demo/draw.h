// A few anti-aliased shapes for the demo pictures, laid over an RGBA image with
// straight alpha ("over"). Coordinates are in pixels of the stored rows, row 0 at
// the top as the pictures are drawn; a pixel's centre is (x + 0.5, y + 0.5).
#pragma once

#include <functional>

#include "image/image.h"

namespace demo {

struct Colour {
  double r = 0, g = 0, b = 0, a = 255;  // 0..255 each
};

// Linear mix of two colours, t in [0, 1].
Colour Mix(Colour from, Colour to, double t);

// Lays `c` with the given coverage (0..1) over pixel (x, y); outside pixels are
// ignored.
void Blend(img::Image& image, int x, int y, Colour c, double coverage);

// Fills every pixel whose signed distance (negative inside, in pixels) from a shape
// is below 0.5, with coverage falling off over one pixel at the edge; `paint` gives
// the colour at a pixel centre.
void FillShape(img::Image& image, const std::function<double(double x, double y)>& distance,
               const std::function<Colour(double x, double y)>& paint);

// Signed distances of basic shapes.
std::function<double(double, double)> Ellipse(double cx, double cy, double rx, double ry);
std::function<double(double, double)> RoundedRect(double left, double top, double right,
                                                  double bottom, double radius);
// The band between two ellipses with the same centre.
std::function<double(double, double)> EllipseRing(double cx, double cy, double rx, double ry,
                                                  double width);

// A solid colour, and a colour running from `top` at y0 to `bottom` at y1.
std::function<Colour(double, double)> Solid(Colour c);
std::function<Colour(double, double)> VerticalGradient(double y0, Colour top, double y1,
                                                       Colour bottom);

}  // namespace demo
