/*
 * Turns a mesh dump into raw fields, and those into vertex positions, UV0 coordinates and one flat
 * triangle list. ReadMeshFields only collects values, with defaults for what is missing; whether
 * they fit together is checked in DecodeMesh, before the bytes they point to are read. The vertex
 * bytes are handed to DecodeMesh separately, since they may be the inline ones or come from the
 * place the stream fields name, while the index bytes are taken from the fields.
 */
#include "bundle/mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "bundle/field_tree.h"

namespace bundle {
namespace {

// Bytes per component of each vertex format number, by layout: Unity 2017 and
// before (8 channels), Unity 2018 and later (14 channels).
constexpr int kSizes2017[] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
// The two tables part ways at format 4, which takes 1 byte in the older layout and 2 here, so a
// format number means nothing without its layout.
constexpr int kSizes2018[] = {4, 2, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};

struct Layout {
  std::span<const int> sizes;
  int uv0 = 0;
};

// Channels of dimension 0 count too, since the number of entries tells the layout, not the number
// in use.
Layout LayoutOf(size_t channels) {
  if (channels == 8) return {kSizes2017, 3};
  if (channels == 14) return {kSizes2018, 4};
  throw base::DataError("mesh with " + std::to_string(channels) +
                     " vertex channels: only the layouts of 8 and 14 are read");
}

int ComponentSize(const Layout& l, const MeshChannel& c, size_t index) {
  // Guards the table lookup: format 12 is the last of the older layout and already unknown in the
  // newer one.
  if (c.format < 0 || static_cast<size_t>(c.format) >= l.sizes.size()) {
    throw base::DataError("vertex channel " + std::to_string(index) + " has the unknown format " +
                       std::to_string(c.format));
  }
  return l.sizes[static_cast<size_t>(c.format)];
}

// Widens a 16-bit float: 1 sign bit, 5 exponent bits, 10 mantissa bits. 0xC000 has exponent 16 and
// mantissa 0, so 1024 * 2^-9 = 2, negated to -2. Exponent 0 has no implicit leading bit, which
// makes 0x0001 equal 2^-24.
float HalfToFloat(uint16_t h) {
  const int exponent = (h >> 10) & 0x1f;
  const int mantissa = h & 0x3ff;
  float v;
  if (exponent == 0) {
    v = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    v = mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
  } else {
    v = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
  }
  return (h & 0x8000) ? -v : v;
}

// A missing field reads as 0, while one that is there but does not read throws.
int64_t Member(const FieldTree& tree, size_t parent, std::string_view name) {
  const auto f = tree.Child(parent, name);
  return f ? tree.Whole(*f) : 0;
}

uint64_t NonNegative(const FieldTree& tree, size_t parent, std::string_view name) {
  const auto f = tree.Child(parent, name);
  return f ? tree.Unsigned(*f) : 0;
}

}  // namespace

MeshFields ReadMeshFields(const Lines& dump) {
  const FieldTree tree(dump);
  const size_t root = FieldTree::kRoot;
  MeshFields m;
  if (const auto n = tree.Child(root, "m_Name")) m.name = QuotedValue(tree.Line(*n));
  if (const auto subs = tree.Child(root, "m_SubMeshes")) {
    for (const size_t s : tree.Children(*subs)) {
      if (tree.Name(s) != "data") continue;
      m.submeshes.push_back({NonNegative(tree, s, "firstByte"), NonNegative(tree, s, "indexCount"),
                             Member(tree, s, "topology"), NonNegative(tree, s, "baseVertex")});
    }
  }
  m.index_format = Member(tree, root, "m_IndexFormat");
  if (const auto ib = tree.Child(root, "m_IndexBuffer")) m.index_bytes = tree.Bytes(*ib);
  if (const auto vd = tree.Child(root, "m_VertexData")) {
    m.vertex_count = NonNegative(tree, *vd, "m_VertexCount");
    if (const auto ch = tree.Child(*vd, "m_Channels")) {
      for (const size_t c : tree.Children(*ch)) {
        if (tree.Name(c) != "data") continue;
        // The masks bound what DecodeMesh computes with: a stream number stays below 256, which
        // limits the stride table, and a dimension of 52 (0x34) counts as 4.
        m.channels.push_back({static_cast<int>(NonNegative(tree, c, "stream") & 0xff),
                              static_cast<int>(NonNegative(tree, c, "offset") & 0xff),
                              static_cast<int>(NonNegative(tree, c, "format") & 0xff),
                              static_cast<int>(NonNegative(tree, c, "dimension") & 0x0f)});
      }
    }
    m.vertex_bytes = tree.Bytes(*vd);
  }
  if (const auto sd = tree.Child(root, "m_StreamData")) {
    m.stream_offset = NonNegative(tree, *sd, "offset");
    m.stream_size = NonNegative(tree, *sd, "size");
    if (const auto p = tree.Child(*sd, "path")) m.stream_path = QuotedValue(tree.Line(*p));
  }
  return m;
}

MeshTriangles DecodeMesh(const MeshFields& m, std::span<const uint8_t> bytes) {
  const Layout layout = LayoutOf(m.channels.size());
  // Corners are stored as uint32_t, and the stream sizes computed below rely on this bound not to
  // overflow.
  if (m.vertex_count > UINT32_MAX) {
    throw base::DataError("mesh with " + std::to_string(m.vertex_count) + " vertices");
  }
  // Each stream's stride and start.
  std::vector<uint64_t> stride;
  for (size_t i = 0; i < m.channels.size(); ++i) {
    const MeshChannel& c = m.channels[i];
    // An unused channel takes no room and its format is not looked at. A stream number that no
    // channel uses keeps stride 0.
    if (c.dimension == 0) continue;
    if (stride.size() <= static_cast<size_t>(c.stream))
      stride.resize(static_cast<size_t>(c.stream) + 1);
    stride[static_cast<size_t>(c.stream)] +=
        static_cast<uint64_t>(ComponentSize(layout, c, i)) * static_cast<uint64_t>(c.dimension);
  }
  // With strides 12 and 8 and 3 vertices, stream 0 ends at 36, which rounds up to 48, where stream
  // 1 starts.
  std::vector<uint64_t> start;
  uint64_t end = 0;
  for (const uint64_t s : stride) {
    start.push_back(end);
    end += s * m.vertex_count;  // at most 255 * 15 * 4 * 2^32: no overflow
    end = (end + 15) & ~uint64_t{15};
  }

  // One two-component channel of every vertex, as floats.
  auto read = [&](size_t index, const char* what) {
    // A dimension of at least 2 also ensures that the loop above made a stride entry for this
    // channel's stream, so the lookups below stay in range.
    if (index >= m.channels.size() || m.channels[index].dimension < 2) {
      throw base::DataError(std::string("the mesh has no ") + what);
    }
    const MeshChannel& c = m.channels[index];
    if (c.format != 0 && c.format != 1) {
      throw base::DataError(std::string("the mesh's ") + what + " have the format " +
                         std::to_string(c.format) + ", not float32 or float16");
    }
    const uint64_t size = static_cast<uint64_t>(ComponentSize(layout, c, index));
    const uint64_t s = stride[static_cast<size_t>(c.stream)];
    const uint64_t first = start[static_cast<size_t>(c.stream)] + static_cast<uint64_t>(c.offset);
    // The last vertex needs only its two components, not a full stride: 3 vertices of stride 12
    // with float32 at offset 0 need 24 + 8 = 32 bytes. Testing the count first keeps count - 1
    // from wrapping at 0. The check must precede the allocation, so that a huge count without
    // bytes behind it throws instead of claiming memory.
    if (static_cast<uint64_t>(c.offset) + 2 * size > s ||
        (m.vertex_count > 0 && first + (m.vertex_count - 1) * s + 2 * size > bytes.size())) {
      throw base::DataError("the mesh's vertex data holds " + std::to_string(bytes.size()) +
                         " bytes, too few for its " + what);
    }
    std::vector<std::array<float, 2>> out(static_cast<size_t>(m.vertex_count));
    if (out.empty()) return out;
    const uint8_t* p = bytes.data() + first;
    for (auto& v : out) {
      for (int k = 0; k < 2; ++k) {
        if (size == 4) {
          // Copied because p need not be aligned for a float.
          std::memcpy(&v[static_cast<size_t>(k)], p + 4 * k, 4);
        } else {
          uint16_t h;
          std::memcpy(&h, p + 2 * k, 2);
          v[static_cast<size_t>(k)] = HalfToFloat(h);
        }
      }
      p += s;
    }
    return out;
  };
  MeshTriangles t;
  t.positions = read(0, "positions");
  t.uvs = read(static_cast<size_t>(layout.uv0), "UV0 coordinates");

  if (m.index_format != 0 && m.index_format != 1) {
    throw base::DataError("mesh index format " + std::to_string(m.index_format) +
                       " (0: UInt16, 1: UInt32)");
  }
  const uint64_t index_size = m.index_format == 0 ? 2 : 4;
  std::vector<SubMesh> subs = m.submeshes;
  // A trailing part of an index is dropped by the division; the count must still be a multiple of
  // 3 below.
  if (subs.empty()) {
    subs.push_back({0, m.index_bytes.size() / index_size, 0, 0});
  }
  // Sub-meshes share out one index buffer: together they name no more indices than
  // it holds, so the triangles made from them stay within the data read.
  const uint64_t buffer_indices = m.index_bytes.size() / index_size;
  uint64_t named = 0;
  for (const SubMesh& s : subs) {
    // Capping each count at one more than the buffer holds keeps the sum from wrapping yet still
    // trips the test: with 6 indices in the buffer, a count of 2^64 - 1 adds 7.
    named += std::min(s.index_count, buffer_indices + 1);
    if (named > buffer_indices) {
      throw base::DataError("the sub-meshes name more indices than the index buffer of " +
                            std::to_string(m.index_bytes.size()) + " bytes holds");
    }
  }
  t.triangles.reserve(static_cast<size_t>(named + named / 2));  // quads make 6 of 4
  // Puts an index together from its low byte up: 0x34 0x12 gives 0x1234. It checks no range, so
  // callers must have done so.
  auto index_at = [&](uint64_t byte) {
    uint32_t v = 0;
    for (uint64_t b = 0; b < index_size; ++b) v |= uint32_t{m.index_bytes[byte + b]} << (8 * b);
    return v;
  };
  for (const SubMesh& s : subs) {
    if (s.topology != 0 && s.topology != 2) {
      throw base::DataError("sub-mesh topology " + std::to_string(s.topology) +
                         " is neither triangles (0) nor quads (2)");
    }
    const uint64_t per = s.topology == 0 ? 3 : 4;
    if (s.index_count % per != 0) {
      throw base::DataError("sub-mesh of " + std::to_string(s.index_count) + " indices is not whole " +
                         (per == 3 ? "triangles" : "quads"));
    }
    // The first test keeps the subtraction from wrapping, and dividing the rest avoids a product
    // that could overflow: from byte 6 of 12, three UInt16 indices fit.
    if (s.first_byte > m.index_bytes.size() ||
        s.index_count > (m.index_bytes.size() - s.first_byte) / index_size) {
      throw base::DataError("sub-mesh reaches beyond the index buffer of " +
                         std::to_string(m.index_bytes.size()) + " bytes");
    }
    std::vector<uint32_t> corners;
    for (uint64_t i = 0; i < s.index_count; ++i) {
      // The sum is formed in 64 bits, so an index plus baseVertex past 2^32 is not cut down before
      // the comparison. Passing it makes the cast to uint32_t lossless.
      const uint64_t v = uint64_t{index_at(s.first_byte + i * index_size)} + s.base_vertex;
      if (v >= m.vertex_count) {
        throw base::DataError("mesh index " + std::to_string(v) + " beyond its " +
                           std::to_string(m.vertex_count) + " vertices");
      }
      corners.push_back(static_cast<uint32_t>(v));
      // A quad 4 5 6 7 becomes 4 5 6 and 4 6 7, sharing the diagonal 4-6 and keeping the turning
      // direction. No corners are left over at the end, as the count is a multiple of per.
      if (corners.size() == per) {
        t.triangles.insert(t.triangles.end(), {corners[0], corners[1], corners[2]});
        if (per == 4) t.triangles.insert(t.triangles.end(), {corners[0], corners[2], corners[3]});
        corners.clear();
      }
    }
  }
  return t;
}

}  // namespace bundle
