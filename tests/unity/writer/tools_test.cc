// Bundles from the writer, unpacked by our real WebExtract and dumped by our real
// binary2text, show the objects and values the program reads; and makebundle
// turns a YAML description into a bundle that WebExtract unpacks.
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

// status is what pclose returns, a wait status and not the plain exit code: a tool that exits with
// 1 gives 256 on Linux. The tests therefore compare it only with 0.
struct ToolRun {
  int status;
  std::string out;
};

// Wraps s in single quotes for the shell. A quote inside closes the string, adds an escaped quote
// and opens the string again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a tool from the test binary folder and collects what it prints. Tool name and arguments are
// quoted one by one, so spaces in a temporary path do not split an argument.
ToolRun Exec(const std::string& tool, const std::vector<std::string>& args) {
  std::string cmd = Quote((testsupport::BinDir() / tool).string());
  for (const auto& a : args) cmd += " " + Quote(a);
  // Error messages join the normal output, which lets the tests search out for them and print them
  // when a check fails.
  cmd += " 2>&1";
  // The -1 stays when popen fails, so a command that never started cannot pass for success.
  ToolRun r{-1, {}};
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // The loop above has read to end of file before this waits for the tool. Waiting first could
  // hang, with the tool blocked on a full pipe.
  r.status = pclose(p);
  return r;
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The dump split into objects: PathID -> the object's lines (ID line first).
std::map<int64_t, std::vector<std::string>> Objects(const std::string& dump) {
  std::map<int64_t, std::vector<std::string>> out;
  std::istringstream in(dump);
  std::string line;
  // Null until the first ID line, so the dump's head, such as its external references, belongs to
  // no object. The pointer stays good while further objects are added, because std::map does not
  // move its elements.
  std::vector<std::string>* cur = nullptr;
  while (std::getline(in, line)) {
    // stoll stops at the space after the number: "ID: -5 (ClassID: 213) Sprite" gives -5.
    if (line.rfind("ID: ", 0) == 0) cur = &out[std::stoll(line.substr(4))];
    // Blank lines are dropped, so for HasRun the lines on either side of one count as consecutive.
    if (cur && !line.empty()) cur->push_back(line);
  }
  return out;
}

// Whether `lines` holds `want` as consecutive lines.
bool HasRun(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  // Adding on the left avoids an unsigned subtraction that would wrap when want is longer than
  // lines. An object absent from the dump has no lines, so a non-empty want is then simply not
  // found. Lines must match whole, leading tabs included, which ties each one to its nesting
  // depth.
  for (size_t i = 0; i + want.size() <= lines.size(); ++i) {
    bool all = true;
    for (size_t j = 0; j < want.size() && all; ++j) all = lines[i + j] == want[j];
    if (all) return true;
  }
  return false;
}

// Serves failure messages, and also the check that compares an object's complete text.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Writes the bundle, unpacks it with WebExtract, checks the folder against the
// archive's entries and dumps the CAB with binary2text.
std::string ExtractAndDump(const uw::BundleDesc& desc, const fs::path& bundle) {
  // The checks in this function are EXPECTs because gtest's ASSERT macros need a function that
  // returns void. After a failure it carries on and returns whatever text it finds.
  uw::WriteBundle(desc, bundle);
  ToolRun r = Exec("WebExtract", {bundle.string()});
  EXPECT_EQ(r.status, 0) << r.out;
  // WebExtract puts its folder beside the bundle, named after it: hero is unpacked into hero_data.
  fs::path folder = bundle.string() + "_data";
  EXPECT_NE(r.out.find("creating folder '" + folder.string() + "'"), std::string::npos) << r.out;
  unity::Archive a = unity::ReadArchive(unity::ReadFile(bundle).span());
  // The comparison with the archive's entries further down would not notice a surplus file, so the
  // files are counted too. This has to come before binary2text runs, which adds a .txt to the same
  // folder.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    (void)e;
    ++files;
  }
  // One file is the CAB itself; the others are the description's extra files, such as a .resS.
  EXPECT_EQ(files, 1 + desc.extra_files.size());
  for (const auto& e : a.entries) {
    std::string on_disk = Slurp(folder / e.name);
    // Compared inside EXPECT_TRUE so that a mismatch prints the entry's name and not two binary
    // strings.
    EXPECT_TRUE(on_disk == std::string(e.bytes.begin(), e.bytes.end())) << e.name;
  }
  fs::path cab = folder / uw::CabName(desc);
  ToolRun d = Exec("binary2text", {cab.string()});
  EXPECT_EQ(d.status, 0) << d.out;
  // binary2text writes its dump next to its input, under the same name with .txt added.
  return Slurp(cab.string() + ".txt");
}

