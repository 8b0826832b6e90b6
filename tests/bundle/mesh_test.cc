// Meshes and textures read from the object dumps that our WebExtract and
// binary2text make of writer bundles: the triangles and corners as written, in both
// channel layouts, with 16- and 32-bit indices, streams, half floats, sub-meshes
// and vertex bytes in the resource file; and what a broken mesh dump gives.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bundle/field_tree.h"
#include "bundle/mesh.h"
#include "bundle/texture2d.h"
#include "bundle/unpacker.h"
#include "tests/bundle/mesh_dumps.h"
#include "tests/support/test_support.h"
#include "tests/support/unpack_support.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
namespace uw = unity::writer;

// Shared fixture behind two aliases, MeshFromDump and TextureFromDump, so that each suite reports
// under its own name. Inside the class the bare name ToolsOnPath means the fixture itself, which
// is why the support type is written with its namespace.
class ToolsOnPath : public testing::Test {
 protected:
  // Numbers the bundles b1, b2 and so on, because a test unpacks several into the one temporary
  // folder and they must not share a name. The tests take the pair as the cache folder with the
  // dumps and the path of the resource file.
  std::pair<std::string, std::string> Unpack(const uw::BundleDesc& desc) {
    return testsupport::UnpackKeepingResources(desc, tmp_.path(), "b" + std::to_string(++count_));
  }

  // A member and not a local, so it lasts for the whole test body, through every Unpack call.
  testsupport::ToolsOnPath tools_;
  testsupport::TempDir tmp_;
  // googletest builds a new fixture for each test, so the count starts again together with a new
  // tmp_.
  int count_ = 0;
};

using MeshFromDump = ToolsOnPath;

struct Case {
  const char* what;
  // Serialized file version. It also settles the channel layout checked below: 8 channels for 17,
  // 14 for 22.
  uint32_t version;
  bool index32;
  bool split;     // UV0 as float16 in stream 1; two sub-meshes, the second one based
  bool streamed;  // vertex bytes in the resource file (version 22)
};

TEST_F(MeshFromDump, TrianglesAndCornersAsWritten) {
  const Case cases[] = {{"2017 plain", 17, false, false, false},
                        {"2017 split, 32-bit", 17, true, true, false},
                        {"2022 plain, 32-bit", 22, true, false, false},
                        {"2022 split, streamed", 22, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two quads, vertices 0 to 3 and 4 to 7. The second starts at x = 64.5, so a coordinate cut to
    // a whole number would show.
    const std::vector<uw::Vec2> pos = {{0, 0},     {64, 0}, {64, 32}, {0, 32},
                                       {64.5f, 0}, {96, 0}, {96, 16}, {64.5f, 16}};
    // Exact in float16 too.
    const std::vector<uw::Vec2> uv = {{0, 0},       {0.5f, 0},     {0.5f, 0.25f}, {0, 0.25f},
                                      {0.5f, 0.5f}, {0.75f, 0.5f}, {0.75f, 1},    {0.5f, 1}};
    // The index list names vertices 0 to 3 twice. Without a base vertex the first quad is simply
    // drawn two times, which is what the unsplit cases expect.
    uw::MeshSpec m =
        uw::SpriteMesh("hero-mesh", pos, uv, {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3}, c.version);
    m.index32 = c.index32;
    m.streamed = c.streamed;
    std::vector<uint32_t> want = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3};
    if (c.split) {
      m.channels[1].stream = 1;
      m.channels[1].format = uw::VertexFormat::kFloat16;
      // Starts are counted in indices, not bytes: the same 6 serves the 16-bit and the 32-bit
      // case. Base 4 turns the second run 0 1 2 0 2 3 into 4 5 6 4 6 7.
      m.submeshes = {{0, 6, 0, 0}, {6, 6, 0, 4}};  // the second quad through baseVertex
      want = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    }
    uw::TextureBundle t = uw::SingleSpriteBundle("painting/hero_tex", 42, 4, 4);
    t.options.file_version = c.version;
    t.meshes.push_back(m);
    const uw::BuiltTextures built = uw::DescribeTextureBundle(t);
    const auto [cache, resS] = Unpack(built.desc);

    // The dump is looked up by the mesh's object id, written in decimal.
    const bundle::MeshFields f =
        bundle::ReadMeshFields(bundle::ReadObjectDump(cache, std::to_string(built.mesh_ids[0])));
    EXPECT_EQ(f.name, "hero-mesh");
    EXPECT_EQ(f.vertex_count, 8u);
    EXPECT_EQ(f.channels.size(), c.version >= 22 ? 14u : 8u);
    std::vector<uint8_t> bytes = f.vertex_bytes;
    // A streamed mesh leaves its dump without vertex bytes; the offset and size in the dump say
    // which range of the resource file holds them.
    if (c.streamed) {
      EXPECT_TRUE(bytes.empty());
      ASSERT_FALSE(resS.empty());
      std::ifstream in(resS, std::ios::binary);
      bytes = bundle::ReadByteRange(in, f.stream_offset, f.stream_size);
    }
    const bundle::MeshTriangles got = bundle::DecodeMesh(f, bytes);
    EXPECT_EQ(got.triangles, want);
    // Stops here on a wrong count, since the loop indexes up to 7.
    ASSERT_EQ(got.positions.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
      // Exact comparison is sound: all these coordinates are binary fractions that a float holds
      // without rounding.
      EXPECT_EQ(got.positions[i], (std::array<float, 2>{pos[i].x, pos[i].y})) << i;
      EXPECT_EQ(got.uvs[i], (std::array<float, 2>{uv[i].x, uv[i].y})) << i;
    }
  }
}

