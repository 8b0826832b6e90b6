// Painting, texture and face bundles built from a few plain structs, for tests
// and demo data. Each Describe* function gives the full BundleDesc (which a
// test may still adjust, e.g. to drop a field) and the PathIDs it chose.
//
//   PaintingBundle p;
//   p.name = "painting/hero";
//   p.dependencies = {"painting/hero_tex"};
//   p.root = {.name = "hero", .size_delta = {1024, 2048}, .sprite = 42,
//             .raw_sprite_size = {1024, 2048}};
//   p.root.children.push_back({.name = "face", .anchored_position = {10, -20}});
//   auto built = DescribePainting(p);
//   WriteBundle(built.desc, dir / "hero");
//   int64_t face_rt = built.nodes.at("hero/face").rect_transform;
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "unity/writer/archive.h"

namespace unity::writer {

struct Vec2 {
  float x = 0, y = 0;
};
struct Vec3 {
  float x = 1, y = 1, z = 1;
};
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
};

struct BundleOptions {
  uint32_t format = 6;         // UnityFS format, 6, 7 or 8
  uint32_t file_version = 17;  // SerializedFile version, 17 or 22
  Compression compression = Compression::kLz4;
  std::string unity_version;           // "": DefaultUnityVersion(file_version)
  std::optional<bool> pad_block_info;  // as BundleDesc::pad_block_info
  std::string cab_name;                // "": CabNameFor(the bundle's name)
};

// The two forms in which the game has shipped its bundles.
//   kOld:     UnityFS format 6, LZ4 blocks, SerializedFile 17 (Unity 2017.4), the
//             8-channel mesh layout; dependencies named "painting/<name>_tex".
//   kCurrent: UnityFS format 8, LZ4HC blocks, block info padded (flags 0x243),
//             SerializedFile 22 (Unity 2020.3.48f1), the 14-channel mesh layout;
//             dependencies named by their CAB file, "cab-<32 hex digits>".
enum class BundleForm { kOld, kCurrent };
BundleOptions OptionsFor(BundleForm form);

// The dependency name the current form gives a bundle whose CAB file is cab_name
// ("CAB-<hex>"): "cab-" and the hex digits in lower case.
std::string CabDependency(const std::string& cab_name);

// One RectTransform node of a painting with its GameObject and, when it shows a
// sprite, a PaintingLayer MonoBehaviour holding m_Sprite and mRawSpriteSize.
struct PaintingNode {
  std::string name;
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchored_position{};
  Vec2 size_delta{};
  Vec3 scale{};
  std::optional<int64_t> sprite;  // the sprite's PathID in its texture bundle
  int sprite_dependency = 0;      // which dependency holds it (its m_FileID is this + 1)
  Vec2 raw_sprite_size{};
  std::vector<PaintingNode> children;
};

struct PaintingBundle {
  std::string name = "painting/painting";  // the AssetBundle's name
  PaintingNode root;                       // the main object's node
  // e.g. "painting/hero_tex", or "cab-<32 hex>" (CabDependency) for a texture
  // bundle named by its CAB file. Each has its external reference, in order:
  // "archive:/CAB-<hex>/CAB-<hex>", the hex digits those of the CAB name, or of
  // CabNameFor(the dependency) for a dependency of the first kind.
  std::vector<std::string> dependencies;
  BundleOptions options;
};

struct NodeIds {
  int64_t game_object = 0;
  int64_t rect_transform = 0;
  int64_t mono_behaviour = 0;  // 0 when the node shows no sprite
};

struct BuiltPainting {
  BundleDesc desc;
  // By node path: the root's name, then "/" and each child's name down the
  // tree ("hero", "hero/layers", "hero/layers/arm").
  std::map<std::string, NodeIds> nodes;
};

// The AssetBundle object (PathID 1) lists every object in its preload table,
// the root GameObject as its container's (main) asset, and the dependencies.
// Other PathIDs are fixed by the bundle and node names, some of them negative.
BuiltPainting DescribePainting(const PaintingBundle& painting);

// Texture2D formats (Unity's TextureFormat numbers; texture/texture.h lists them).
// Any other number may be cast to this type: the writer stores it as it is, with
// the bytes given.
enum class TextureFormat : int32_t { kRGBA32 = 4, kETC2_RGBA8 = 47 };

struct TextureSpec {
  std::string name;
  int32_t width = 0, height = 0;
  TextureFormat format = TextureFormat::kRGBA32;
  std::shared_ptr<const std::vector<uint8_t>> bytes;  // all image bytes (mips included)
  bool streamed = false;  // bytes in the CAB's .resS, found through m_StreamData
  int32_t mip_count = 1;
  int64_t path_id = 0;  // 0: chosen by the writer
};