// The order here differs from that of the writer's options, which take the format first. Both are
// filled by position, so the tests name each member when they copy it across.
struct Case {
  uint32_t file_version;
  uw::Compression compression;
  uint32_t format;
};

class WriterWithTools : public testing::TestWithParam<Case> {};

// A three-level tree, hero, layers and arm, is written and dumped. DescribePainting reports the
// PathIDs it gave each node, keyed by the node's slash-separated path, and these lead to the
// objects in the dump.
TEST_P(WriterWithTools, PaintingBundleDumpShowsNodesSpritesAndDependencies) {
  testsupport::TempDir tmp;
  uw::PaintingBundle p;
  p.name = "painting/hero";
  p.dependencies = {"painting/hero_tex", "painting/arm_tex"};
  p.options = {GetParam().format, GetParam().file_version, GetParam().compression};
  p.root = {.name = "hero",
            .size_delta = {2037.9238f, 1024},
            .sprite = 7,
            .raw_sprite_size = {2048, 1024}};
  p.root.children.push_back({.name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}});
  // sprite_dependency counts from 0, so 1 means painting/arm_tex. In the file, m_FileID 0 is the
  // file itself and dependencies start at 1, which is why the dump must show m_FileID 2 for this
  // sprite.
  p.root.children[0].children.push_back({.name = "arm",
                                         .anchored_position = {-4.28f, 0.01f},
                                         .size_delta = {300, 200},
                                         .scale = {0.5f, 2, 1},
                                         .sprite = -2153386587064834526,
                                         .sprite_dependency = 1,
                                         .raw_sprite_size = {301, 199}});
  auto built = uw::DescribePainting(p);
  auto objs = Objects(ExtractAndDump(built.desc, tmp.path() / "hero"));

  const auto& arm = built.nodes.at("hero/layers/arm");
  const auto& layers = built.nodes.at("hero/layers");
  const auto& rt = objs[arm.rect_transform];
  // Indexing the map with an unknown PathID yields an empty vector, so this must hold before rt[0]
  // is read.
  ASSERT_FALSE(rt.empty());
  EXPECT_EQ(rt[0], "ID: " + std::to_string(arm.rect_transform) + " (ClassID: 224) RectTransform");
  EXPECT_TRUE(HasRun(rt, {"\tm_LocalScale (0.5 2 1) (Vector3f)"})) << Joined(rt);
  EXPECT_TRUE(HasRun(rt, {"\tm_AnchoredPosition (-4.28 0.01) (Vector2f)",
                          "\tm_SizeDelta (300 200) (Vector2f)", "\tm_Pivot (0.5 0.5) (Vector2f)"}))
      << Joined(rt);
  // The parent link is checked from both ends: arm names layers as its father, and below, layers
  // lists arm among its children.
  EXPECT_TRUE(HasRun(rt, {"\tm_Father  (PPtr<Transform>)", "\t\tm_FileID 0 (int)",
                          "\t\tm_PathID " + std::to_string(layers.rect_transform) + " (SInt64)"}));
  EXPECT_TRUE(HasRun(objs[layers.rect_transform],
                     {"\t\tdata  (PPtr<Transform>)", "\t\t\tm_FileID 0 (int)",
                      "\t\t\tm_PathID " + std::to_string(arm.rect_transform) + " (SInt64)"}));
  // The size must come back with all eight digits, so a dump that rounded floats to six would fail
  // here.
  EXPECT_TRUE(HasRun(objs[built.nodes.at("hero").rect_transform],
                     {"\tm_SizeDelta (2037.9238 1024) (Vector2f)"}));

  const auto& mb = objs[arm.mono_behaviour];
  ASSERT_FALSE(mb.empty());
  EXPECT_EQ(mb[0], "ID: " + std::to_string(arm.mono_behaviour) + " (ClassID: 114) MonoBehaviour");
  EXPECT_TRUE(HasRun(mb, {"\tm_Sprite  (PPtr<Sprite>)", "\t\tm_FileID 2 (int)",
                          "\t\tm_PathID -2153386587064834526 (SInt64)"}))
      << Joined(mb);
  EXPECT_TRUE(HasRun(mb, {"\tmRawSpriteSize (301 199) (Vector2f)"}));

  const auto& go = objs[arm.game_object];
  EXPECT_TRUE(HasRun(go, {"\t\tdata  (ComponentPair)", "\t\t\tcomponent  (PPtr<Component>)",
                          "\t\t\t\tm_FileID 0 (int)",
                          "\t\t\t\tm_PathID " + std::to_string(arm.rect_transform) + " (SInt64)"}))
      << Joined(go);
  EXPECT_TRUE(HasRun(go, {"\tm_Name \"arm\" (string)"}));

  const auto& ab = objs[1];
  EXPECT_TRUE(HasRun(
      ab, {"\tm_Dependencies  (vector)", "\t\tsize 2 (int)",
           "\t\tdata \"painting/hero_tex\" (string)", "\t\tdata \"painting/arm_tex\" (string)"}))
      << Joined(ab);
  // The main object: the first PathID after the container's head.
  auto c = std::find(ab.begin(), ab.end(), "\tm_Container  (map)");
  // Searching from m_Container onwards skips PathIDs listed earlier in the object, such as those
  // of the preload table.
  ASSERT_NE(c, ab.end()) << Joined(ab);
  auto id = std::find_if(
      c, ab.end(), [](const std::string& l) { return l.find("m_PathID") != std::string::npos; });
  ASSERT_NE(id, ab.end());
  EXPECT_EQ(*id, "\t\t\t\t\tm_PathID " + std::to_string(built.nodes.at("hero").game_object) +
                     " (SInt64)");
}

