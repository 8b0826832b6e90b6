// Pictures rebuilt from a texture through a mesh: which pixels a triangle paints,
// which texel each takes, and the picture's size by the mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "image/image.h"
#include "image/mesh_restore.h"
#include "tests/image/hostile_meshes.h"

namespace {

using img::Point2;

// A texture whose every texel is distinct: (x, y, x ^ y, 255), stored bottom row first.
img::Image Numbered(int w, int h) {
  img::Image t = img::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = t.Row(y) + static_cast<size_t>(x) * 4;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x ^ y);
      p[3] = 255;
    }
  return t;
}

// A mesh of quads, each given by its picture corners and its texture corners (in
// texels) in the order bottom-left, bottom-right, top-right, top-left.
struct Quads {
  std::vector<Point2> positions, uvs;
  std::vector<uint32_t> triangles;
  int tw, th;

  void Add(const std::vector<Point2>& pos, const std::vector<Point2>& tex) {
    const uint32_t b = static_cast<uint32_t>(positions.size());
    for (int i = 0; i < 4; ++i) {
      positions.push_back(pos[i]);
      uvs.push_back({tex[i][0] / static_cast<float>(tw), tex[i][1] / static_cast<float>(th)});
    }
    triangles.insert(triangles.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
  img::TextureMesh View() const { return {positions, uvs, triangles}; }
};

std::vector<Point2> Box(float x, float y, float w, float h) {
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// The picture's pixel (x, y) counted from the bottom-left.
img::Rgba At(const img::Image& upright, int x, int y) {
  return upright.At(x, upright.height - 1 - y);
}
img::Rgba Texel(const img::Image& t, int x, int y) { return t.At(x, y); }

TEST(MeshRestore, AxisAlignedPiecesAreCopiedExactly) {
  const img::Image tex = Numbered(16, 8);
  Quads q{.tw = 16, .th = 8};
  q.Add(Box(0, 0, 5, 3), Box(11, 5, 5, 3));  // from the texture's top-right corner
  q.Add(Box(5, 0, 4, 6), Box(0, 0, 4, 6));
  q.Add(Box(0, 3, 5, 3), Box(4, 0, 5, 3));
  const img::MeshExtent e = img::MeasureMesh(q.View());
  EXPECT_EQ(e.width, 9);
  EXPECT_EQ(e.height, 6);
  EXPECT_FALSE(e.below_origin);
  const img::Image out = img::RestoreFromMesh(tex, q.View(), 10, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 10; ++x) {
      img::Rgba want{};
      if (x < 5 && y < 3)
        want = Texel(tex, 11 + x, 5 + y);
      else if (x >= 5 && x < 9 && y < 6)
        want = Texel(tex, x - 5, y);
      else if (x < 5 && y >= 3 && y < 6)
        want = Texel(tex, 4 + x, y - 3);
      EXPECT_EQ(At(out, x, y), want) << x << "," << y;
    }
}

TEST(MeshRestore, QuarterAndHalfTurnsAndMirrorsAreExact) {
  const img::Image tex = Numbered(8, 8);
  // Picture piece 4 x 2 at the origin, stored in the texture at (2, 3) turned.
  struct Case {
    const char* what;
    std::vector<Point2> tex_corners;  // for picture corners BL, BR, TR, TL
    // The texel for the piece's pixel (i, j).
    std::function<std::pair<int, int>(int, int)> texel;
  };
  const std::vector<Case> cases = {
      {"quarter turn",
       {{4, 3}, {4, 7}, {2, 7}, {2, 3}},
       [](int i, int j) {
         return std::pair{2 + (1 - j), 3 + i};
       }},
      {"half turn",
       {{6, 5}, {2, 5}, {2, 3}, {6, 3}},
       [](int i, int j) {
         return std::pair{2 + (3 - i), 3 + (1 - j)};
       }},
      {"mirrored",
       {{6, 3}, {2, 3}, {2, 5}, {6, 5}},
       [](int i, int j) {
         return std::pair{2 + (3 - i), 3 + j};
       }},
  };
  for (const Case& c : cases) {
    Quads q{.tw = 8, .th = 8};
    q.Add(Box(0, 0, 4, 2), c.tex_corners);
    const img::Image out = img::RestoreFromMesh(tex, q.View(), 4, 2);
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 4; ++i) {
        const auto [tx, ty] = c.texel(i, j);
        EXPECT_EQ(At(out, i, j), Texel(tex, tx, ty)) << c.what << " " << i << "," << j;
      }
  }
}

TEST(MeshRestore, CornersBetweenPixelsPaintTheColumnsWhoseCentresTheyCover) {
  const img::Image tex = Numbered(8, 8);
  // A one-to-one piece 3 x 2 whose corners lie `offset` pixels past whole numbers:
  // its pixels start at the first centre at or after the corner.
  struct Case {
    float offset;
    int first;  // first column and row painted
  };
  for (const Case c : {Case{0.25f, 1}, Case{0.5f, 1}, Case{0.75f, 2}}) {
    Quads q{.tw = 8, .th = 8};
    q.Add(Box(1 + c.offset, 1 + c.offset, 3, 2), Box(4, 5, 3, 2));
    const img::MeshExtent e = img::MeasureMesh(q.View());
    EXPECT_EQ(e.width, c.first + 3) << c.offset;
    EXPECT_EQ(e.height, c.first + 2) << c.offset;
    const img::Image out = img::RestoreFromMesh(tex, q.View(), 6, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= c.first && x < c.first + 3 && y >= c.first && y < c.first + 2;
        const img::Rgba want = inside ? Texel(tex, 4 + x - c.first, 5 + y - c.first) : img::Rgba{};
        EXPECT_EQ(At(out, x, y), want) << c.offset << ": " << x << "," << y;
      }
  }
}

TEST(MeshRestore, ACentreOnASharedEdgeGoesToTheTriangleOnItsRight) {
  // A 4 x 4 square cut along its rising diagonal, whose pixel centres (k + .5, k + .5)
  // lie on the cut. The lower-right triangle takes texel (0, 0), the upper-left
  // one texel (1, 0) (both stretched over the square).
  const img::Image tex = Numbered(2, 1);
  const std::vector<Point2> pos = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const std::vector<Point2> uv = {{0.1f, 0.5f}, {0.2f, 0.5f}, {0.3f, 0.5f},
                                  {0.9f, 0.5f}, {0.8f, 0.5f}, {0.7f, 0.5f}};
  const std::vector<Point2> positions = {pos[0], pos[1], pos[2], pos[0], pos[2], pos[3]};
  const std::vector<uint32_t> tri = {0, 1, 2, 3, 4, 5};
  const img::Image out = img::RestoreFromMesh(tex, {positions, uv, tri}, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const int want = x >= y ? 0 : 1;  // the diagonal itself belongs to the lower right
      EXPECT_EQ(At(out, x, y), Texel(tex, want, 0)) << x << "," << y;
    }
}

TEST(MeshRestore, EnlargedTrianglesTakeTheNearestTexel) {
  const img::Image tex = Numbered(4, 4);
  Quads q{.tw = 4, .th = 4};
  q.Add(Box(0, 0, 8, 8), Box(0, 0, 4, 4));    // twice the size
  q.Add(Box(8, 0, 3, 3), Box(-1, -1, 3, 3));  // reaches past the texture: edge texels
  const img::Image out = img::RestoreFromMesh(tex, q.View(), 11, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(out, x, y), Texel(tex, x / 2, y / 2)) << x << "," << y;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(At(out, 8 + x, y), Texel(tex, std::max(0, x - 1), std::max(0, y - 1)));
}

TEST(MeshRestore, SizeFollowsTheVerticesAndCutsOffWhatLiesBelowTheOrigin) {
  struct Case {
    float x0, x1;
    int width;
    bool below;
  };
  for (const Case c : {Case{0, 100.3f, 100, false}, Case{0, 100.5f, 100, false},
                       Case{0, 100.6f, 101, false}, Case{-5, 10, 10, true}}) {
    Quads q{.tw = 4, .th = 4};
    q.Add(Box(c.x0, 0, c.x1 - c.x0, 2), Box(0, 0, 1, 1));
    const img::MeshExtent e = img::MeasureMesh(q.View());
    EXPECT_EQ(e.width, c.width) << c.x1;
    EXPECT_EQ(e.height, 2);
    EXPECT_EQ(e.below_origin, c.below);
  }
  // What lies left of the origin is not painted.
  const img::Image tex = Numbered(8, 2);
  Quads q{.tw = 8, .th = 2};
  q.Add(Box(-3, 0, 8, 2), Box(0, 0, 8, 2));
  const img::Image out = img::RestoreFromMesh(tex, q.View(), 5, 2);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(At(out, x, 0), Texel(tex, x + 3, 0));
}

TEST(MeshRestore, RefusesMeshesThatDoNotHold) {
  const img::Image tex = Numbered(4, 4);
  const std::vector<Point2> pos = {{0, 0}, {1, 0}, {0, 1}};
  const std::vector<Point2> nan = {{0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {0, 1}};
  const std::vector<uint32_t> ok = {0, 1, 2}, missing = {0, 1, 3}, partial = {0, 1};
  EXPECT_THROW(img::RestoreFromMesh(tex, {pos, pos, missing}, 2, 2), img::ImageError);
  EXPECT_THROW(img::RestoreFromMesh(tex, {pos, pos, partial}, 2, 2), img::ImageError);
  EXPECT_THROW(img::RestoreFromMesh(tex, {nan, pos, ok}, 2, 2), img::ImageError);
  EXPECT_THROW(img::MeasureMesh({pos, std::span<const Point2>(pos).first(2), ok}), img::ImageError);
  EXPECT_THROW(img::RestoreFromMesh(img::Image{}, {pos, pos, ok}, 2, 2), img::ImageError);
  // A degenerate triangle paints nothing.
  const std::vector<Point2> flat = {{0, 0}, {1, 0}, {2, 0}};
  EXPECT_EQ(img::RestoreFromMesh(tex, {flat, flat, ok}, 2, 2), img::Create(2, 2));
}

// Work is bounded by the picture: meshes that would paint it over and over, or
// reach far past the budget, are refused before the picture is made; triangles that
// paint nothing cost nothing.
TEST(MeshRestore, HostileMeshesAreRefusedBeforeThePictureIsMade) {
  const img::Image tex = Numbered(4, 4);
  struct Case {
    const char* what;
    hostile::MeshArrays mesh;
    int width, height;
    const char* message;
  };
  const Case cases[] = {
      {"10,000 quads over 4096 x 4096", hostile::OverdrawQuads(10000, 4096), 4096, 4096,
       "times over: refused"},
      {"100 quads over 4096 x 4096", hostile::OverdrawQuads(100, 4096), 4096, 4096,
       "times over: refused"},
      {"13 quads over 1024 x 1024", hostile::OverdrawQuads(13, 1024), 1024, 1024,
       "times over: refused"},
      {"10^9 x 1", hostile::RowBomb(1e9f), 1000000000, 1, "past the budget"},
      {"16385 x 16385", hostile::OverdrawQuads(1, 16385), 16385, 16385, "past the budget"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const img::MeshExtent e = img::MeasureMesh(c.mesh.View());
    EXPECT_EQ(e.width, c.width);
    EXPECT_EQ(e.height, c.height);
    try {
      img::RestoreFromMesh(tex, c.mesh.View(), e.width, e.height);
      ADD_FAILURE() << "restored";
    } catch (const img::ImageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(MeshRestore, OverdrawWithinTheLimitAndSliversThatPaintNothingRestoreAsOnce) {
  const img::Image tex = Numbered(4, 4);
  // A quad over the whole picture, then again: the later one paints the same texels.
  const hostile::MeshArrays once = hostile::OverdrawQuads(1, 1024);
  const img::Image want = img::RestoreFromMesh(tex, once.View(), 1024, 1024);
  EXPECT_EQ(At(want, 0, 0), Texel(tex, 0, 0));
  EXPECT_EQ(At(want, 1023, 1023), Texel(tex, 3, 3));
  EXPECT_EQ(img::RestoreFromMesh(tex, hostile::OverdrawQuads(10, 1024).View(), 1024, 1024), want);
  // 100,000 slivers between two columns of pixel centres, each over every row, paint
  // nothing: only the row of the quad at the bottom is painted.
  const hostile::MeshArrays slivers = hostile::SliversPaintingNothing(100000, 4096);
  const img::MeshExtent e = img::MeasureMesh(slivers.View());
  ASSERT_EQ(e.width, 4096);
  ASSERT_EQ(e.height, 4096);
  hostile::MeshArrays row;
  row.Quad(0, 0, 4096, 1);
  const img::Image painted = img::RestoreFromMesh(tex, slivers.View(), e.width, e.height);
  EXPECT_EQ(painted, img::RestoreFromMesh(tex, row.View(), 4096, 4096));
  EXPECT_NE(At(painted, 5, 0), img::Rgba{});
  EXPECT_EQ(At(painted, 5, 1), img::Rgba{});
}

}  // namespace
