// Unity's own reader (../shared/tools/unity_reader, run through its Python script)
// reads the meshes and textures the writer makes as intended: every object to its
// last byte, and the values the program relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/test_support.h"
#include "unity/archive.h"
#include "unity/writer/painting_bundles.h"

namespace fs = std::filesystem;
namespace uw = unity::writer;

namespace {

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::pair<int, std::string> Run(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return {-1, out};
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return {pclose(p), out};
}

std::string Sha256(const std::vector<uint8_t>& bytes, const fs::path& scratch) {
  {
    std::ofstream f(scratch, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  auto [status, out] = Run("sha256sum " + Quote(scratch.string()));
  EXPECT_EQ(status, 0) << out;
  return out.substr(0, 64);
}

// The oracle's listing: per PathID, each field's dotted path -> "type\tvalue".
struct Listing {
  std::map<int64_t, std::map<std::string, std::string>> objects;
  std::vector<std::string> unread;  // objects not read to their last byte
};

Listing ReadWithUnity(const fs::path& shared, const fs::path& bundle) {
  const fs::path script = shared / "tools/unity_reader/unity_oracle.py";
  auto [status, out] =
      Run("/usr/bin/python3 " + Quote(script.string()) + " --no-summary " + Quote(bundle.string()));
  EXPECT_EQ(status, 0) << out;
  Listing l;
  std::istringstream in(out);
  std::string line;
  std::map<std::string, std::string>* cur = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("object\t", 0) == 0) {
      cur = &l.objects[std::stoll(line.substr(7))];
    } else if (line.rfind("end_object\t", 0) == 0) {
      if (line.find("\tok") == std::string::npos) l.unread.push_back(line);
      cur = nullptr;
    } else if (cur) {
      const size_t tab = line.find('\t');
      if (tab != std::string::npos) (*cur)[line.substr(0, tab)] = line.substr(tab + 1);
    }
  }
  return l;
}

// A field's value (after its type).
std::string Value(const std::map<std::string, std::string>& fields, const std::string& path) {
  const auto it = fields.find(path);
  if (it == fields.end()) return "<missing " + path + ">";
  const size_t tab = it->second.find('\t');
  return tab == std::string::npos ? "" : it->second.substr(tab + 1);
}

std::vector<uint8_t> IndexBytes(const uw::MeshSpec& m) {
  std::vector<uint8_t> out;
  for (uint32_t i : m.indices)
    for (int b = 0; b < (m.index32 ? 4 : 2); ++b) out.push_back(static_cast<uint8_t>(i >> (8 * b)));
  return out;
}

struct Case {
  const char* what;
  uint32_t version;
  bool streamed;  // texture pixels and (version 22) vertex data in the .resS
  bool index32;
  bool split;      // UV0 as float16 in a stream of its own, two sub-meshes
  int32_t format;  // any texture format number
};

class WriterReadByUnity : public testing::TestWithParam<Case> {};

TEST_P(WriterReadByUnity, MeshAndTextureReadAsWritten) {
  REQUIRE_SHARED_DIR(shared);
  const Case& c = GetParam();
  testsupport::TempDir tmp;

  uw::TextureBundle t;
  t.name = "painting/hero_tex";
  t.options = {6, c.version, uw::Compression::kLz4};
  std::vector<uint8_t> pixels(40);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 + 1);
  t.textures.push_back({"hero", 8, 4, static_cast<uw::TextureFormat>(c.format),
                        std::make_shared<const std::vector<uint8_t>>(pixels), c.streamed});
  t.sprites.push_back({"hero", {0, 0, 8, 4}, {0, 0, 8, 4}, 0});
  std::vector<uw::Vec2> pos = {{0, 0}, {5, 0},    {5, 3},    {0, 3},
                               {5, 0}, {9.5f, 0}, {9.5f, 3}, {5, 3}};
  std::vector<uw::Vec2> uv = {{0, 0},        {0.625f, 0}, {0.625f, 0.75f}, {0, 0.75f},
                              {0.5f, 0.25f}, {1, 0.25f},  {1, 1},          {0.5f, 1}};
  uw::MeshSpec mesh =
      uw::SpriteMesh("hero-mesh", pos, uv, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, c.version);
  mesh.index32 = c.index32;
  mesh.streamed = c.streamed && c.version >= 22;
  if (c.split) {
    mesh.channels[1].stream = 1;
    mesh.channels[1].format = uw::VertexFormat::kFloat16;
    mesh.submeshes = {{0, 6, 0, 0}, {6, 6, 0, 0}};
  }
  t.meshes.push_back(mesh);
  uw::BuiltTextures built = uw::DescribeTextureBundle(t);
  // Unity looks objects up by PathID in a table sorted by it.
  std::sort(built.desc.file.objects.begin(), built.desc.file.objects.end(),
            [](const uw::ObjectDesc& a, const uw::ObjectDesc& b) { return a.path_id < b.path_id; });
  const fs::path bundle = tmp.path() / "hero_tex";
  uw::WriteBundle(built.desc, bundle);

