// Pictures rebuilt from a packed texture and the mesh that unpacks it.
//
// A game may pack a picture into a smaller texture: it cuts the picture into
// pieces, lays them out tightly in the texture and keeps a mesh whose vertices
// hold, per corner of a piece, its place in the picture (position, in pixels from
// the picture's bottom-left corner) and in the texture (UV, 0 to 1 across the
// texture from its bottom-left corner). Rebuilding the picture maps every
// triangle of the mesh from texture space back to picture space.
//
// The rule, for any triangle:
//  - Picture pixel (x, y), counted from the bottom-left, has its centre at
//    (x + 0.5, y + 0.5). A triangle paints the pixels whose centres lie inside
//    it; a centre exactly on an edge belongs to the triangle on the edge's right
//    (above it, for a horizontal edge): a triangle's left and bottom edges are
//    inside, its right and top edges outside. So a centre on an edge that two
//    triangles share is painted once, and a piece with corners at x0 and x1
//    paints the columns whose centres lie in [x0, x1).
//  - The pixel takes the texel that the centre maps to by the triangle's affine
//    map (nearest: texel (i, j) covers [i, i + 1) x [j, j + 1) in texture pixels).
//    The mapped point is first rounded to 1/1024 of a texture pixel, so float
//    noise in the UVs cannot tip a point that lies on a texel border; a point
//    outside the texture takes the nearest edge texel.
//  - Triangles are painted in index order, a later one over an earlier one;
//    degenerate triangles paint nothing, and pixels no triangle covers stay
//    transparent (0, 0, 0, 0).
//  - Work is bounded by the picture: each triangle costs the rows whose centres its
//    bounding box spans inside the picture plus its area (at most the box's part
//    inside the picture); a triangle that spans no pixel centre of the picture costs
//    nothing and is passed over. Together the triangles may cost at most
//    MeshWorkLimit: 8 times the picture's pixels, plus 4 Mi for small pictures of
//    many triangles. Pieces that tile a picture cost about its pixels once; a mesh
//    painting the picture over and over is refused before anything is painted.
// For the pieces real paintings use (axis-aligned, one texture pixel to one
// picture pixel, whole-pixel corners) this is an exact copy, and it is done row by
// row with memory copies.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "image/image.h"

namespace img {

using Point2 = std::array<float, 2>;

// A triangle mesh over a texture: three vertex indices per triangle.
struct TextureMesh {
  std::span<const Point2> positions;  // picture pixels from the bottom-left corner
  std::span<const Point2> uvs;        // 0 to 1 across the texture, from its bottom-left
  std::span<const uint32_t> triangles;
};

// The picture a mesh paints, from the origin to its farthest vertex: the columns
// whose centres lie left of the largest x of any vertex a triangle uses, that is
// ceil(max x - 0.5) of them (at least 0), and likewise the rows. `below_origin` is
// set when a vertex lies left of or below the origin (that part is cut off).
struct MeshExtent {
  int width = 0;
  int height = 0;
  bool below_origin = false;
};

inline constexpr int kMeshWorkPerPixel = 8;
inline constexpr double kMeshWorkFloor = 1 << 22;
// The most the triangles of a width x height picture may cost (see above).
double MeshWorkLimit(int width, int height);

// Throws ImageError when a triangle names a vertex that does not exist or the
// extent leaves the int range.
MeshExtent MeasureMesh(const TextureMesh& mesh);

// The picture of width x height that the mesh paints from `texture`. The texture's
// rows are stored bottom row first (as Unity stores them); the picture comes out
// upright, top row first, as a picture read from a file. Throws ImageError for a
// triangle that names a missing vertex or a vertex that is no finite number, an
// empty texture when a triangle paints from it, a size past the picture budget
// (image/budget.h), or triangles that cost more than MeshWorkLimit; all of them
// before the picture's memory is taken. The work done is proportional to the
// triangles plus the pixels they paint. Thread-safe (no shared state).
Image RestoreFromMesh(const Image& texture, const TextureMesh& mesh, int width, int height);

}  // namespace img
