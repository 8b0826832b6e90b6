// Unity's own reader (../shared/tools/unity_reader, run through its Python script)
// reads the meshes and textures the writer makes as intended: every object to its
// last byte, and the values the program relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"
#include "unity/archive.h"
#include "unity/writer/painting_bundles.h"

namespace fs = std::filesystem;
namespace uw = unity::writer;

namespace {

// Run hands its text to the shell as it stands, so callers pass each path through here first. A
// quote inside the path is closed, escaped and reopened: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Takes a complete shell command, so callers may use cd and &&. Returns the wait status, 0 for
// success and -1 if the shell could not be started, with the output and error text together.
std::pair<int, std::string> Run(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return {-1, out};
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The output is read to its end before pclose waits, so the command cannot stay blocked on a
  // full pipe.
  return {pclose(p), out};
}

// Hashes with the sha256sum tool by way of a scratch file. The file is truncated on each call, so
// one path can serve a whole test, and empty input gives the digest of an empty file.
std::string Sha256(const std::vector<uint8_t>& bytes, const fs::path& scratch) {
  {
    std::ofstream f(scratch, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  // The inner block has closed the stream by now; otherwise sha256sum could read a file whose last
  // bytes were still buffered.
  auto [status, out] = Run("sha256sum " + Quote(scratch.string()));
  EXPECT_EQ(status, 0) << out;
  // sha256sum prints 64 hex digits and then the file name; only the digits are kept.
  return out.substr(0, 64);
}

// The oracle's listing: per PathID, each field's dotted path -> "type\tvalue".
struct Listing {
  std::map<int64_t, std::map<std::string, std::string>> objects;
  std::vector<std::string> unread;  // objects not read to their last byte
  // The archive as the oracle reads it: its "header", "block", "node" and
  // "external" lines, each without its first field.
  std::map<std::string, std::vector<std::string>> archive;
};

// Runs the Python script on the bundle and sorts its tab-separated lines into a Listing. A line
// between "object" and "end_object" is a field of that object, and a line outside them describes
// the archive.
Listing ReadWithUnity(const fs::path& shared, const fs::path& bundle) {
  const fs::path script = shared / "tools/unity_reader/unity_oracle.py";
  auto [status, out] =
      Run("/usr/bin/python3 " + Quote(script.string()) + " --no-summary " + Quote(bundle.string()));
  EXPECT_EQ(status, 0) << out;
  Listing l;
  std::istringstream in(out);
  std::string line;
  // Set while inside an object and null outside. This pointer alone decides whether a line is a
  // field or an archive line.
  std::map<std::string, std::string>* cur = nullptr;
  while (std::getline(in, line)) {
    // The prefix is 7 characters long, and stoll stops at the first character after the PathID.
    if (line.rfind("object\t", 0) == 0) {
      cur = &l.objects[std::stoll(line.substr(7))];
    } else if (line.rfind("end_object\t", 0) == 0) {
      // The end line carries "ok" when the object was read to its last byte. Other end lines are
      // kept whole, so a failing test can print the reason.
      if (line.find("\tok") == std::string::npos) l.unread.push_back(line);
      cur = nullptr;
    } else if (!cur) {
      const size_t tab = line.find('\t');
      if (tab != std::string::npos) l.archive[line.substr(0, tab)].push_back(line.substr(tab + 1));
    } else {
      const size_t tab = line.find('\t');
      // Only the path is cut off; type and value stay together. A line of m_Width, int and 8 is
      // stored under m_Width as "int\t8", and Value later returns the 8.
      if (tab != std::string::npos) (*cur)[line.substr(0, tab)] = line.substr(tab + 1);
    }
  }
  return l;
}

// A field's value (after its type).
std::string Value(const std::map<std::string, std::string>& fields, const std::string& path) {
  // A missing field comes back as text that names its path, so a failed comparison says which
  // field was absent. For an array, the value under its own path is the element count, or the byte
  // count and hash for raw bytes.
  const auto it = fields.find(path);
  if (it == fields.end()) return "<missing " + path + ">";
  const size_t tab = it->second.find('\t');
  return tab == std::string::npos ? "" : it->second.substr(tab + 1);
}

// The index buffer as it should be in the file: little-endian, 2 or 4 bytes an index. Index 5
// gives 05 00, or 05 00 00 00 with index32.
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

// Writes one texture, one sprite and one mesh in the layout the case asks for, then compares what
// Unity's reader lists with values computed here from the same input.
TEST_P(WriterReadByUnity, MeshAndTextureReadAsWritten) {
  REQUIRE_SHARED_DIR(shared);
  const Case& c = GetParam();
  testsupport::TempDir tmp;

  uw::TextureBundle t;
  t.name = "painting/hero_tex";
  t.options = {6, c.version, uw::Compression::kLz4};
  // The same 40 bytes go with each format number; they are not sized to suit it, since only the
  // stored bytes are compared. 13 is odd, so the values differ even after wrapping at 256.
  std::vector<uint8_t> pixels(40);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 + 1);
  t.textures.push_back({"hero", 8, 4, static_cast<uw::TextureFormat>(c.format),
                        std::make_shared<const std::vector<uint8_t>>(pixels), c.streamed});
  t.sprites.push_back({"hero", {0, 0, 8, 4}, {0, 0, 8, 4}, 0});
  // Two rectangles side by side, 3 high: vertices 0 to 3 cover x from 0 to 5, and 4 to 7 cover x
  // from 5 to 9.5. The bounds expected below come from these numbers.
  std::vector<uw::Vec2> pos = {{0, 0}, {5, 0},    {5, 3},    {0, 3},
                               {5, 0}, {9.5f, 0}, {9.5f, 3}, {5, 3}};
  // Each coordinate is a multiple of 1/8 and so exact as a half float; the split layout loses
  // nothing in the conversion.
  std::vector<uw::Vec2> uv = {{0, 0},        {0.625f, 0}, {0.625f, 0.75f}, {0, 0.75f},
                              {0.5f, 0.25f}, {1, 0.25f},  {1, 1},          {0.5f, 1}};
  // The first six indices use only vertices 0 to 3 and the last six only 4 to 7, so the mesh can
  // be cut into two sub-meshes with separate vertex ranges.
  uw::MeshSpec mesh =
      uw::SpriteMesh("hero-mesh", pos, uv, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, c.version);
  mesh.index32 = c.index32;
  // In version 17 the vertex data stays inline even when the texture is streamed.
  mesh.streamed = c.streamed && c.version >= 22;
  if (c.split) {
    // channels[1] is UV0 by its place in the spec's list. Its channel number in the file is
    // another matter and comes from Uv0Channel.
    mesh.channels[1].stream = 1;
    mesh.channels[1].format = uw::VertexFormat::kFloat16;
    // Each sub-mesh starts with its first index and its index count. The vertex range 4 to 7 is
    // given nowhere here, so the firstVertex and vertexCount checked below must be worked out from
    // the indices.
    mesh.submeshes = {{0, 6, 0, 0}, {6, 6, 0, 0}};
  }
  // The mesh is copied into the bundle, so the changes to it have to be made above this line. The
  // expected bytes are later computed from the same finished mesh.
  t.meshes.push_back(mesh);
  uw::BuiltTextures built = uw::DescribeTextureBundle(t);
  const fs::path bundle = tmp.path() / "hero_tex";
  uw::WriteBundle(built.desc, bundle);

  const Listing l = ReadWithUnity(shared, bundle);
  // gtest evaluates the message only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(l.unread.empty()) << l.unread.front();
  ASSERT_TRUE(l.objects.count(built.mesh_ids[0]));
  const auto& m = l.objects.at(built.mesh_ids[0]);
  EXPECT_EQ(Value(m, "m_Name"), "\"hero-mesh\"");
  EXPECT_EQ(Value(m, "m_IndexFormat"), c.index32 ? "1" : "0");
  // Unity's reader lists raw bytes as a count and a SHA-256. Twelve indices make 24 bytes, or 48
  // with index32.
  EXPECT_EQ(Value(m, "m_IndexBuffer.Array"), std::to_string(12 * (c.index32 ? 4 : 2)) + " sha256=" +
                                                 Sha256(IndexBytes(mesh), tmp.path() / "x"));
  EXPECT_EQ(Value(m, "m_VertexData.m_VertexCount"), "8");
  // The channel that holds UV0 and the number of channels both depend on the file version, so
  // neither is written out as a constant.
  const int uv0 = uw::Uv0Channel(c.version);
  EXPECT_EQ(Value(m, "m_VertexData.m_Channels.Array"), std::to_string(uw::ChannelCount(c.version)));
  const std::string ch = "m_VertexData.m_Channels.Array[";
  EXPECT_EQ(Value(m, ch + "0].dimension"), "3");
  EXPECT_EQ(Value(m, ch + "0].format"), "0");
  EXPECT_EQ(Value(m, ch + std::to_string(uv0) + "].stream"), c.split ? "1" : "0");
  // Interleaved, the UVs follow three 4-byte floats of position and start at 12. In a stream of
  // their own they start at 0.
  EXPECT_EQ(Value(m, ch + std::to_string(uv0) + "].offset"), c.split ? "0" : "12");
  EXPECT_EQ(Value(m, ch + std::to_string(uv0) + "].format"), c.split ? "1" : "0");
  EXPECT_EQ(Value(m, ch + std::to_string(uv0) + "].dimension"), "2");
  if (c.version < 22) {
    // The field is a bit mask of the channels in use: 9 is bits 0 and 3, positions and UV0.
    EXPECT_EQ(Value(m, "m_VertexData.m_CurrentChannels"), "9");
  }
  // Interleaved, that makes 8 x 20 = 160 bytes. In the split layout the 96 bytes of positions are
  // already a multiple of 16, so the padding adds nothing and the total is 128.
  const std::vector<uint8_t> vertices = uw::VertexDataBytes(mesh, c.version);
  // Positions (12 bytes) and UVs: interleaved 20 bytes a vertex, or 96 bytes of
  // positions, padding to 16 and 8 x 4 bytes of half floats.
  EXPECT_EQ(vertices.size(), c.split ? 96u + 32u : 160u);
  if (mesh.streamed) {
    // Streamed vertex data leaves an empty inline array, hence the digest of no bytes.
    EXPECT_EQ(Value(m, "m_VertexData.m_DataSize"), "0 sha256=" + Sha256({}, tmp.path() / "x"));
    const std::string offset = Value(m, "m_StreamData.offset");
    EXPECT_EQ(Value(m, "m_StreamData.size"), std::to_string(vertices.size()));
    const unity::Archive a = unity::ReadArchive(unity::ReadFile(bundle).span());
    ASSERT_EQ(a.entries.size(), 2u);
    const auto& res = a.entries[1].bytes;
    // The texture's pixels are in the same .resS, so the mesh data need not begin at 0 and its
    // offset is taken from the listing.
    const size_t at = std::stoull(offset);
    // Has to hold before the comparison, which would otherwise read past the end of the entry.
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
    // firstByte counts bytes and not indices: six indices take 12 bytes, or 24 with index32.
    EXPECT_EQ(Value(m, sub + "1].firstByte"), std::to_string(6 * (c.index32 ? 4 : 2)));
    EXPECT_EQ(Value(m, sub + "1].firstVertex"), "4");
    EXPECT_EQ(Value(m, sub + "1].vertexCount"), "4");
    // The second rectangle spans x from 5 to 9.5, so its centre is 14.5 / 2 = 7.25.
    EXPECT_EQ(Value(m, sub + "1].localAABB.m_Center.x"), "7.25");
  }
  // The extent is half the width: the whole mesh spans 0 to 9.5.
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

// Each version has an inline and a streamed case. 32-bit indices go with the split layout in
// version 17 and with the interleaved one in 22, so both combinations are written.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WriterReadByUnity,
    testing::Values(Case{"Unity2017Inline", 17, false, false, false, 34},
                    Case{"Unity2017StreamedTextureSplitMesh", 17, true, true, true, 47},
                    Case{"Unity2022Inline", 22, false, true, false, 48},
                    Case{"Unity2022StreamedSplit", 22, true, false, true, 12}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

// A missing file reads as empty, so errors.txt can be added to a failure message whether or not
// the script wrote one.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A final newline adds no empty last line, and empty text gives no lines at all.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Unity's reader reads every object of the bundle to its last byte, and our
// WebExtract and binary2text give exactly the files and the text that its reading
// calls for (b2t_expected.py beside it).
void ExpectToolsAgreeWithUnity(const fs::path& shared, const fs::path& bundle) {
  // Callers run this on many bundles. An ASSERT in here leaves only this function, so the trace is
  // what tells which bundle a failure belongs to.
  SCOPED_TRACE(bundle.string());
  testsupport::TempDir tmp;
  const fs::path expected = tmp.path() / "expected";
  const fs::path script = shared / "tools/unity_reader/b2t_expected.py";
  // The script fills the expected folder: archive.sha256 with the sums of the unpacked files,
  // serialized.list with the files to dump, and one .txt for each of those.
  auto [status, out] = Run("/usr/bin/python3 " + Quote(script.string()) + " " +
                           Quote(bundle.string()) + " " + Quote(expected.string()));
  ASSERT_EQ(status, 0) << out << Slurp(expected / "errors.txt");

  // WebExtract unpacks beside its input, so it works on a copy and the folder of the original gets
  // no new files.
  const fs::path copy = tmp.path() / "b";
  fs::copy_file(bundle, copy);
  auto [extract_status, extract_out] =
      Run(Quote((testsupport::BinDir() / "WebExtract").string()) + " " + Quote(copy.string()));
  ASSERT_EQ(extract_status, 0) << extract_out;
  const fs::path folder = tmp.path() / "b_data";
  // The sums are checked from inside the folder because the list names the files relative to it.
  // --quiet leaves just the failures in the output.
  auto [sum_status, sum_out] = Run("cd " + Quote(folder.string()) + " && sha256sum --quiet -c " +
                                   Quote((expected / "archive.sha256").string()));
  EXPECT_EQ(sum_status, 0) << sum_out;
  // sha256sum checks the listed files only, so a surplus file is caught by the count. It is taken
  // before binary2text adds its .txt files to the folder.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(folder)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, LinesOf(Slurp(expected / "archive.sha256")).size());

  for (const std::string& name : LinesOf(Slurp(expected / "serialized.list"))) {
    SCOPED_TRACE(name);
    auto [dump_status, dump_out] = Run(Quote((testsupport::BinDir() / "binary2text").string()) +
                                       " " + Quote((folder / name).string()));
    ASSERT_EQ(dump_status, 0) << dump_out;
    const std::vector<std::string> want = LinesOf(Slurp(expected / (name + ".txt")));
    const std::vector<std::string> got = LinesOf(Slurp(folder / (name + ".txt")));
    // k stops at the first differing line or at the end of the shorter text. The texts are equal
    // only if k reaches both ends; otherwise the message shows that one line from each, counted
    // from 1.
    size_t k = 0;
    while (k < want.size() && k < got.size() && want[k] == got[k]) ++k;
    EXPECT_TRUE(k == want.size() && k == got.size())
        << "first difference at line " << k + 1
        << ":\n  expected: " << (k < want.size() ? want[k] : "(end)")
        << "\n  ours:     " << (k < got.size() ? got[k] : "(end)");
  }
}

// Returns an AssertionResult so that ASSERT_TRUE can print makebundle's own message when it fails.
testing::AssertionResult MakeBundle(const fs::path& yaml, const fs::path& bundle) {
  auto [status, out] = Run(Quote((testsupport::BinDir() / "makebundle").string()) + " " +
                           Quote(yaml.string()) + " " + Quote(bundle.string()));
  if (status == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "makebundle: " << out;
}

bool IsBundle(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  char magic[8] = {};
  f.read(magic, 8);
  // The magic is seven letters and a zero byte, so both strings are built with an explicit length
  // of 8. A file shorter than that fails the read and is no bundle.
  return f && std::string(magic, 8) == std::string("UnityFS", 8);
}

TEST(WriterReadByUnity, EveryDemoBundleDumpsAsUnityReadsIt) {
  REQUIRE_SHARED_DIR(shared);
  std::vector<fs::path> bundles;
  for (const auto& e : fs::recursive_directory_iterator(VREN_DEMO_DIR)) {
    if (e.is_regular_file() && IsBundle(e.path())) bundles.push_back(e.path());
  }
  // Directory iteration has no fixed order; sorting makes the bundles run in the same order each
  // time.
  std::sort(bundles.begin(), bundles.end());
  // Without a minimum, an empty or wrong folder would pass with nothing compared.
  ASSERT_GE(bundles.size(), 4u) << "no demo bundles in " << VREN_DEMO_DIR;
  for (const fs::path& b : bundles) ExpectToolsAgreeWithUnity(shared, b);
}

TEST(WriterReadByUnity, WriterAndMakebundleBundlesDumpAsUnityReadsThem) {
  REQUIRE_SHARED_DIR(shared);
  testsupport::TempDir tmp;
  // Painting bundles of both layouts, their nodes described out of PathID order.
  for (uint32_t version : {17u, 22u}) {
    uw::PaintingBundle p;
    p.name = "painting/hero";
    p.dependencies = {"painting/hero_tex"};
    p.options = {6, version, version == 17 ? uw::Compression::kLz4 : uw::Compression::kLzma};
    p.root = {.name = "hero", .size_delta = {2037.9238f, 1024}, .sprite = 42};
    // The children are in neither alphabetical nor reverse order, so the result cannot depend on
    // names that happen to arrive sorted.
    for (const char* child : {"b", "a", "face", "c"}) {
      p.root.children.push_back({.name = child, .size_delta = {64, 64}});
    }
    const fs::path bundle = tmp.path() / ("hero" + std::to_string(version));
    uw::WriteBundle(uw::DescribePainting(p).desc, bundle);
    ExpectToolsAgreeWithUnity(shared, bundle);
  }
  // A description with an external GUID, an object without fields and objects out
  // of PathID order.
  const fs::path yaml = tmp.path() / "d.yml";
  // The temporary stream is closed at the end of the statement, so makebundle reads a complete
  // file.
  std::ofstream(yaml) << R"(serialized_file_version: 22
compression: lzma
bundle_name: paintingface/hero
externals:
  - {path: "archive:/CAB-aaa/CAB-aaa", type: 0, guid: 0123456789abcdeffedcba9876543210}
objects:
  - {class: Texture2D, path_id: 7, fields: {m_Name: hero, m_Width: 1, m_Height: 1,
     m_TextureFormat: 4, image data: !hex "01020304"}}
  - {class: GameObject, path_id: -3}
  - class: AssetBundle
    path_id: 1
    fields: {m_Name: paintingface/hero, m_PreloadTable: [7, -3]}
)";
  const fs::path made = tmp.path() / "made";
  ASSERT_TRUE(MakeBundle(yaml, made));
  ExpectToolsAgreeWithUnity(shared, made);
}

// The current form, as the game's client writes it: UnityFS format 8 with its
// block info LZ4HC-compressed and padded (flags 0x243), LZ4HC data, SerializedFile
// 22; a painting whose dependency is named by its texture bundle's CAB file, the
// texture bundle under that chosen name with its pixels in the .resS and a mesh in
// the 14-channel layout, and a face bundle under a CAB name of its own. Unity reads
// each as written, our WebExtract and binary2text agree with it, and our reader sees
// the archive as Unity does.
TEST(WriterReadByUnity, CurrentFormBundlesReadAsWritten) {
  REQUIRE_SHARED_DIR(shared);
  testsupport::TempDir tmp;
  // Used in three places: as the texture bundle's own CAB name, in the painting's external path,
  // and in lower case as the painting's dependency.
  const std::string tex_cab = "CAB-ba1228d4ce809b6c1273a9150f3f0fdd";

  uw::TextureBundle t;
  t.name = "painting/hero_tex";
  t.options = uw::OptionsFor(uw::BundleForm::kCurrent);
  // Set after OptionsFor, whose result replaces the options as a whole.
  t.options.cab_name = tex_cab;
  // 8 x 4 pixels of 4 bytes are 128 bytes, the stream size expected at the end.
  std::vector<uint8_t> pixels(8 * 4 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 3);
  t.textures.push_back({"hero", 8, 4, uw::TextureFormat::kRGBA32,
                        std::make_shared<const std::vector<uint8_t>>(pixels), true});
  t.sprites.push_back({"hero", {0, 0, 8, 4}, {0, 0, 8, 4}, 0});
  const std::vector<uw::Vec2> pos = {{0, 0}, {7, 0}, {7, 4}, {0, 4}};
  const std::vector<uw::Vec2> uv = {{0, 0}, {0.875f, 0}, {0.875f, 1}, {0, 1}};
  t.meshes.push_back(uw::SpriteMesh("hero-mesh", pos, uv, {0, 1, 2, 0, 2, 3}, 22));
  // The texture bundle is described before the painting, which needs its CAB name and the PathID
  // of its sprite.
  const uw::BuiltTextures tex = uw::DescribeTextureBundle(t);
  EXPECT_EQ(tex.cab_name, tex_cab);

  uw::PaintingBundle p;
  p.name = "painting/hero";
  p.options = uw::OptionsFor(uw::BundleForm::kCurrent);
  p.dependencies = {uw::CabDependency(tex.cab_name)};
  p.root = {
      .name = "hero", .size_delta = {8, 4}, .sprite = tex.sprite_ids[0], .raw_sprite_size = {8, 4}};
  p.root.children.push_back({.name = "face", .size_delta = {4, 4}});

  // No CAB name is set here, so the writer supplies one. The last check makes sure that it is not
  // the name chosen for the texture bundle.
  uw::TextureBundle f;
  f.name = "paintingface/hero";
  f.options = uw::OptionsFor(uw::BundleForm::kCurrent);
  f.textures.push_back({"hero_1", 4, 4, uw::TextureFormat::kETC2_RGBA8,
                        std::make_shared<const std::vector<uint8_t>>(16, uint8_t{0x5a}), true});
  f.sprites.push_back({"1", {0, 0, 4, 4}, {0, 0, 4, 4}, 0});
  const uw::BuiltTextures face = uw::DescribeTextureBundle(f);

  // An empty cab means the entry names are not checked. resS says whether the archive has a second
  // entry.
  struct Written {
    const char* file;
    uw::BundleDesc desc;
    std::string cab;
    bool resS;
  };
  const Written bundles[] = {{"hero", uw::DescribePainting(p).desc, "", false},
                             {"hero_tex", tex.desc, tex_cab, true},
                             {"hero_face", face.desc, face.cab_name, true}};
  std::map<std::string, Listing> read;
  for (const Written& w : bundles) {
    SCOPED_TRACE(w.file);
    const fs::path file = tmp.path() / w.file;
    uw::WriteBundle(w.desc, file);
    Listing l = ReadWithUnity(shared, file);
    EXPECT_TRUE(l.unread.empty()) << l.unread.front();
    ASSERT_EQ(l.archive.count("header"), 1u);
    const std::string& header = l.archive.at("header")[0];
    // The space at the end of the pattern closes the number, so a version such as 80 would not
    // match. The patterns for flags and block compression end in a space for the same reason.
    EXPECT_NE(header.find("format_version=8 "), std::string::npos) << header;
    EXPECT_NE(header.find("unity_revision=2020.3.48f1 "), std::string::npos) << header;
    EXPECT_NE(header.find("flags=0x243 "), std::string::npos) << header;
    EXPECT_NE(header.find("block_info_padding_at_start=True"), std::string::npos) << header;
    ASSERT_EQ(l.archive["block"].size(), 1u);
    EXPECT_NE(l.archive["block"][0].find("compression=LZ4HC "), std::string::npos);
    EXPECT_EQ(l.archive["sf"].size(), 1u);
    for (const std::string& sf : l.archive["sf"])
      EXPECT_NE(sf.find("version=22 "), std::string::npos) << sf;

    // Our reader sees the same header, block and entries.
    const unity::Archive a = unity::ReadArchive(unity::ReadFile(file).span());
    EXPECT_EQ(a.format_version, 8u);
    EXPECT_EQ(a.flags, 0x243u);
    ASSERT_EQ(a.blocks.size(), 1u);
    // The low six bits of the block's flags are its compression; 3 is what the listing above calls
    // LZ4HC.
    EXPECT_EQ(a.blocks[0].flags & 0x3f, 3);
    ASSERT_EQ(a.entries.size(), w.resS ? 2u : 1u);
    // Each row with a cab name also has resS set, so the size check above guarantees the entry at
    // index 1.
    if (!w.cab.empty()) {
      EXPECT_EQ(a.entries[0].name, w.cab);
      EXPECT_EQ(a.entries[1].name, w.cab + ".resS");
    }
    ExpectToolsAgreeWithUnity(shared, file);
    // Kept for the checks after the loop, which look at values that differ from bundle to bundle.
    read[w.file] = l;
  }

  const auto& info = read["hero"].objects.at(1);
  EXPECT_EQ(Value(info, "m_Dependencies.Array"), "1");
  // The dependency has the CAB name in lower case, while the external path below keeps the
  // upper-case spelling. The two forms are not interchangeable.
  EXPECT_EQ(Value(info, "m_Dependencies.Array[0]"), "\"cab-ba1228d4ce809b6c1273a9150f3f0fdd\"");
  ASSERT_EQ(read["hero"].archive["external"].size(), 1u);
  // rfind from position 0 that returns 0 is a starts-with test; the rest of the line, after the
  // path, is left open.
  EXPECT_EQ(read["hero"].archive["external"][0].rfind(
                "1\t\"archive:/" + tex_cab + "/" + tex_cab + "\"\t", 0),
            0u)
      << read["hero"].archive["external"][0];

  EXPECT_EQ(Value(read["hero_tex"].objects.at(1), "m_Name"), "\"painting/hero_tex\"");
  const auto& mesh = read["hero_tex"].objects.at(tex.mesh_ids[0]);
  EXPECT_EQ(Value(mesh, "m_Name"), "\"hero-mesh\"");
  EXPECT_EQ(Value(mesh, "m_IndexFormat"), "0");
  EXPECT_EQ(Value(mesh, "m_SubMeshes.Array"), "1");
  const std::string ch = "m_VertexData.m_Channels.Array[";
  EXPECT_EQ(Value(mesh, "m_VertexData.m_Channels.Array"), "14");
  EXPECT_EQ(Value(mesh, ch + "0].dimension"), "3");
  // UV0 is channel 4 in this layout and starts after the 12 bytes of position. With its own 8
  // bytes a vertex takes 20, so four vertices give the 80 expected below.
  EXPECT_EQ(Value(mesh, ch + "4].offset"), "12");
  EXPECT_EQ(Value(mesh, ch + "4].dimension"), "2");
  // Stride 20, inline.
  EXPECT_EQ(Value(mesh, "m_VertexData.m_DataSize").substr(0, 3), "80 ");
  const auto& texture = read["hero_tex"].objects.at(tex.texture_ids[0]);
  EXPECT_EQ(Value(texture, "m_TextureFormat"), "4");
  EXPECT_EQ(Value(texture, "m_StreamData.size"), "128");
  EXPECT_EQ(Value(texture, "m_StreamData.path"),
            "\"archive:/" + tex_cab + "/" + tex_cab + ".resS\"");

  EXPECT_EQ(Value(read["hero_face"].objects.at(1), "m_Name"), "\"paintingface/hero\"");
  EXPECT_NE(face.cab_name, tex_cab);
}

// Unity's real scene bundles (their empty arrays of structured elements among them)
// dump line for line as its reader reads them. (The asset bundles beside them differ
// only in the managed-reference registry, laid out by the oracle's own choice.)
TEST(ToolsAgreeWithUnity, RealSceneBundlesDumpAsUnityReadsThem) {
  REQUIRE_SHARED_DIR(shared);
  // The names are paths below fixtures/unity, each in the folder of the Unity version it belongs
  // to, so an old and a newer format are both compared.
  for (const char* name : {"2019.4.0f1/scenes", "2022.1.20f1/scenes"}) {
    ExpectToolsAgreeWithUnity(shared, shared / "fixtures/unity" / name);
  }
}

}  // namespace
