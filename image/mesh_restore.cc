#include "image/mesh_restore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "image/budget.h"

namespace img {
namespace {

struct Vec {
  double x = 0, y = 0;
};

// Texture points are rounded to this fraction of a texel before they are sampled.
constexpr double kSnap = 1024;
// How far a triangle's map may be from a whole-pixel shift and still count as one:
// within it, sampling the shifted centre gives the shifted texel anyway.
constexpr double kShiftTolerance = 1.0 / 64;

const Point2& VertexOf(std::span<const Point2> v, uint32_t i, const char* what) {
  if (i >= v.size()) {
    throw ImageError(std::string("mesh triangle names vertex ") + std::to_string(i) + ", but the " +
                     what + " hold " + std::to_string(v.size()));
  }
  const Point2& p = v[i];
  if (!std::isfinite(p[0]) || !std::isfinite(p[1])) {
    throw ImageError(std::string("mesh vertex ") + std::to_string(i) + " has a " + what +
                     " that is not a finite number");
  }
  return p;
}

// The first column (or row) whose centre is at or beyond `bound`, as a double that
// may lie outside the int range.
double FirstCentreAtOrAfter(double bound) { return std::ceil(bound - 0.5); }

// One edge of a counter-clockwise triangle. E(p) > 0 left of it, inside the
// triangle; E(p) == 0 on it, inside when the edge is a left or bottom one.
struct Edge {
  Vec a, d;
  bool inclusive = false;

  double Eval(double x, double y) const { return d.x * (y - a.y) - d.y * (x - a.x); }
  bool Holds(double x, double y) const {
    const double e = Eval(x, y);
    return e > 0 || (e == 0 && inclusive);
  }
};

class TrianglePainter {
 public:
  TrianglePainter(const Image& texture, Image& out) : tex_(texture), out_(out) {}

  void Paint(Vec p0, Vec p1, Vec p2, Vec t0, Vec t1, Vec t2) {
    double area = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    if (area == 0 || !std::isfinite(area)) return;
    if (area < 0) {
      std::swap(p1, p2);
      std::swap(t1, t2);
      area = -area;
    }
    if (tex_.width <= 0 || tex_.height <= 0) {
      throw ImageError("a mesh maps an empty texture");
    }
    const Vec p[3] = {p0, p1, p2};
    for (int i = 0; i < 3; ++i) {
      const Vec& a = p[i];
      const Vec& b = p[(i + 1) % 3];
      edges_[i].a = a;
      edges_[i].d = {b.x - a.x, b.y - a.y};
      edges_[i].inclusive = edges_[i].d.y < 0 || (edges_[i].d.y == 0 && edges_[i].d.x > 0);
    }
    // The affine map from picture to texture: t = t0 + s (t1 - t0) + r (t2 - t0),
    // with p = p0 + s (p1 - p0) + r (p2 - p0).
    const Vec e1{p1.x - p0.x, p1.y - p0.y}, e2{p2.x - p0.x, p2.y - p0.y};
    const Vec f1{t1.x - t0.x, t1.y - t0.y}, f2{t2.x - t0.x, t2.y - t0.y};
    // s = (x' e2.y - y' e2.x) / area, r = (y' e1.x - x' e1.y) / area, x' = x - p0.x.
    const double sx = e2.y / area, sy = -e2.x / area;
    const double rx = -e1.y / area, ry = e1.x / area;
    ax_ = sx * f1.x + rx * f2.x;
    bx_ = sy * f1.x + ry * f2.x;
    ay_ = sx * f1.y + rx * f2.y;
    by_ = sy * f1.y + ry * f2.y;
    cx_ = t0.x - ax_ * p0.x - bx_ * p0.y;
    cy_ = t0.y - ay_ * p0.x - by_ * p0.y;

    // A whole-pixel shift: every corner's texture point is its picture point moved by
    // the same whole numbers.
    const double dx = std::round(t0.x - p0.x), dy = std::round(t0.y - p0.y);
    shift_ = true;
    for (int i = 0; i < 3; ++i) {
      const Vec& t = i == 0 ? t0 : i == 1 ? t1 : t2;
      shift_ = shift_ && std::fabs(t.x - p[i].x - dx) < kShiftTolerance &&
               std::fabs(t.y - p[i].y - dy) < kShiftTolerance;
    }
    shift_x_ = dx;
    shift_y_ = dy;

    const double min_y = std::min({p0.y, p1.y, p2.y}), max_y = std::max({p0.y, p1.y, p2.y});
    const double rows = out_.height;
    const double first = std::clamp(FirstCentreAtOrAfter(min_y), 0.0, rows);
    const double last = std::clamp(FirstCentreAtOrAfter(max_y) + 1, 0.0, rows);
    for (int y = static_cast<int>(first); y < static_cast<int>(last); ++y) PaintRow(y);
  }

