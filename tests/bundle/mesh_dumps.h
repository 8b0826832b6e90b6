// Mesh dumps in binary2text's layout, built from their pieces, for the mesh
// decoding tests and the fuzz corpus; and the hostile ones, each named after the
// fault it shows. Header-only, no gtest.
#pragma once

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "bundle/dump.h"

namespace meshdumps {

// A mesh dump in binary2text's layout, with the given pieces.
inline std::string MeshDumpText(const std::string& channels, const std::string& vertex_bytes,
                                const std::string& submesh, const std::string& index_bytes,
                                int index_format = 0) {
  return
      "Mesh\n\tm_Name \"m\" (string)\n\tm_SubMeshes  (vector)\n\t\tsize 1 (int)\n" + submesh +
      "\tm_IndexFormat " + std::to_string(index_format) + " (int)\n" +
      "\tm_IndexBuffer  (vector)\n\t\tsize 0 (int)\n\t\tdata (UInt8) #0: " + index_bytes +
      "\n\tm_VertexData  (VertexData)\n\t\tm_VertexCount 3 (unsigned int)\n" +
      "\t\tm_Channels  (vector)\n" + channels +
      "\t\tsize 0 (int)\n\t\tdata (UInt8) #0: " + vertex_bytes + "\n";
}

// A dump's text as its lines.
inline bundle::Lines DumpLines(const std::string& text) {
  bundle::Lines lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
  return lines;
}

// MeshDumpText as the lines of a dump.
inline bundle::Lines MeshDump(const std::string& channels, const std::string& vertex_bytes,
                              const std::string& submesh, const std::string& index_bytes,
                              int index_format = 0) {
  return DumpLines(MeshDumpText(channels, vertex_bytes, submesh, index_bytes, index_format));
}

inline std::string Channels(int count, const std::vector<std::array<int, 5>>& set) {
  std::string s = "\t\t\tsize " + std::to_string(count) + " (int)\n";
  for (int i = 0; i < count; ++i) {
    std::array<int, 4> v{0, 0, 0, 0};
    for (const auto& e : set)
      if (e[0] == i) v = {e[1], e[2], e[3], e[4]};
    s += "\t\t\tdata  (ChannelInfo)\n";
    const char* names[] = {"stream", "offset", "format", "dimension"};
    for (int k = 0; k < 4; ++k)
      s += std::string("\t\t\t\t") + names[k] + " " + std::to_string(v[k]) + " (UInt8)\n";
  }
  return s;
}

inline std::string Sub(int first_byte, int count, int topology) {
  return "\t\tdata  (SubMesh)\n\t\t\tfirstByte " + std::to_string(first_byte) +
         " (unsigned int)\n\t\t\tindexCount " + std::to_string(count) +
         " (unsigned int)\n\t\t\ttopology " + std::to_string(topology) + " (int)\n";
}

// Three vertices of float32 x, y (channel 0) and u, v (channel 3): 48 bytes.
inline std::string Floats(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += (i ? " " : "") + std::string("0");
  return s;
}

// A well-formed mesh of one triangle in the layout of 8 channels.
inline std::string OneTriangle() {
  return MeshDumpText(Channels(8, {{0, 0, 0, 0, 2}, {3, 0, 8, 0, 2}}), Floats(48), Sub(0, 3, 0),
                      "0 0 1 0 2 0");
}

// Sub-meshes that each name the whole index buffer: read naively, a few lines of
// dump multiply the triangles without bound.
inline std::string IndexBufferNamedOverAndOver(int submeshes) {
  std::string subs;
  for (int i = 0; i < submeshes; ++i) subs += Sub(0, 3, 0);
  return MeshDumpText(Channels(8, {{0, 0, 0, 0, 2}, {3, 0, 8, 0, 2}}), Floats(48), subs,
                      "0 0 1 0 2 0");
}

}  // namespace meshdumps
