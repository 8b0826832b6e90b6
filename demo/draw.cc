/*
 * Pictures are built by painting shapes over one another in the same image. A shape is a closure
 * giving a signed distance, a paint a closure giving a colour; FillShape samples them at pixel
 * centres and passes the result to Blend, which changes the pixel in place. Later fills therefore
 * cover earlier ones.
 */
#include "demo/draw.h"

#include <algorithm>
#include <cmath>

namespace demo {

Colour Mix(Colour from, Colour to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

void Blend(img::Image& image, int x, int y, Colour c, double coverage) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  uint8_t* p = image.Row(y) + x * 4;
  const double sa = c.a / 255.0 * std::clamp(coverage, 0.0, 1.0);
  const double da = p[3] / 255.0;
  // Colours are weighted by their alphas and divided by this result alpha again. An opaque colour
  // at coverage 0.5 on an empty pixel gives oa = 0.5, so its colour is stored undimmed with alpha
  // 128.
  const double oa = sa + da * (1 - sa);
  if (oa <= 0) return;
  const double src[3] = {c.r, c.g, c.b};
  for (int k = 0; k < 3; ++k) {
    const double v = (src[k] * sa + p[k] * da * (1 - sa)) / oa;
    p[k] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  }
  p[3] = static_cast<uint8_t>(std::lround(oa * 255));
}

void FillShape(img::Image& image, const std::function<double(double, double)>& distance,
               const std::function<Colour(double, double)>& paint) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // Distance 0 gives half coverage, 0.2 outside gives 0.3, and half a pixel inside gives 1.
      const double coverage = std::clamp(0.5 - distance(cx, cy), 0.0, 1.0);
      if (coverage > 0) Blend(image, x, y, paint(cx, cy), coverage);
    }
  }
}

std::function<double(double, double)> Ellipse(double cx, double cy, double rx, double ry) {
  return [=](double x, double y) {
    // Distance to the ellipse, scaled from the unit circle: exact enough near its edge.
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    const double k = std::hypot(dx, dy);
    // At the centre the gradient is zero too, and the last line would compute 0 / 0.
    if (k == 0) return -std::min(rx, ry);
    const double gx = dx / rx, gy = dy / ry;  // gradient of k, up to the factor 1/k
    // For a circle of radius 10 and a point 12 from its centre, k = 1.2 and the gradient term is
    // 0.12, giving 0.2 * 1.2 / 0.12 = 2 pixels.
    return (k - 1) * k / std::hypot(gx, gy);
  };
}

std::function<double(double, double)> RoundedRect(double left, double top, double right,
                                                  double bottom, double radius) {
  return [=](double x, double y) {
    // Half sides of the rectangle shrunk by the radius; taking the radius off the distance to that
    // core rounds the corners.
    const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
    const double qx = std::abs(x - (left + right) / 2) - hx;
    const double qy = std::abs(y - (top + bottom) / 2) - hy;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
           radius;
  };
}

std::function<double(double, double)> EllipseRing(double cx, double cy, double rx, double ry,
                                                  double width) {
  const auto outer = Ellipse(cx, cy, rx, ry);
  const auto inner = Ellipse(cx, cy, rx - width, ry - width);
  // A point is in the band when inside the outer ellipse and outside the inner one, so the larger
  // value decides. The width must stay below both radii, because Ellipse divides by them.
  return [=](double x, double y) { return std::max(outer(x, y), -inner(x, y)); };
}

std::function<Colour(double, double)> Solid(Colour c) {
  return [=](double, double) { return c; };
}

std::function<Colour(double, double)> VerticalGradient(double y0, Colour top, double y1,
                                                       Colour bottom) {
  // Mix clamps t, so rows beyond y0 and y1 keep the end colours; the two must differ.
  return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

}  // namespace demo