using meshdumps::Channels;
using meshdumps::Floats;
using meshdumps::MeshDump;
using meshdumps::Sub;

TEST(MeshDecode, RefusesWhatItCannotRead) {
  // Each entry is channel, stream, offset, format, dimension. Two floats at offset 0 and two at
  // offset 8 make 16 bytes a vertex, so three vertices need 48.
  const std::string ok8 = Channels(8, {{0, 0, 0, 0, 2}, {3, 0, 8, 0, 2}});
  // Byte pairs, low byte first: the 16-bit indices 0, 1, 2.
  const std::string indices = "0 0 1 0 2 0";
  // Runs both stages, so a row passes whether reading the fields or decoding them throws.
  const auto decode = [](const bundle::Lines& dump) {
    const bundle::MeshFields f = bundle::ReadMeshFields(dump);
    return bundle::DecodeMesh(f, f.vertex_bytes);
  };
  // The well-formed one reads.
  EXPECT_EQ(decode(MeshDump(ok8, Floats(48), Sub(0, 3, 0), indices)).triangles,
            (std::vector<uint32_t>{0, 1, 2}));
  // Each row spoils one thing in the well-formed dump and keeps the rest in order, so that no
  // other fault hides the one meant. The 60 bytes leave 4 more per vertex for the extra channel;
  // 47 zeros and a 256 still make 48 values. Starting at byte 2, three indices end at byte 8 of a
  // 6-byte buffer, and two sub-meshes over the same 6 bytes claim 12.
  const struct {
    const char* what;
    bundle::Lines dump;
  } bad[] = {
      {"9 channels", MeshDump(Channels(9, {{0, 0, 0, 0, 2}, {3, 0, 8, 0, 2}}), Floats(48),
                              Sub(0, 3, 0), indices)},
      {"no UV0", MeshDump(Channels(8, {{0, 0, 0, 0, 2}}), Floats(48), Sub(0, 3, 0), indices)},
      {"UV0 as bytes", MeshDump(Channels(8, {{0, 0, 0, 0, 2}, {3, 0, 8, 3, 2}}), Floats(48),
                                Sub(0, 3, 0), indices)},
      {"unknown format",
       MeshDump(Channels(8, {{0, 0, 0, 0, 2}, {3, 0, 8, 0, 2}, {5, 0, 16, 13, 1}}), Floats(60),
                Sub(0, 3, 0), indices)},
      {"too few vertex bytes", MeshDump(ok8, Floats(47), Sub(0, 3, 0), indices)},
      {"line strip", MeshDump(ok8, Floats(48), Sub(0, 3, 4), indices)},
      {"not whole triangles", MeshDump(ok8, Floats(48), Sub(0, 2, 0), indices)},
      {"beyond the index buffer", MeshDump(ok8, Floats(48), Sub(2, 3, 0), indices)},
      // Sub-meshes that name one buffer over and over would multiply the triangles
      // past the data read.
      {"the index buffer named over and over",
       meshdumps::DumpLines(meshdumps::IndexBufferNamedOverAndOver(2))},
      {"index beyond the vertices", MeshDump(ok8, Floats(48), Sub(0, 3, 0), "0 0 1 0 3 0")},
      {"index format 2", MeshDump(ok8, Floats(48), Sub(0, 3, 0), indices, 2)},
      {"a byte that is no byte", MeshDump(ok8, Floats(47) + " 256", Sub(0, 3, 0), indices)},
  };
  for (const auto& b : bad) {
    EXPECT_THROW(decode(b.dump), base::DataError) << b.what;
  }
}