 private:
  bool LowerHolds(int x, double yc) const {
    for (const Edge& e : edges_)
      if (e.d.y < 0 && !e.Holds(x + 0.5, yc)) return false;
    return true;
  }
  bool UpperHolds(int x, double yc) const {
    for (const Edge& e : edges_)
      if (e.d.y > 0 && !e.Holds(x + 0.5, yc)) return false;
    return true;
  }

  void PaintRow(int y) {
    const double yc = y + 0.5;
    const double width = out_.width;
    double lo = 0, hi = width;
    for (const Edge& e : edges_) {
      if (e.d.y == 0) {
        if (!e.Holds(e.a.x, yc)) return;
        continue;
      }
      // Where the edge crosses the row's centre line.
      const double root = e.a.x + e.d.x * (yc - e.a.y) / e.d.y;
      if (e.d.y < 0) {
        lo = std::max(lo, std::clamp(FirstCentreAtOrAfter(root), -1.0, width + 1));
      } else {
        hi = std::min(hi, std::clamp(FirstCentreAtOrAfter(root), -1.0, width + 1));
      }
    }
    int x0 = static_cast<int>(std::max(lo, 0.0));
    int x1 = static_cast<int>(std::min(hi, width));
    // The division above may be a hair off where a centre lies on an edge: settle
    // the ends with the edge functions themselves.
    while (x0 > 0 && LowerHolds(x0 - 1, yc)) --x0;
    while (x0 < x1 && !LowerHolds(x0, yc)) ++x0;
    while (x1 < out_.width && UpperHolds(x1, yc)) ++x1;
    while (x1 > x0 && !UpperHolds(x1 - 1, yc)) --x1;
    if (x0 >= x1) return;

    uint8_t* row = out_.Row(out_.height - 1 - y);
    if (shift_) {
      const double sy = y + shift_y_;
      const double sx0 = x0 + shift_x_, sx1 = x1 + shift_x_;
      if (sy >= 0 && sy < tex_.height && sx0 >= 0 && sx1 <= tex_.width) {
        std::memcpy(row + static_cast<size_t>(x0) * 4,
                    tex_.Row(static_cast<int>(sy)) + static_cast<size_t>(sx0) * 4,
                    static_cast<size_t>(x1 - x0) * 4);
        return;
      }
    }
    const double row_x = bx_ * yc + cx_, row_y = by_ * yc + cy_;
    for (int x = x0; x < x1; ++x) {
      const double xc = x + 0.5;
      const int tx = Texel(ax_ * xc + row_x, tex_.width);
      const int ty = Texel(ay_ * xc + row_y, tex_.height);
      std::memcpy(row + static_cast<size_t>(x) * 4, tex_.Row(ty) + static_cast<size_t>(tx) * 4, 4);
    }
  }

  static int Texel(double t, int size) {
    const double snapped = std::floor(std::nearbyint(t * kSnap) / kSnap);
    if (!(snapped >= 0)) return 0;  // also NaN
    if (snapped >= size) return size - 1;
    return static_cast<int>(snapped);
  }

