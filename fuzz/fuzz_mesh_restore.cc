// libFuzzer target: mesh restoring. The input is read as hostile::MeshRestoreInput
// writes it (tests/image/hostile_meshes.h): the texture's size, the vertices and the
// triangles. The mesh is measured and, when its picture is within the picture budget
// and small enough to fuzz quickly, restored; a refusal is an ImageError.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/budget.h"
#include "image/image.h"
#include "image/mesh_restore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const int tw = data[0], th = data[1];
  uint32_t count;
  std::memcpy(&count, data + 2, 4);
  const size_t vertex_bytes = size - 6;
  if (count > vertex_bytes / 16) return 0;
  std::vector<img::Point2> positions(count), uvs(count);
  const uint8_t* p = data + 6;
  for (uint32_t i = 0; i < count; ++i, p += 16) {
    std::memcpy(positions[i].data(), p, 8);
    std::memcpy(uvs[i].data(), p + 8, 8);
  }
  std::vector<uint32_t> triangles((data + size - p) / 4);
  if (!triangles.empty()) std::memcpy(triangles.data(), p, triangles.size() * 4);
  img::Image texture = img::Create(tw, th);
  for (size_t i = 0; i < texture.px.size(); ++i) texture.px[i] = static_cast<uint8_t>(i * 37);
  try {
    const img::TextureMesh mesh{positions, uvs, triangles};
    const img::MeshExtent extent = img::MeasureMesh(mesh);
    // Pictures up to the budget are restored by the program; here only small ones,
    // so that each input stays quick.
    const int width = extent.width > 512 ? 512 : extent.width;
    const int height = extent.height > 512 ? 512 : extent.height;
    const img::Image out = img::RestoreFromMesh(texture, mesh, width, height);
    if (out.width != width || out.height != height) __builtin_trap();
  } catch (const img::ImageError&) {
  }
  return 0;
}