using TextureFromDump = ToolsOnPath;

TEST_F(TextureFromDump, FieldsAndBytesInlineOrInTheResourceFile) {
  for (const bool streamed : {false, true}) {
    uw::TextureBundle t;
    t.name = "painting/x_tex";
    std::vector<uint8_t> px(24);
    // Runs from 250 down to 227 with no value repeated, so a shifted or dropped byte shows.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(250 - i);
    // A name that holds what a data line holds must not be read as one.
    t.textures.push_back({"data (UInt8) #0: 1 2", 4, 3, static_cast<uw::TextureFormat>(63),
                          std::make_shared<const std::vector<uint8_t>>(px), streamed});
    // 2 by 2 pixels of 4 bytes make the 16 bytes, all 7 so that they can't be taken for the first
    // texture's.
    t.textures.push_back({"second", 2, 2, uw::TextureFormat::kRGBA32,
                          std::make_shared<const std::vector<uint8_t>>(16, 7), streamed});
    t.sprites.push_back({"x", {0, 0, 4, 3}, {0, 0, 4, 3}, 0});
    const uw::BuiltTextures built = uw::DescribeTextureBundle(t);
    const auto [cache, resS] = Unpack(built.desc);
    std::ifstream in;
    if (streamed) in.open(resS, std::ios::binary);
    // Inline textures are read with no stream at all, which shows that their pixels come from the
    // dump alone.
    const bundle::Texture2D tex = bundle::ReadTexture2D(cache, std::to_string(built.texture_ids[0]),
                                                        streamed ? &in : nullptr);
    EXPECT_EQ(tex.fields.width, 4);
    EXPECT_EQ(tex.fields.height, 3);
    EXPECT_EQ(tex.fields.format, 63);
    EXPECT_EQ(tex.bytes, px) << streamed;
    const bundle::Texture2D second = bundle::ReadTexture2D(
        cache, std::to_string(built.texture_ids[1]), streamed ? &in : nullptr);
    EXPECT_EQ(second.bytes, std::vector<uint8_t>(16, 7));
    if (streamed) {
      // Only a nonzero offset proves that the offset is used: a reader that began at the start of
      // the file would miss the sevens.
      EXPECT_GT(second.fields.offset, 0u);
      // Streamed pixels need the resource file.
      EXPECT_THROW(bundle::ReadTexture2D(cache, std::to_string(built.texture_ids[0]), nullptr),
                   base::DataError);
    }
  }
}

}  // namespace