struct SpriteSpec {
  std::string name;
  Rect rect;            // m_Rect
  Rect texture_rect;    // m_RD.textureRect, inside the texture
  size_t texture = 0;   // index into TextureBundle::textures
  int64_t path_id = 0;  // 0: chosen by the writer
  Vec2 pivot{0.5f, 0.5f};
  float pixels_to_units = 100;
};

// How a vertex channel stores its components. Both channel layouts number these
// two alike.
enum class VertexFormat : uint8_t { kFloat32 = 0, kFloat16 = 1 };

// The vertex channels that painting meshes use, by layout: version 17 (Unity
// 2017.4) has 8 channels with UV0 at 3, version 22 (Unity 2018 and later) 14
// channels with UV0 at 4. Channel 0 holds the positions in both.
inline constexpr int kPositionChannel = 0;
int Uv0Channel(uint32_t file_version);
int ChannelCount(uint32_t file_version);

// One vertex attribute: its channel, the stream it lies in, its format and its
// values, `dimension` of them per vertex.
struct VertexChannel {
  int channel = 0;
  int stream = 0;
  VertexFormat format = VertexFormat::kFloat32;
  int dimension = 0;
  std::vector<float> values;  // vertex count x dimension
};

struct SubMeshSpec {
  uint32_t first_index = 0;  // m_SubMeshes.firstByte is this times the index size
  uint32_t index_count = 0;
  int32_t topology = 0;  // 0: triangles
  uint32_t base_vertex = 0;
};

// A Mesh. The vertex data is laid out as Unity lays it: streams one after the
// other, each starting at a multiple of 16 bytes, a stream's channels interleaved
// per vertex in channel order.
struct MeshSpec {
  std::string name;  // a painting layer's: the sprite's name and "-mesh"
  uint32_t vertex_count = 0;
  std::vector<VertexChannel> channels;
  std::vector<uint32_t> indices;
  bool index32 = false;                // UInt32 indices (m_IndexFormat 1), else UInt16
  std::vector<SubMeshSpec> submeshes;  // none: one sub-mesh of all indices, triangles
  bool streamed = false;               // version 22: vertex data in the .resS through m_StreamData
  int64_t path_id = 0;                 // 0: chosen by the writer
};

// The mesh of a painting layer: positions (x, y, 0) and UV0 (u, v) as float32,
// interleaved in stream 0, in the channel layout of file_version; one sub-mesh.
MeshSpec SpriteMesh(const std::string& name, const std::vector<Vec2>& positions,
                    const std::vector<Vec2>& uvs, std::vector<uint32_t> indices,
                    uint32_t file_version);

// The vertex data bytes of a mesh, laid out as described at MeshSpec. Throws
// WriterError for channels that do not fit the layout of file_version.
std::vector<uint8_t> VertexDataBytes(const MeshSpec& mesh, uint32_t file_version);

// A texture bundle (one sprite and its texture, perhaps its mesh) or a face
// bundle (numbered sprites over one or more textures).
struct TextureBundle {
  std::string name = "painting/painting_tex";
  std::vector<TextureSpec> textures;
  std::vector<SpriteSpec> sprites;
  std::vector<MeshSpec> meshes;
  BundleOptions options;
};

struct BuiltTextures {
  BundleDesc desc;
  std::string cab_name;              // the CAB file's name: CabName(desc)
  std::vector<int64_t> texture_ids;  // parallel to TextureBundle::textures
  std::vector<int64_t> sprite_ids;   // parallel to TextureBundle::sprites
  std::vector<int64_t> mesh_ids;     // parallel to TextureBundle::meshes
};

// Textures are listed first in each preload group, then the sprites cut from
// them; meshes follow all groups. Streamed textures and mesh vertex data share
// one "<CAB>.resS" file, each at a 16-byte aligned offset.
BuiltTextures DescribeTextureBundle(const TextureBundle& bundle);

// A texture bundle holding one RGBA32 texture of width x height (pixels
// given, or a grey pattern when empty) and one sprite covering it.
TextureBundle SingleSpriteBundle(const std::string& bundle_name, int64_t sprite_path_id,
                                 int32_t width, int32_t height, std::vector<uint8_t> rgba = {});

// Deterministic PathIDs: a signed 64-bit value derived from a key, never 0 or 1.
int64_t PathIdFor(const std::string& key);

}  // namespace unity::writer
