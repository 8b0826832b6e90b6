// libFuzzer target: reading a Mesh from its object dump and decoding its triangles.
// The input is the dump's text; its lines go to ReadMeshFields and DecodeMesh with
// the dump's own vertex bytes. A refusal is a base::DataError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/data_error.h"
#include "bundle/dump.h"
#include "bundle/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bundle::Lines lines;
  std::string line;
  for (size_t i = 0; i < size; ++i) {
    line += static_cast<char>(data[i]);
    if (data[i] == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line + "\n");
  try {
    const bundle::MeshFields fields = bundle::ReadMeshFields(lines);
    const bundle::MeshTriangles t = bundle::DecodeMesh(fields, fields.vertex_bytes);
    for (const uint32_t i : t.triangles) {
      if (i >= t.positions.size() || i >= t.uvs.size()) __builtin_trap();
    }
  } catch (const base::DataError&) {
  }
  return 0;
}