TEST_P(WriterWithTools, FaceBundleDumpShowsSpritesAndTextureBytes) {
  testsupport::TempDir tmp;
  uw::TextureBundle t;
  t.name = "paintingface/hero";
  t.options = {GetParam().format, GetParam().file_version, GetParam().compression};
  // 4 x 2 pixels of 4 bytes are 32 bytes. The largest value is 31 * 7 = 217, so nothing wraps and
  // all the bytes differ.
  std::vector<uint8_t> px(4 * 2 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7);
  t.textures.push_back({"inline", 4, 2, uw::TextureFormat::kRGBA32,
                        std::make_shared<const std::vector<uint8_t>>(px)});
  // ETC2 RGBA8 stores each 4 x 4 block in 16 bytes, and one block covers this 4 x 2 texture. The
  // final true sends the pixels to the .resS.
  t.textures.push_back({"streamed", 4, 2, uw::TextureFormat::kETC2_RGBA8,
                        std::make_shared<const std::vector<uint8_t>>(16, 9), true});
  // The two rectangles differ in x, 0 against 1.5, so swapping m_Rect and textureRect would show.
  // The number after them is the index of the sprite's texture.
  t.sprites.push_back({"1", {0, 0, 4, 2}, {1.5f, 0, 4, 2}, 0, 0});
  t.sprites.push_back({"2", {0, 0, 4, 2}, {0, 0, 4, 2}, 1, 0});
  auto built = uw::DescribeTextureBundle(t);
  auto objs = Objects(ExtractAndDump(built.desc, tmp.path() / "face"));

  const auto& s1 = objs[built.sprite_ids[0]];
  ASSERT_FALSE(s1.empty());
  EXPECT_EQ(s1[0], "ID: " + std::to_string(built.sprite_ids[0]) + " (ClassID: 213) Sprite");
  EXPECT_TRUE(HasRun(s1, {"\tm_Name \"1\" (string)"}));
  EXPECT_TRUE(HasRun(s1, {"\tm_Rect  (Rectf)", "\t\tx 0 (float)", "\t\ty 0 (float)",
                          "\t\twidth 4 (float)", "\t\theight 2 (float)"}))
      << Joined(s1);
  EXPECT_TRUE(HasRun(s1, {"\t\ttexture  (PPtr<Texture2D>)", "\t\t\tm_FileID 0 (int)",
                          "\t\t\tm_PathID " + std::to_string(built.texture_ids[0]) + " (SInt64)"}));
  EXPECT_TRUE(HasRun(s1, {"\t\ttextureRect  (Rectf)", "\t\t\tx 1.5 (float)"}));

  const auto& inl = objs[built.texture_ids[0]];
  EXPECT_TRUE(HasRun(inl, {"\tm_Width 4 (int)", "\tm_Height 2 (int)"})) << Joined(inl);
  // The dump puts 25 values on this line, and HasRun compares whole lines, so exactly 25 of the 32
  // bytes are listed: 0, 7, 14 and so on to 168.
  std::string data = "\tdata (UInt8) #0:";
  for (int i = 0; i < 25; ++i) data += " " + std::to_string(px[i]);
  EXPECT_TRUE(HasRun(inl, {"\tsize 32 (int)", data})) << Joined(inl);

  const auto& st = objs[built.texture_ids[1]];
  std::string cab = uw::CabName(built.desc);
  // A streamed texture has no inline bytes, only a place in the .resS. It starts at 0 because the
  // inline texture puts nothing there. The offset's type depends on the file version: UInt64 from
  // 22 on, unsigned int before.
  EXPECT_TRUE(
      HasRun(st, {"\tsize 0 (int)", "\tm_StreamData  (StreamingInfo)",
                  "\t\toffset 0 (" +
                      std::string(GetParam().file_version >= 22 ? "UInt64" : "unsigned int") + ")",
                  "\t\tsize 16 (unsigned int)",
                  "\t\tpath \"archive:/" + cab + "/" + cab + ".resS\" (string)"}))
      << Joined(st);
}