  const Listing l = ReadWithUnity(shared, bundle);
  EXPECT_TRUE(l.unread.empty()) << l.unread.front();
  ASSERT_TRUE(l.objects.count(built.mesh_ids[0]));
  const auto& m = l.objects.at(built.mesh_ids[0]);
  EXPECT_EQ(Value(m, "m_Name"), "\"hero-mesh\"");
  EXPECT_EQ(Value(m, "m_IndexFormat"), c.index32 ? "1" : "0");
  EXPECT_EQ(Value(m, "m_IndexBuffer.Array"), std::to_string(12 * (c.index32 ? 4 : 2)) + " sha256=" +
                                                 Sha256(IndexBytes(mesh), tmp.path() / "x"));
  EXPECT_EQ(Value(m, "m_VertexData.m_VertexCount"), "8");
  const int uv0 = uw::Uv0Channel(c.version);
  EXPECT_EQ(Value(m, "m_VertexData.m_Channels.Array"), std::to_string(uw::ChannelCount(c.version)));
  const std::string ch = "m_VertexData.m_Channels.Array[";
  EXPECT_EQ(Value(m, ch + "0].dimension"), "3");
  EXPECT_EQ(Value(m, ch + "0].format"), "0");
  EXPECT_EQ(Value(m, ch + std::to_string(uv0) + "].stream"), c.split ? "1" : "0");
  EXPECT_EQ(Value(m, ch + std::to_string(uv0) + "].offset"), c.split ? "0" : "12");
  EXPECT_EQ(Value(m, ch + std::to_string(uv0) + "].format"), c.split ? "1" : "0");
  EXPECT_EQ(Value(m, ch + std::to_string(uv0) + "].dimension"), "2");
  if (c.version < 22) {
    EXPECT_EQ(Value(m, "m_VertexData.m_CurrentChannels"), "9");
  }
  const std::vector<uint8_t> vertices = uw::VertexDataBytes(mesh, c.version);
  // Positions (12 bytes) and UVs: interleaved 20 bytes a vertex, or 96 bytes of
  // positions, padding to 16 and 8 x 4 bytes of half floats.
  EXPECT_EQ(vertices.size(), c.split ? 96u + 32u : 160u);
  if (mesh.streamed) {
    EXPECT_EQ(Value(m, "m_VertexData.m_DataSize"), "0 sha256=" + Sha256({}, tmp.path() / "x"));
    const std::string offset = Value(m, "m_StreamData.offset");
    EXPECT_EQ(Value(m, "m_StreamData.size"), std::to_string(vertices.size()));
    const unity::Archive a = unity::ReadArchive(unity::ReadWholeFile(bundle));
    ASSERT_EQ(a.entries.size(), 2u);
    const auto& res = a.entries[1].bytes;
    const size_t at = std::stoull(offset);
    ASSERT_LE(at + vertices.size(), res.size());
    EXPECT_TRUE(std::equal(vertices.begin(), vertices.end(), res.begin() + static_cast<long>(at)));
  } else {
    EXPECT_EQ(Value(m, "m_VertexData.m_DataSize"),
              std::to_string(vertices.size()) + " sha256=" + Sha256(vertices, tmp.path() / "x"));
  }
  const std::string sub = "m_SubMeshes.Array[";
  EXPECT_EQ(Value(m, "m_SubMeshes.Array"), c.split ? "2" : "1");
  EXPECT_EQ(Value(m, sub + "0].indexCount"), c.split ? "6" : "12");
  EXPECT_EQ(Value(m, sub + "0].topology"), "0");
  if (c.split) {
    EXPECT_EQ(Value(m, sub + "1].firstByte"), std::to_string(6 * (c.index32 ? 4 : 2)));
    EXPECT_EQ(Value(m, sub + "1].firstVertex"), "4");
    EXPECT_EQ(Value(m, sub + "1].vertexCount"), "4");
    EXPECT_EQ(Value(m, sub + "1].localAABB.m_Center.x"), "7.25");
  }
  EXPECT_EQ(Value(m, "m_LocalAABB.m_Extent.x"), "4.75");

  const auto& tex = l.objects.at(built.texture_ids[0]);
  EXPECT_EQ(Value(tex, "m_TextureFormat"), std::to_string(c.format));
  EXPECT_EQ(Value(tex, "m_Width"), "8");
  if (c.streamed) {
    EXPECT_EQ(Value(tex, "m_StreamData.size"), "40");
  } else {
    EXPECT_EQ(Value(tex, "image data"), "40 sha256=" + Sha256(pixels, tmp.path() / "x"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WriterReadByUnity,
    testing::Values(Case{"Unity2017Inline", 17, false, false, false, 34},
                    Case{"Unity2017StreamedTextureSplitMesh", 17, true, true, true, 47},
                    Case{"Unity2022Inline", 22, false, true, false, 48},
                    Case{"Unity2022StreamedSplit", 22, true, false, true, 12}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

}  // namespace
