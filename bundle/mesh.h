// Reading a Mesh from its object dump, and its triangles with the positions and
// UV0 coordinates of their corners.
//
// Fields, each from its own place in the dump (see field_tree.h):
//   m_Name                      quoted
//   m_SubMeshes                 per sub-mesh firstByte (a byte offset into the index
//                               buffer), indexCount, topology, baseVertex
//   m_IndexFormat               0: UInt16 indices, 1: UInt32 (0 when missing)
//   m_IndexBuffer               bytes, little-endian indices
//   m_VertexData                m_CurrentChannels (Unity 2017 and before only),
//                               m_VertexCount, m_Channels (stream, offset, format,
//                               dimension per channel), the vertex bytes
//   m_StreamData                offset, size, path of vertex bytes kept in the
//                               resource file (Unity 2018.3 and later)
//
// Vertex data, as Unity lays it out: the streams one after the other, each starting
// at a multiple of 16 bytes and holding vertex_count vertices of its stride (the
// sizes of its channels added up); a channel lies at its offset inside its stream's
// vertex. The channel list tells the layout: 8 channels (Unity 2017 and before:
// positions 0, UV0 3) or 14 (Unity 2018 and later: positions 0, UV0 4), with the
// format numbers of that layout. Positions and UV0 may be float32 (format 0) or
// float16 (format 1); the low four bits of a dimension count.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bundle/dump.h"

namespace bundle {

struct MeshChannel {
  int stream = 0, offset = 0, format = 0, dimension = 0;
};

struct SubMesh {
  uint64_t first_byte = 0;
  uint64_t index_count = 0;
  int64_t topology = 0;  // 0: triangles, 2: quads
  uint64_t base_vertex = 0;
};

struct MeshFields {
  std::string name;
  uint64_t vertex_count = 0;
  std::vector<MeshChannel> channels;
  std::vector<uint8_t> vertex_bytes;  // inline; empty when they are streamed
  uint64_t stream_offset = 0, stream_size = 0;
  std::string stream_path;
  int64_t index_format = 0;
  std::vector<uint8_t> index_bytes;
  std::vector<SubMesh> submeshes;
};

// Throws base::DataError for a field that does not read (DataLineError for a bad
// byte line).
MeshFields ReadMeshFields(const Lines& mesh_dump);

// A mesh's triangles: three vertex indices each, into positions and UVs (x, y and
// u, v of each vertex).
struct MeshTriangles {
  std::vector<std::array<float, 2>> positions;
  std::vector<std::array<float, 2>> uvs;
  std::vector<uint32_t> triangles;
};

// Decodes the positions (channel 0) and UV0 of every vertex from `vertex_bytes`
// (the mesh's inline bytes, or those read from the resource file), and the
// triangles of every sub-mesh: topology 0 as they stand, 2 (quads) as two
// triangles each, with baseVertex added. A mesh without sub-meshes is one triangle
// list of its whole index buffer. Throws base::DataError for a channel layout, format
// or topology this does not read, vertex bytes too few for the channels, a
// sub-mesh beyond the index buffer, or an index beyond the vertices.
MeshTriangles DecodeMesh(const MeshFields& mesh, std::span<const uint8_t> vertex_bytes);

}  // namespace bundle
