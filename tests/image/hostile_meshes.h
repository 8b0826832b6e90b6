// Hostile meshes for mesh restoring, each named after the fault it shows: a mesh
// that paints its picture over and over, slivers that paint nothing but span every
// row, and a mesh that reaches far along one axis. The tests check that each is
// refused or done at once; fuzz/make_seeds writes them into the mesh corpus.
// Header-only, no gtest.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/mesh_restore.h"

namespace hostile {

// A mesh's arrays, owned.
struct MeshArrays {
  std::vector<img::Point2> positions, uvs;
  std::vector<uint32_t> triangles;
  img::TextureMesh View() const { return {positions, uvs, triangles}; }

  // A quad of two triangles from picture corners (x0, y0)-(x1, y1) over the whole texture.
  void Quad(float x0, float y0, float x1, float y1) {
    const auto b = static_cast<uint32_t>(positions.size());
    positions.insert(positions.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    uvs.insert(uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    triangles.insert(triangles.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
};

// `quads` quads each covering the whole side x side picture: every pixel painted
// 2 x quads times over (10,000 quads over 4096 x 4096 ran for minutes).
inline MeshArrays OverdrawQuads(int quads, int side) {
  MeshArrays m;
  for (int i = 0; i < quads; ++i) m.Quad(0, 0, static_cast<float>(side), static_cast<float>(side));
  return m;
}

// `count` thin triangles between two columns of pixel centres, each from the bottom
// to the top of a side x side picture: none paints a pixel, each spans every row
// (100,000 of them over 4096 x 4096 took 15 s). A quad at the corner sets the size.
inline MeshArrays SliversPaintingNothing(int count, int side) {
  MeshArrays m;
  m.Quad(0, 0, static_cast<float>(side), 1);
  for (int i = 0; i < count; ++i) {
    const auto b = static_cast<uint32_t>(m.positions.size());
    const float x = static_cast<float>(i % side) + 0.6f;
    m.positions.insert(m.positions.end(),
                       {{x, 0}, {x + 0.3f, 0}, {x + 0.15f, static_cast<float>(side)}});
    m.uvs.insert(m.uvs.end(), {{0, 0}, {1, 0}, {0.5f, 1}});
    m.triangles.insert(m.triangles.end(), {b, b + 1, b + 2});
  }
  return m;
}

// One quad `width` pixels wide and one high (10^9 x 1 took 7.8 GB before it was
// refused).
inline MeshArrays RowBomb(float width) {
  MeshArrays m;
  m.Quad(0, 0, width, 1);
  return m;
}

// The input of fuzz_mesh_restore: texture width and height (one byte each), the
// vertex count (four bytes), per vertex x, y, u, v (float32), then the triangle
// indices (four bytes each), all little-endian.
inline std::vector<uint8_t> MeshRestoreInput(const MeshArrays& m, uint8_t texture_width,
                                             uint8_t texture_height) {
  std::vector<uint8_t> out = {texture_width, texture_height};
  const auto put = [&out](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  const auto count = static_cast<uint32_t>(m.positions.size());
  put(&count, 4);
  for (size_t i = 0; i < m.positions.size(); ++i) {
    put(m.positions[i].data(), 8);
    put(m.uvs[i].data(), 8);
  }
  put(m.triangles.data(), m.triangles.size() * 4);
  return out;
}

}  // namespace hostile