  const Image& tex_;
  Image& out_;
  Edge edges_[3];
  double ax_ = 0, bx_ = 0, cx_ = 0, ay_ = 0, by_ = 0, cy_ = 0;
  bool shift_ = false;
  double shift_x_ = 0, shift_y_ = 0;
};

// How many rows (or columns) of a picture `size` pixels high (wide) have their
// centres in [low, high], clipped to the picture: 0 when no centre there can be
// painted.
double CentresBetween(double low, double high, int size) {
  const double first = std::clamp(FirstCentreAtOrAfter(low), 0.0, double(size));
  const double end = std::clamp(std::floor(high - 0.5) + 1, 0.0, double(size));
  return std::max(0.0, end - first);
}

void CheckTriangles(const TextureMesh& mesh) {
  if (mesh.triangles.size() % 3 != 0) {
    throw ImageError("mesh triangle list of " + std::to_string(mesh.triangles.size()) +
                     " indices is not whole triangles");
  }
}

}  // namespace

double MeshWorkLimit(int width, int height) {
  return double(kMeshWorkPerPixel) * std::max(width, 0) * std::max(height, 0) + kMeshWorkFloor;
}

MeshExtent MeasureMesh(const TextureMesh& mesh) {
  CheckTriangles(mesh);
  double max_x = 0, max_y = 0;
  MeshExtent extent;
  for (const uint32_t i : mesh.triangles) {
    const Point2& p = VertexOf(mesh.positions, i, "positions");
    VertexOf(mesh.uvs, i, "UVs");
    max_x = std::max<double>(max_x, p[0]);
    max_y = std::max<double>(max_y, p[1]);
    if (p[0] < 0 || p[1] < 0) extent.below_origin = true;
  }
  const double w = std::max(0.0, FirstCentreAtOrAfter(max_x));
  const double h = std::max(0.0, FirstCentreAtOrAfter(max_y));
  if (w > INT_MAX || h > INT_MAX) {
    throw ImageError("mesh reaches beyond the picture size range");
  }
  extent.width = static_cast<int>(w);
  extent.height = static_cast<int>(h);
  return extent;
}

Image RestoreFromMesh(const Image& texture, const TextureMesh& mesh, int width, int height) {
  CheckTriangles(mesh);
  CheckPictureBudget(width, height, "a picture restored from a mesh");
  const double tw = texture.width, th = texture.height;
  struct Corners {
    Vec p[3], t[3];
  };
  const auto corners = [&](size_t k) {
    Corners c;
    for (int i = 0; i < 3; ++i) {
      const uint32_t v = mesh.triangles[k + static_cast<size_t>(i)];
      const Point2& pos = VertexOf(mesh.positions, v, "positions");
      const Point2& uv = VertexOf(mesh.uvs, v, "UVs");
      c.p[i] = {pos[0], pos[1]};
      c.t[i] = {uv[0] * tw, uv[1] * th};
    }
    return c;
  };
  // What painting a triangle costs: it is clipped to the picture by the rows and
  // columns whose centres its bounding box holds; one that holds none (off the
  // picture, or between two centres) or has no area costs nothing and is passed
  // over at once.
  const auto cost = [&](const Corners& c) {
    const double cross = (c.p[1].x - c.p[0].x) * (c.p[2].y - c.p[0].y) -
                         (c.p[1].y - c.p[0].y) * (c.p[2].x - c.p[0].x);
    if (cross == 0 || !std::isfinite(cross)) return 0.0;  // degenerate: paints nothing
    const double rows = CentresBetween(std::min({c.p[0].y, c.p[1].y, c.p[2].y}),
                                       std::max({c.p[0].y, c.p[1].y, c.p[2].y}), height);
    const double columns = CentresBetween(std::min({c.p[0].x, c.p[1].x, c.p[2].x}),
                                          std::max({c.p[0].x, c.p[1].x, c.p[2].x}), width);
    if (rows == 0 || columns == 0) return 0.0;
    return rows + std::min(std::fabs(cross) / 2, rows * columns);
  };
  // First the whole cost, before the picture's memory is taken.
  double work = 0;
  const double limit = MeshWorkLimit(width, height);
  for (size_t k = 0; k + 2 < mesh.triangles.size(); k += 3) {
    work += cost(corners(k));
    if (work > limit) {
      throw ImageError("a mesh of " + std::to_string(mesh.triangles.size() / 3) +
                       " triangles paints its " + std::to_string(width) + " x " +
                       std::to_string(height) + " picture more than " +
                       std::to_string(kMeshWorkPerPixel) + " times over: refused");
    }
  }
  Image out = Create(width, height);
  TrianglePainter painter(texture, out);
  for (size_t k = 0; k + 2 < mesh.triangles.size(); k += 3) {
    const Corners c = corners(k);
    if (cost(c) > 0) painter.Paint(c.p[0], c.p[1], c.p[2], c.t[0], c.t[1], c.t[2]);
  }
  return out;
}

}  // namespace img
