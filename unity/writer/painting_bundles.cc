/*
 * Turns plain descriptions of paintings, textures, sprites and meshes into BundleDesc values for
 * the archive writer. DescribePainting walks a node tree depth first and emits the objects of each
 * node; DescribeTextureBundle hands out all PathIDs first, then builds the objects and gathers
 * streamed bytes for one `.resS` file. Both put an AssetBundle object with PathID 1 in front,
 * whose preload table and container refer to the others by ID and by position, so the order of the
 * preload list matters. PathIDs that are not given are hashed from names, so the same description
 * gives the same IDs again.
 */
#include "unity/writer/painting_bundles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace unity::writer {
namespace {

Value V2(Vec2 v) { return Value::List({v.x, v.y}); }
// File ID 0 means this file, and n means the nth entry of its externals, counted from 1. PathID 0
// is the null reference, as in the m_Father of a root.
Value PtrTo(int64_t path_id, int32_t file_id = 0) {
  return Value::Record({{"m_FileID", file_id}, {"m_PathID", static_cast<long long>(path_id)}});
}
Value RectValue(const Rect& r) {
  return Value::Record({{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
}
// index and size name a run of the bundle's preload table that belongs to the asset, so they are
// valid only for the preload list they were counted in.
Value AssetInfo(int32_t index, int32_t size, int64_t asset) {
  return Value::Record({{"preloadIndex", index}, {"preloadSize", size}, {"asset", PtrTo(asset)}});
}

// Hands out the PathIDs of one file without repeats. The prefix, the bundle's name, makes equal
// keys in different bundles hash differently.
class IdSource {
 public:
  explicit IdSource(std::string prefix) : prefix_(std::move(prefix)) {}
  // A wanted ID other than 0 is used as it is. Otherwise the key is hashed, and on a clash hashed
  // again with the clashing ID appended until a free one is found, so a derived ID depends on
  // those taken before it.
  int64_t Take(const std::string& key, int64_t wanted = 0) {
    int64_t id = wanted ? wanted : PathIdFor(prefix_ + "\n" + key);
    while (!wanted && used_.count(id)) id = PathIdFor(prefix_ + "\n" + key + std::to_string(id));
    // Only a wanted ID can fail here, because the loop above has already moved a derived one to a
    // free value.
    if (!used_.insert(id).second)
      throw WriterError("PathID " + std::to_string(id) + " given twice (" + key + ")");
    return id;
  }

 private:
  std::string prefix_;
  // 1 is taken from the start: it belongs to the AssetBundle object.
  std::set<int64_t> used_{1};
};

std::string ArchivePath(const std::string& cab, const std::string& file) {
  return "archive:/" + cab + "/" + file;
}

ObjectDesc Object(int64_t id, std::string cls, Value fields, std::string script = "") {
  ObjectDesc o;
  o.path_id = id;
  o.class_name = std::move(cls);
  o.script = std::move(script);
  o.fields = std::move(fields);
  return o;
}

// The start common to both kinds of bundle, still without objects. The unity_revision stays unset,
// so BuildBundle falls back to the file's Unity version.
BundleDesc Skeleton(const std::string& name, const BundleOptions& opt) {
  BundleDesc d;
  d.format = opt.format;
  d.compression = opt.compression;
  d.pad_block_info = opt.pad_block_info;
  d.cab_name = opt.cab_name;
  d.bundle_name = name;
  d.file.version = opt.file_version;
  d.file.unity_version = opt.unity_version;
  return d;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Changes ASCII letters only and does not depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The 32 hex digits of "cab-<hex>" or "CAB-<hex>" (any case), lower-cased; "" for
// any other text.
std::string CabDigits(const std::string& name) {
  // Four characters of prefix and 32 digits make 36. The length is tested first, so the substr and
  // the loop stay inside the text.
  if (name.size() != 36 || Lower(name.substr(0, 4)) != "cab-") return "";
  for (size_t i = 4; i < name.size(); ++i)
    if (!IsHexDigit(name[i])) return "";
  return Lower(name.substr(4));
}

// Collects the objects of one painting while Add recurses. It holds the description by reference,
// so that must outlive the builder. A node's GameObject, RectTransform and optional MonoBehaviour
// come before those of its children.
struct PaintingBuilder {
  const PaintingBundle& p;
  IdSource ids;
  BuiltPainting out;
  std::vector<ObjectDesc> objects;

  // Adds the node's objects and those of its subtree; returns its RectTransform.
  int64_t Add(const PaintingNode& n, const std::string& path, int64_t father) {
    NodeIds id;
    id.game_object = ids.Take(path + "#GameObject");
    id.rect_transform = ids.Take(path + "#RectTransform");
    // A node without a sprite gets no such ID, and the tests of id.mono_behaviour below then leave
    // the component out.
    if (n.sprite) id.mono_behaviour = ids.Take(path + "#MonoBehaviour");
    // The path is the key under which callers find a node's IDs, so it has to be unique: two
    // children named "face" under "root" would both be "root/face".
    if (out.nodes.count(path)) throw WriterError("two painting nodes at " + path);
    out.nodes[path] = id;

    std::vector<Value> components = {Value::Record({{"component", PtrTo(id.rect_transform)}})};
    if (id.mono_behaviour)
      components.push_back(Value::Record({{"component", PtrTo(id.mono_behaviour)}}));
    objects.push_back(Object(id.game_object, "GameObject",
                             Value::Record({{"m_Component", Value::List(components)},
                                            {"m_Layer", 5},
                                            {"m_Name", n.name},
                                            {"m_Tag", 0},
                                            {"m_IsActive", true}})));
    // The RectTransform lists its children, whose IDs are known only after the recursion, so an
    // empty slot is reserved here and filled at the end. An index is kept and not a reference,
    // because objects grows meanwhile and may move.
    size_t rt_index = objects.size();
    objects.push_back({});
    if (id.mono_behaviour) {
      // Without dependencies the sprite is looked up in this file. Otherwise dependency 0 becomes
      // file ID 1, dependency 1 becomes 2 and so on, which holds because DescribePainting adds the
      // externals in the order of p.dependencies.
      int32_t file_id = 0;
      if (!p.dependencies.empty()) {
        if (n.sprite_dependency < 0 ||
            static_cast<size_t>(n.sprite_dependency) >= p.dependencies.size())
          throw WriterError("node " + path + ": no dependency " +
                            std::to_string(n.sprite_dependency));
        file_id = n.sprite_dependency + 1;
      }
      objects.push_back(Object(id.mono_behaviour, "MonoBehaviour",
                               Value::Record({{"m_GameObject", PtrTo(id.game_object)},
                                              {"m_Enabled", 1},
                                              {"m_Color", Value::List({1, 1, 1, 1})},
                                              {"m_RaycastTarget", true},
                                              {"m_Sprite", PtrTo(*n.sprite, file_id)},
                                              {"m_FillCenter", true},
                                              {"m_FillAmount", 1},
                                              {"m_FillClockwise", true},
                                              {"m_FillOrigin", 2},
                                              {"mRawSpriteSize", V2(n.raw_sprite_size)}}),
                               "PaintingLayer"));
    }
    // Depth first, in the order given; that order is also the order of m_Children.
    std::vector<Value> children;
    for (const auto& c : n.children)
      children.push_back(PtrTo(Add(c, path + "/" + c.name, id.rect_transform)));
    objects[rt_index] =
        Object(id.rect_transform, "RectTransform",
               Value::Record({{"m_GameObject", PtrTo(id.game_object)},
                              {"m_LocalRotation", Value::List({0, 0, 0, 1})},
                              {"m_LocalPosition", Value::List({0, 0, 0})},
                              {"m_LocalScale", Value::List({n.scale.x, n.scale.y, n.scale.z})},
                              {"m_Children", Value::List(children)},
                              {"m_Father", PtrTo(father)},
                              {"m_AnchorMin", V2(n.anchor_min)},
                              {"m_AnchorMax", V2(n.anchor_max)},
                              {"m_AnchoredPosition", V2(n.anchored_position)},
                              {"m_SizeDelta", V2(n.size_delta)},
                              {"m_Pivot", V2(n.pivot)}}));
    return id.rect_transform;
  }
};

// The preload list must be the one the AssetInfo values in container were counted in.
// m_Dependencies keeps the names as the caller gave them, while the externals of a painting hold
// the CAB paths made from them.
Value AssetBundleFields(const std::string& name, const std::vector<int64_t>& preload,
                        Value container, const std::vector<std::string>& deps) {
  std::vector<Value> table, dep_values;
  for (int64_t id : preload) table.push_back(PtrTo(id));
  for (const auto& d : deps) dep_values.push_back(d);
  return Value::Record({{"m_Name", name},
                        {"m_PreloadTable", Value::List(table)},
                        {"m_Container", std::move(container)},
                        {"m_MainAsset", AssetInfo(0, 0, 0)},
                        {"m_RuntimeCompatibility", 1},
                        {"m_AssetBundleName", name},
                        {"m_Dependencies", Value::List(dep_values)}});
}

std::string BaseName(const std::string& s) {
  size_t p = s.rfind('/');
  return p == std::string::npos ? s : s.substr(p + 1);
}

// A float as IEEE half precision, rounded to nearest, ties to even.
uint16_t HalfOf(float f) {
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  // Moves the sign from bit 31 to bit 15.
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const float a = std::fabs(f);
  // Any NaN becomes one quiet NaN that keeps only its sign.
  if (std::isnan(f)) return static_cast<uint16_t>(sign | 0x7e00u);
  // 65520 lies halfway between 65504, the largest finite half, and 65536; the tie goes to even,
  // which here is infinity.
  if (a >= 65520.0f) return static_cast<uint16_t>(sign | 0x7c00u);
  if (a < 6.103515625e-05f) {  // subnormal: multiples of 2^-24
    // Scaling by 2^24 makes the rounded number the mantissa itself. Just below the limit it can
    // round up to 1024, which is 0x0400, the pattern of the smallest normal half, so no extra case
    // is needed. nearbyint follows the current rounding mode, by default to nearest even.
    const float q = std::nearbyint(a * 16777216.0f);
    return static_cast<uint16_t>(sign | static_cast<uint32_t>(q));
  }
  const uint32_t abits = bits & 0x7fffffffu;
  uint32_t mant = abits & 0x7fffffu;
  // Changes the exponent bias from 127 to 15: 1.0 has 127 here, gets 15, and ends as 0x3c00.
  uint32_t exp = (abits >> 23) - 127 + 15;
  uint32_t half = (exp << 10) | (mant >> 13);
  // The 13 bits that were cut off, where 0x1000 is exactly half a step. 1 + 2^-11 is a tie on the
  // even 0x3c00 and stays; 1 + 3 * 2^-11 is a tie on the odd 0x3c01 and becomes 0x3c02.
  const uint32_t rest = mant & 0x1fffu;
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent
  return static_cast<uint16_t>(sign | half);
}

int FormatSize(VertexFormat f) { return f == VertexFormat::kFloat16 ? 2 : 4; }

// Where one channel lies within a vertex. Dimension 0 marks a channel that the mesh does not have;
// it is still written, as four zeros.
struct ChannelPlace {
  int stream = 0, offset = 0, format = 0, dimension = 0;
};

// Where each channel lies: its stream, its offset in a vertex of that stream; and
// each stream's stride and start in the vertex data.
struct VertexLayout {
  std::vector<ChannelPlace> places;  // one per channel of the layout
  std::vector<size_t> stride, start;
  size_t size = 0;
};

// Checks the channels first, then places them in order of channel number, whatever their order in
// m.channels. MeshObject and VertexDataBytes both take their places from here, so the channel
// table and the bytes agree.
VertexLayout LayOut(const MeshSpec& m, uint32_t v) {
  VertexLayout l;
  l.places.resize(static_cast<size_t>(ChannelCount(v)));
  // Points into m.channels by channel number; null where the mesh has no such channel.
  std::vector<const VertexChannel*> by_channel(l.places.size());
  int streams = 0;
  for (const VertexChannel& c : m.channels) {
    if (c.channel < 0 || static_cast<size_t>(c.channel) >= l.places.size())
      throw WriterError("mesh '" + m.name + "': no channel " + std::to_string(c.channel) +
                        " in the layout of version " + std::to_string(v));
    if (by_channel[static_cast<size_t>(c.channel)])
      throw WriterError("mesh '" + m.name + "': channel " + std::to_string(c.channel) + " twice");
    if (c.stream < 0 || c.stream > 3 || c.dimension < 1 || c.dimension > 4)
      throw WriterError("mesh '" + m.name + "': bad stream or dimension");
    // VertexDataBytes and the box in MeshObject index values without a test of their own and rely
    // on this one.
    if (c.values.size() != static_cast<size_t>(m.vertex_count) * c.dimension)
      throw WriterError("mesh '" + m.name + "': channel " + std::to_string(c.channel) + " holds " +
                        std::to_string(c.values.size()) + " values, not " +
                        std::to_string(m.vertex_count) + " x " + std::to_string(c.dimension));
    by_channel[static_cast<size_t>(c.channel)] = &c;
    // The highest stream used decides the number of streams; one that is skipped in between keeps
    // stride 0 and takes no room.
    streams = std::max(streams, c.stream + 1);
  }
  l.stride.assign(static_cast<size_t>(streams), 0);
  for (size_t ch = 0; ch < by_channel.size(); ++ch) {
    const VertexChannel* c = by_channel[ch];
    if (!c) continue;
    // The stride so far is the offset of the next channel. Three 32-bit floats and then two in one
    // stream get the offsets 0 and 12, and the stride ends at 20.
    size_t& stride = l.stride[static_cast<size_t>(c->stream)];
    l.places[ch] = {c->stream, static_cast<int>(stride), static_cast<int>(c->format), c->dimension};
    stride += static_cast<size_t>(FormatSize(c->format) * c->dimension);
  }
  for (size_t s = 0; s < l.stride.size(); ++s) {
    l.start.push_back(l.size);
    l.size += l.stride[s] * m.vertex_count;
    // Each stream's size is rounded up to 16, so the next one starts aligned: 3 vertices of 20
    // bytes take 60, and the next stream starts at 64.
    l.size = (l.size + 15) & ~size_t{15};
  }
  return l;
}

// Makes the field values of one Mesh for file version v. stream says where streamed vertex data
// lies and is written from version 22 on; the caller refuses streamed meshes below that.
Value MeshObject(const MeshSpec& m, uint32_t v, Value stream) {
  const VertexLayout l = LayOut(m, v);
  const std::vector<uint8_t> data = VertexDataBytes(m, v);
  const size_t index_size = m.index32 ? 4 : 2;
  std::vector<uint8_t> index_bytes;
  index_bytes.reserve(m.indices.size() * index_size);
  for (uint32_t i : m.indices) {
    // An index that does not fit in 16 bits is an error, as cutting it would make it name another
    // vertex. Indices are written low byte first.
    if (!m.index32 && i > 0xffff)
      throw WriterError("mesh '" + m.name + "': index " + std::to_string(i) + " in UInt16");
    for (size_t b = 0; b < index_size; ++b)
      index_bytes.push_back(static_cast<uint8_t>(i >> (8 * b)));
  }
  // Stays null for a mesh without positions, whose boxes are then all zero.
  const VertexChannel* positions = nullptr;
  for (const VertexChannel& c : m.channels)
    if (c.channel == kPositionChannel) positions = &c;
  // The box around the vertices first .. first + count - 1.
  auto box = [&](uint32_t first, uint32_t count) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (positions && count > 0) {
      for (int k = 0; k < 3; ++k) {
        // Start values that any finite position replaces, so the box does not take in the origin
        // by accident.
        lo[k] = std::numeric_limits<float>::max();
        hi[k] = std::numeric_limits<float>::lowest();
      }
      const size_t d = static_cast<size_t>(positions->dimension);
      // Indices may name vertices beyond the end; the second condition keeps the reads within the
      // channel's values.
      for (uint32_t i = first; i < first + count && i < m.vertex_count; ++i)
        for (size_t k = 0; k < std::min<size_t>(d, 3); ++k) {
          lo[k] = std::min(lo[k], positions->values[i * d + k]);
          hi[k] = std::max(hi[k], positions->values[i * d + k]);
        }
      // Axes that the positions lack are flat at 0, as z is for two-dimensional positions.
      for (size_t k = std::min<size_t>(d, 3); k < 3; ++k) lo[k] = hi[k] = 0;
    }
    std::vector<Value> centre, extent;
    for (int k = 0; k < 3; ++k) {
      // Stored as centre and half size: x from 2 to 10 gives centre 6 and extent 4.
      centre.push_back((lo[k] + hi[k]) / 2);
      extent.push_back((hi[k] - lo[k]) / 2);
    }
    return Value::Record({{"m_Center", Value::List(centre)}, {"m_Extent", Value::List(extent)}});
  };
  std::vector<SubMeshSpec> subs = m.submeshes;
  // A mesh without sub-meshes gets one over the whole index buffer.
  if (subs.empty()) subs.push_back({0, static_cast<uint32_t>(m.indices.size()), 0, 0});
  std::vector<Value> sub_values;
  for (const SubMeshSpec& s : subs) {
    // Added in 64 bits so that the sum cannot wrap and pass the test.
    if (uint64_t{s.first_index} + s.index_count > m.indices.size())
      throw WriterError("mesh '" + m.name + "': sub-mesh beyond the index buffer");
    // The vertex range runs from the lowest to the highest index used, with base_vertex added, and
    // counts unused vertices between them. Indices 4, 6 and 9 with base 100 give first 104, last
    // 109 and count 6. A sub-mesh without indices keeps 0 and 0.
    uint32_t first = 0, last = 0;
    if (s.index_count > 0) {
      auto [lo, hi] = std::minmax_element(m.indices.begin() + s.first_index,
                                          m.indices.begin() + s.first_index + s.index_count);
      first = *lo + s.base_vertex;
      last = *hi + s.base_vertex;
    }
    const uint32_t count = s.index_count > 0 ? last - first + 1 : 0;
    sub_values.push_back(
        Value::Record({{"firstByte", static_cast<unsigned long long>(s.first_index * index_size)},
                       {"indexCount", s.index_count},
                       {"topology", s.topology},
                       {"baseVertex", s.base_vertex},
                       {"firstVertex", first},
                       {"vertexCount", count},
                       {"localAABB", box(first, count)}}));
  }
  std::vector<Value> channels;
  // One bit for each channel present: a UV0 in channel 3 sets the value 8. Only versions below 22
  // get this field.
  unsigned current = 0;
  for (size_t ch = 0; ch < l.places.size(); ++ch) {
    const ChannelPlace& p = l.places[ch];
    channels.push_back(Value::List({p.stream, p.offset, p.format, p.dimension}));
    if (p.dimension) current |= 1u << ch;
  }
  Value vertex_data = Value::Record({{"m_VertexCount", m.vertex_count},
                                     {"m_Channels", Value::List(std::move(channels))},
                                     {"m_DataSize", Value::Bytes(std::vector<uint8_t>{})}});
  if (v < 22) vertex_data.Set("m_CurrentChannels", current);
  // For a streamed mesh m_DataSize stays empty here, since its bytes go to the `.resS` file.
  if (!m.streamed) vertex_data.Set("m_DataSize", Value::Bytes(data));
  Value fields = Value::Record({{"m_Name", m.name},
                                {"m_SubMeshes", Value::List(std::move(sub_values))},
                                {"m_KeepVertices", true},
                                {"m_KeepIndices", true},
                                {"m_IndexFormat", m.index32 ? 1 : 0},
                                {"m_IndexBuffer", Value::Bytes(std::move(index_bytes))},
                                {"m_VertexData", std::move(vertex_data)},
                                {"m_LocalAABB", box(0, m.vertex_count)}});
  if (v >= 22) {
    fields.Set("m_MeshMetrics[0]", 1.0f);
    fields.Set("m_MeshMetrics[1]", 1.0f);
    fields.Set("m_StreamData", std::move(stream));
  }
  return fields;
}

}  // namespace

// The old form takes the defaults of BundleOptions. The empty cab_name in the other makes CabName
// derive one from the bundle's name.
BundleOptions OptionsFor(BundleForm form) {
  if (form == BundleForm::kOld) return {};
  return {.format = 8,
          .file_version = 22,
          .compression = Compression::kLz4Hc,
          .unity_version = "2020.3.48f1",
          .pad_block_info = true,
          .cab_name = ""};
}

// Brings a CAB name in any letter case to one spelling for use as a dependency. DescribePainting
// recognises this form and links to that CAB directly, without hashing the name.
std::string CabDependency(const std::string& cab_name) {
  const std::string digits = CabDigits(cab_name);
  if (digits.empty()) throw WriterError("'" + cab_name + "' is not a CAB name (CAB-<32 hex>)");
  return "cab-" + digits;
}

// The channel numbering depends on the file version, so a mesh made for one version does not fit
// the other. LayOut takes the length of its channel table from ChannelCount.
int Uv0Channel(uint32_t file_version) { return file_version >= 22 ? 4 : 3; }
int ChannelCount(uint32_t file_version) { return file_version >= 22 ? 14 : 8; }

std::vector<uint8_t> VertexDataBytes(const MeshSpec& m, uint32_t v) {
  const VertexLayout l = LayOut(m, v);
  // Zero filled, so the padding between streams has a fixed value.
  std::vector<uint8_t> out(l.size, 0);
  for (const VertexChannel& c : m.channels) {
    const ChannelPlace& p = l.places[static_cast<size_t>(c.channel)];
    const size_t stride = l.stride[static_cast<size_t>(p.stream)];
    for (uint32_t i = 0; i < m.vertex_count; ++i) {
      // Start of the stream, plus whole vertices, plus the channel's offset. With a stride of 20
      // and UVs at offset 12, the UV of vertex 2 lies at 2 * 20 + 12 = 52.
      uint8_t* at = out.data() + l.start[static_cast<size_t>(p.stream)] + i * stride +
                    static_cast<size_t>(p.offset);
      for (int k = 0; k < c.dimension; ++k) {
        const float f = c.values[static_cast<size_t>(i) * c.dimension + k];
        if (c.format == VertexFormat::kFloat16) {
          const uint16_t h = HalfOf(f);
          // Copied with memcpy because the place need not be aligned for the type: a 32-bit
          // channel after a single 16-bit value starts at offset 2.
          std::memcpy(at + 2 * k, &h, 2);
        } else {
          std::memcpy(at + 4 * k, &f, 4);
        }
      }
    }
  }
  return out;
}

// Makes a flat mesh, z being 0, with positions and UVs interleaved in stream 0. file_version must
// be that of the bundle the mesh goes into, because it decides the number of the UV channel.
MeshSpec SpriteMesh(const std::string& name, const std::vector<Vec2>& positions,
                    const std::vector<Vec2>& uvs, std::vector<uint32_t> indices,
                    uint32_t file_version) {
  if (positions.size() != uvs.size())
    throw WriterError("mesh '" + name + "': " + std::to_string(positions.size()) +
                      " positions but " + std::to_string(uvs.size()) + " UVs");
  MeshSpec m;
  m.name = name;
  m.vertex_count = static_cast<uint32_t>(positions.size());
  VertexChannel pos{kPositionChannel, 0, VertexFormat::kFloat32, 3, {}};
  VertexChannel uv{Uv0Channel(file_version), 0, VertexFormat::kFloat32, 2, {}};
  for (size_t i = 0; i < positions.size(); ++i) {
    pos.values.insert(pos.values.end(), {positions[i].x, positions[i].y, 0.0f});
    uv.values.insert(uv.values.end(), {uvs[i].x, uvs[i].y});
  }
  m.channels = {std::move(pos), std::move(uv)};
  m.indices = std::move(indices);
  // With exactly 65536 vertices the highest index is 65535 and still fits in 16 bits.
  m.index32 = m.vertex_count > 0x10000;
  return m;
}

// Depends on nothing but the key, so IDs stay the same from run to run and other bundles can refer
// to them. Changing the arithmetic changes every derived ID. The result may be negative.
int64_t PathIdFor(const std::string& key) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  // splitmix64 finaliser, so that near keys give unrelated IDs
  h += 0x9e3779b97f4a7c15ull;
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
  h ^= h >> 31;
  int64_t id = static_cast<int64_t>(h);
  // 0 is the null reference and 1 the AssetBundle object, so both are moved to 2; IdSource settles
  // a clash that this may cause.
  return (id == 0 || id == 1) ? 2 : id;
}

// The root's path is its bare name, which is also the key used below to find its GameObject for
// the container.
BuiltPainting DescribePainting(const PaintingBundle& p) {
  if (p.root.name.empty()) throw WriterError("the painting's root node needs a name");
  PaintingBuilder b{p, IdSource(p.name), {}, {}};
  b.out.desc = Skeleton(p.name, p.options);
  b.Add(p.root, p.root.name, 0);
  for (const auto& dep : p.dependencies) {
    // A dependency is either a CAB name, whose digits are used directly, or a bundle name, from
    // which the default CAB name is derived. A bundle written with its own cab_name therefore has
    // to be given by that CAB name.
    const std::string digits = CabDigits(dep);
    const std::string cab = digits.empty() ? CabNameFor(dep) : "CAB-" + digits;
    b.out.desc.file.externals.push_back({ArchivePath(cab, cab), {}, 0});
  }
  std::vector<int64_t> preload;
  // Taken before the AssetBundle object is added, so the table holds the painting's own objects,
  // and the container entry spans all of them.
  for (const auto& o : b.objects) preload.push_back(o.path_id);
  Value container = Value::List({Value::List(
      {"assets/" + p.name + ".prefab", AssetInfo(0, static_cast<int32_t>(preload.size()),
                                                 b.out.nodes.at(p.root.name).game_object)})});
  auto& objs = b.out.desc.file.objects;
  objs.push_back(Object(1, "AssetBundle",
                        AssetBundleFields(p.name, preload, std::move(container), p.dependencies)));
  for (auto& o : b.objects) objs.push_back(std::move(o));
  // b.out is a member and not a local variable, so without std::move it would be copied.
  return std::move(b.out);
}

BuiltTextures DescribeTextureBundle(const TextureBundle& t) {
  BuiltTextures out;
  out.desc = Skeleton(t.name, t.options);
  // BuildBundle calls CabName on the same description, so the `.resS` paths written into the
  // objects match the name the CAB gets in the archive.
  const std::string cab = CabName(out.desc);
  out.cab_name = cab;
  const std::string ress = cab + ".resS";
  IdSource ids(t.name);
  // Given sprite IDs are taken before any ID is derived, so that a derived one cannot occupy them.
  // 0 marks a sprite that gets its ID after the textures. The texture index is checked here, and
  // later loops use it unchecked.
  for (const auto& s : t.sprites) {
    if (s.texture >= t.textures.size())
      throw WriterError("sprite '" + s.name + "' names texture " + std::to_string(s.texture) +
                        " of " + std::to_string(t.textures.size()));
    if (s.path_id)
      out.sprite_ids.push_back(ids.Take("sprite " + s.name, s.path_id));
    else
      out.sprite_ids.push_back(0);
  }
  for (size_t i = 0; i < t.textures.size(); ++i)
    out.texture_ids.push_back(ids.Take("texture " + std::to_string(i), t.textures[i].path_id));
  for (size_t i = 0; i < t.sprites.size(); ++i)
    if (!out.sprite_ids[i]) out.sprite_ids[i] = ids.Take("sprite " + std::to_string(i));
  for (size_t i = 0; i < t.meshes.size(); ++i)
    out.mesh_ids.push_back(ids.Take("mesh " + std::to_string(i), t.meshes[i].path_id));

  // The contents of the `.resS` file, filled by streamed textures and then by streamed meshes.
  // Offsets are read from its size at the time, so each offset must be taken after the padding and
  // before the bytes are added.
  auto res = std::make_shared<std::vector<uint8_t>>();
  std::vector<ObjectDesc> objects;
  std::vector<int64_t> preload;
  std::vector<Value> container;
  for (size_t ti = 0; ti < t.textures.size(); ++ti) {
    const TextureSpec& tx = t.textures[ti];
    // Static, so that the reference below stays valid for a texture without bytes.
    static const std::vector<uint8_t> kNoBytes;
    const std::vector<uint8_t>& bytes = tx.bytes ? *tx.bytes : kNoBytes;
    Value image = Value::Bytes(std::vector<uint8_t>{});
    Value stream = Value::Record({{"offset", 0}, {"size", 0}, {"path", ""}});
    if (tx.streamed) {
      while (res->size() % 16) res->push_back(0);
      // The data starts at a multiple of 16: after a first texture of 20 bytes the second starts
      // at 32. The image data in the object itself stays empty.
      stream = Value::Record({{"offset", static_cast<unsigned long long>(res->size())},
                              {"size", static_cast<unsigned long long>(bytes.size())},
                              {"path", ArchivePath(cab, ress)}});
      res->insert(res->end(), bytes.begin(), bytes.end());
    } else if (tx.bytes) {
      image = Value::Bytes(tx.bytes);
    }
    objects.push_back(Object(
        out.texture_ids[ti], "Texture2D",
        Value::Record({{"m_Name", tx.name},
                       {"m_Width", tx.width},
                       {"m_Height", tx.height},
                       {"m_CompleteImageSize", static_cast<unsigned long long>(bytes.size())},
                       {"m_TextureFormat", static_cast<int32_t>(tx.format)},
                       {"m_MipCount", tx.mip_count},
                       {"m_ImageCount", 1},
                       {"m_TextureDimension", 2},
                       {"m_TextureSettings", Value::Record({{"m_FilterMode", 1},
                                                            {"m_Aniso", 1},
                                                            {"m_WrapU", 1},
                                                            {"m_WrapV", 1},
                                                            {"m_WrapW", 1}})},
                       {"m_ColorSpace", 1},
                       {"image data", std::move(image)},
                       {"m_StreamData", std::move(stream)}})));
    // One preload group per texture: the texture, then its sprites.
    int32_t group_start = static_cast<int32_t>(preload.size());
    preload.push_back(out.texture_ids[ti]);
    std::vector<size_t> group;
    for (size_t si = 0; si < t.sprites.size(); ++si)
      if (t.sprites[si].texture == ti) {
        group.push_back(si);
        preload.push_back(out.sprite_ids[si]);
      }
    // A texture with two sprites makes a group of 3; if it starts at 0, the next texture's group
    // starts at 3.
    int32_t group_size = static_cast<int32_t>(preload.size()) - group_start;
    std::string asset = "assets/" + t.name + "/" + tx.name + ".png";
    // The sprites and their texture share one asset path and one preload group, so the container,
    // a list of pairs, holds the path several times, with the texture last.
    for (size_t si : group)
      container.push_back(
          Value::List({asset, AssetInfo(group_start, group_size, out.sprite_ids[si])}));
    container.push_back(
        Value::List({asset, AssetInfo(group_start, group_size, out.texture_ids[ti])}));
  }
  // A second pass, so all textures come before the sprites in the file. The sprites go into the
  // preload table in the loop above, grouped by texture, and not here.
  for (size_t si = 0; si < t.sprites.size(); ++si) {
    const SpriteSpec& s = t.sprites[si];
    const TextureSpec& tx = t.textures[s.texture];
    // The size of one texel in UV units, for instance 1/1024 for a width of 1024; a texture of
    // size 0 gives 0 and no division by zero.
    float u = tx.width ? 1.0f / static_cast<float>(tx.width) : 0;
    float v = tx.height ? 1.0f / static_cast<float>(tx.height) : 0;
    // The sprite's index is the last number of m_RenderDataKey, so the keys within one bundle
    // differ.
    objects.push_back(Object(
        out.sprite_ids[si], "Sprite",
        Value::Record(
            {{"m_Name", s.name},
             {"m_Rect", RectValue(s.rect)},
             {"m_PixelsToUnits", s.pixels_to_units},
             {"m_Pivot", V2(s.pivot)},
             {"m_Extrude", 1},
             {"m_RenderDataKey", Value::Record({{"first", Value::List({0x1234u, 0x5678u, 0x9abcu,
                                                                       static_cast<unsigned>(si)})},
                                                {"second", 21300000}})},
             {"m_RD", Value::Record({{"texture", PtrTo(out.texture_ids[s.texture])},
                                     {"textureRect", RectValue(s.texture_rect)},
                                     {"settingsRaw", 64},
                                     {"uvTransform",
                                      Value::List({s.pixels_to_units, u, s.pixels_to_units, v})},
                                     {"downscaleMultiplier", 1}})}})));
  }
  for (size_t mi = 0; mi < t.meshes.size(); ++mi) {
    const MeshSpec& m = t.meshes[mi];
    Value stream = Value::Record({{"offset", 0}, {"size", 0}, {"path", ""}});
    if (m.streamed) {
      // MeshObject writes m_StreamData only from version 22 on, so an older file would have
      // nowhere to say where the vertices are.
      if (t.options.file_version < 22)
        throw WriterError("mesh '" + m.name + "': streamed vertex data needs version 22");
      const std::vector<uint8_t> data = VertexDataBytes(m, t.options.file_version);
      while (res->size() % 16) res->push_back(0);
      stream = Value::Record({{"offset", static_cast<unsigned long long>(res->size())},
                              {"size", static_cast<unsigned long long>(data.size())},
                              {"path", ArchivePath(cab, ress)}});
      res->insert(res->end(), data.begin(), data.end());
    }
    objects.push_back(
        Object(out.mesh_ids[mi], "Mesh", MeshObject(m, t.options.file_version, std::move(stream))));
    // A mesh depends on no other object here and forms a preload group of its own, of size 1.
    const int32_t index = static_cast<int32_t>(preload.size());
    preload.push_back(out.mesh_ids[mi]);
    container.push_back(Value::List(
        {"assets/" + t.name + "/" + m.name + ".asset", AssetInfo(index, 1, out.mesh_ids[mi])}));
  }
  out.desc.file.objects.push_back(Object(
      1, "AssetBundle", AssetBundleFields(t.name, preload, Value::List(std::move(container)), {})));
  for (auto& o : objects) out.desc.file.objects.push_back(std::move(o));
  // The file is added even when the streamed data is empty, because the objects' m_StreamData
  // already names it. With nothing streamed there is no `.resS` file.
  if (!res->empty() ||
      std::any_of(t.textures.begin(), t.textures.end(),
                  [](const TextureSpec& x) { return x.streamed; }) ||
      std::any_of(t.meshes.begin(), t.meshes.end(), [](const MeshSpec& m) { return m.streamed; }))
    out.desc.extra_files.push_back({ress, std::move(res)});
  return out;
}

// Describes one RGBA texture with one sprite that covers all of it, both named after the last part
// of the bundle's name. A sprite_path_id of 0 lets DescribeTextureBundle derive the ID.
TextureBundle SingleSpriteBundle(const std::string& bundle_name, int64_t sprite_path_id,
                                 int32_t width, int32_t height, std::vector<uint8_t> rgba) {
  // Tested before the casts to size_t below, which would turn a negative number into a huge one.
  if (width < 0 || height < 0) throw WriterError("negative texture size");
  // Without pixels a grey test pattern is made: the colour bytes hold the pixel's number modulo
  // 256 and alpha is 255, so pixel 5 is 5, 5, 5, 255.
  if (rgba.empty()) {
    rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
      rgba[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(i / 4);
  }
  TextureBundle t;
  t.name = bundle_name;
  std::string base = BaseName(bundle_name);
  t.textures.push_back({base, width, height, TextureFormat::kRGBA32,
                        std::make_shared<const std::vector<uint8_t>>(std::move(rgba))});
  Rect full{0, 0, static_cast<float>(width), static_cast<float>(height)};
  t.sprites.push_back({base, full, full, 0, sprite_path_id});
  return t;
}

}  // namespace unity::writer