// The compression is part of the name because two cases share file version 17 and gtest requires
// unique names.
INSTANTIATE_TEST_SUITE_P(Variants, WriterWithTools,
                         testing::Values(Case{17, uw::Compression::kLz4, 6},
                                         Case{17, uw::Compression::kNone, 7},
                                         Case{22, uw::Compression::kLzma, 7}),
                         [](const testing::TestParamInfo<Case>& i) {
                           return "sf" + std::to_string(i.param.file_version) + "_c" +
                                  std::to_string(static_cast<int>(i.param.compression));
                         });

TEST(MakeBundleTool, DescriptionFileBecomesBundleThatWebExtractUnpacks) {
  testsupport::TempDir tmp;
  {
    // The test never changes directory, so the bare name pixels.bin in the description has to be
    // found beside face.yml. The inner block closes both streams, so the files are complete before
    // makebundle starts.
    std::ofstream(tmp.path() / "pixels.bin", std::ios::binary) << "0123456789abcdef";
    std::ofstream y(tmp.path() / "face.yml");
    // ${CAB} stands for the bundle's CAB name, in file names and in field values alike. The stream
    // data covers bytes 4 to 15 of the 16 in pixels.bin.
    y << R"(format: 7
compression: lzma
serialized_file_version: 22
bundle_name: paintingface/hero
externals:
  - {path: "archive:/CAB-aaa/CAB-aaa", type: 0, guid: 0123456789abcdeffedcba9876543210}
files:
  - name: ${CAB}.resS
    data: !file pixels.bin
objects:
  - class: AssetBundle
    path_id: 1
    fields:
      m_Name: paintingface/hero
      m_PreloadTable: [7, -5]
      m_Container:
        assets/hero/1.png: {preloadIndex: 0, preloadSize: 2, asset: -5}
  - class: Texture2D
    path_id: 7
    fields:
      m_Name: hero
      m_Width: 2
      m_Height: 2
      m_TextureFormat: 4
      image data: !hex "0a0b 0c0d"
      m_StreamData: {offset: 4, size: 12, path: "archive:/${CAB}/${CAB}.resS"}
  - class: Sprite
    path_id: -5
    fields:
      m_Name: "1"
      m_Rect: [0, 0, 2, 2]
      m_RD: {texture: 7, textureRect: {x: 0.25, y: 0, width: 2, height: 2}}
  - class: MonoBehaviour
    script: PaintingLayer
    path_id: 9
    fields: {m_Sprite: -5, mRawSpriteSize: [100.5, 3]}
  - class: GameObject
    path_id: 3
)";
  }
  fs::path out = tmp.path() / "hero";
  ToolRun r = Exec("makebundle", {(tmp.path() / "face.yml").string(), out.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun w = Exec("WebExtract", {out.string()});
  ASSERT_EQ(w.status, 0) << w.out;
  // The CAB name follows from the bundle name alone, so the unpacked files can be found without a
  // BundleDesc.
  std::string cab = uw::CabNameFor("paintingface/hero");
  EXPECT_EQ(Slurp(tmp.path() / "hero_data" / (cab + ".resS")), "0123456789abcdef");
  ToolRun d = Exec("binary2text", {(tmp.path() / "hero_data" / cab).string()});
  ASSERT_EQ(d.status, 0) << d.out;
  const std::string dump = Slurp((tmp.path() / "hero_data" / cab).string() + ".txt");
  // The GUID reads back as written.
  EXPECT_TRUE(
      dump.starts_with("External References\npath(1): \"archive:/CAB-aaa/CAB-aaa\" GUID: "
                       "0123456789abcdeffedcba9876543210 Type: 0\n"))
      << dump.substr(0, 200);
  auto objs = Objects(dump);
  // An object without fields is all zero.
  EXPECT_EQ(Joined(objs[3]),
            "ID: 3 (ClassID: 1) GameObject\n\tm_Component  (vector)\n\t\tsize 0 (int)\n"
            "\tm_Layer 0 (unsigned int)\n\tm_Name \"\" (string)\n\tm_Tag 0 (UInt16)\n"
            "\tm_IsActive 0 (bool)\n");
  // The space in the !hex text is ignored: 0a0b 0c0d gives the bytes 10 11 12 13.
  EXPECT_TRUE(HasRun(objs[7], {"\tsize 4 (int)", "\tdata (UInt8) #0: 10 11 12 13"}))
      << Joined(objs[7]);
  EXPECT_TRUE(HasRun(objs[7], {"\t\tpath \"archive:/" + cab + "/" + cab + ".resS\" (string)"}));
  EXPECT_TRUE(HasRun(objs[-5], {"\t\ttextureRect  (Rectf)", "\t\t\tx 0.25 (float)"}));
  // A plain number given for a pointer field is a PathID in the same file, hence m_FileID 0.
  EXPECT_TRUE(HasRun(
      objs[9], {"\tm_Sprite  (PPtr<Sprite>)", "\t\tm_FileID 0 (int)", "\t\tm_PathID -5 (SInt64)"}));
  EXPECT_TRUE(HasRun(objs[9], {"\tmRawSpriteSize (100.5 3) (Vector2f)"}));
  EXPECT_TRUE(HasRun(objs[1], {"\t\t\tfirst \"assets/hero/1.png\" (string)"})) << Joined(objs[1]);
}

// The archive flags as written: format 8 pads the block info (flag 0x200) unless
// told not to, older formats only when told to.
TEST(MakeBundleTool, BlockInfoPaddingFollowsFormatAndKey) {
  struct Case {
    const char* top;
    uint32_t format, flags;
  };
  // 0x243 and 0x43 differ just by the padding bit 0x200. The low six bits hold the compression, 3
  // for the default and 0 for none, which gives 0x240 in the last row.
  const Case cases[] = {{"format: 8\n", 8, 0x243},
                        {"format: 8\nblock_info_padding: false\n", 8, 0x43},
                        {"format: 7\nblock_info_padding: true\n", 7, 0x243},
                        {"format: 6\n", 6, 0x43},
                        {"format: 8\ncompression: none\n", 8, 0x240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    testsupport::TempDir tmp;
    std::ofstream(tmp.path() / "d.yml")
        << c.top << "serialized_file_version: 22\nbundle_name: painting/hero\n"
        << "objects:\n  - {class: AssetBundle, path_id: 1, fields: {m_Name: painting/hero, "
        << "m_Dependencies: [cab-ba1228d4ce809b6c1273a9150f3f0fdd]}}\n";
    const fs::path out = tmp.path() / "hero";
    ToolRun r = Exec("makebundle", {(tmp.path() / "d.yml").string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.out;
    const unity::Archive a = unity::ReadArchive(unity::ReadFile(out).span());
    EXPECT_EQ(a.format_version, c.format);
    EXPECT_EQ(a.flags, c.flags);
    // The description lists no files, so the CAB is the archive's one entry.
    ASSERT_EQ(a.entries.size(), 1u);
    EXPECT_EQ(a.entries[0].name, uw::CabNameFor("painting/hero"));
  }
}

TEST(MakeBundleTool, BadDescriptionsFailWithoutWritingABundle) {
  // message_part is the word that has to appear in the tool's output, so that users can find the
  // mistake in their description.
  struct Bad {
    const char* what;
    const char* yaml;
    const char* message_part;
  };
  const Bad cases[] = {
      {"typo in a field", "objects:\n  - {class: GameObject, path_id: 3, fields: {m_Nam: x}}\n",
       "m_Nam"},
      {"unknown top-level key", "compresion: lz4\nobjects: []\n", "compresion"},
      {"bad compression", "compression: zip\nobjects: []\n", "zip"},
      {"missing path_id", "objects:\n  - {class: GameObject}\n", "path_id"},
      {"missing file", "files:\n  - {name: x.resS, data: !file nope.bin}\nobjects: []\n",
       "nope.bin"},
      {"value out of range",
       "objects:\n  - {class: GameObject, path_id: 3, fields: {m_Tag: 70000}}\n", "m_Tag"},
      {"not YAML", "objects: [\n", "face.yml"},
      {"unknown archive format", "format: 9\nobjects: []\n", "format 9"},
      {"padding not a boolean", "block_info_padding: maybe\nobjects: []\n", "block_info_padding"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir tmp;
    std::ofstream(tmp.path() / "face.yml") << c.yaml;
    fs::path out = tmp.path() / "out";
    ToolRun r = Exec("makebundle", {(tmp.path() / "face.yml").string(), out.string()});
    // EXPECT lets the remaining cases run after a failure. A tool that could not start would also
    // give a non-zero status; the message check below tells the two apart.
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_NE(r.out.find(c.message_part), std::string::npos) << c.what << ": " << r.out;
    // Neither the bundle nor a half-written .part file may remain after an error.
    EXPECT_FALSE(fs::exists(out)) << c.what;
    EXPECT_FALSE(fs::exists(out.string() + ".part")) << c.what;
  }
}

}  // namespace
