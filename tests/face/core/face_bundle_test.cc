// Face bundles built with the writer and read through our tools: whole textures
// and faces cut from shared ones, streamed and inline pixels, RGBA32 and ETC2, the
// face node's scale, numeric order, and the failures the import reports.
#include "face/core/face_bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/face/core/face_makers.h"
#include "unity/writer/builtin_types.h"

namespace {

namespace fs = std::filesystem;
namespace uw = face_test::uw;
using base::Decimal;
using face_test::Sprite;
using face_test::Texture;

using face_test::kUnpacked;
using face_test::StringLog;
// This is the full log of an import that reaches the cutting stage and reports nothing. Tests of
// later failures expect this text first and their error after it; failures before cutting leave
// kUnpacked without the second line.
const std::string kBuilt = std::string(kUnpacked) + "Building Paintingface images...\n";

using Names = std::vector<std::string>;

// Pixel (x, y) of `texture`, or transparent black outside it.
img::Rgba PixelOrClear(const img::Image& texture, int x, int y) {
  // Both ends are checked because a scaled texture can be smaller than a sprite's box, so
  // comparisons do run past its edges.
  if (x < 0 || y < 0 || x >= texture.width || y >= texture.height) return {};
  return texture.At(x, y);
}

// Whether `face` is the w x h box of `texture` at (x, y), in stored rows.
::testing::AssertionResult IsBox(const img::Image& face, const img::Image& texture, int x, int y,
                                 int w, int h) {
  // The size is compared first, so the loop below can't read outside `face`.
  if (face.width != w || face.height != h) {
    return ::testing::AssertionFailure()
           << "face is " << face.width << "x" << face.height << ", box " << w << "x" << h;
  }
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      // Rows are compared as stored, with no flip on either side, so a face that came out upside
      // down would differ here.
      if (!(face.At(i, j) == PixelOrClear(texture, x + i, y + j))) {
        return ::testing::AssertionFailure() << "differs at (" << i << ", " << j << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// What an import told its observer, and whether it cut its faces.
struct ImportRecord final : face::FaceImportObserver {
  void DumpFolder(const std::string& folder) override { cache_path = folder; }
  void FaceNames(const std::vector<std::string>& n) override {
    replaced = true;
    names = n;
    faces.clear();
  }
  void FaceBuilt(img::Image face) override { faces.push_back(std::move(face)); }
  void FaceSkipped(const std::string& name, const std::string& reason) override {
    faces.emplace_back();  // its place, without pixels
    told_skipped.push_back({name, reason});
  }

  std::string cache_path;
  bool replaced = false;
  std::vector<std::string> names;
  std::vector<img::Image> faces;
  std::vector<face::SkippedFace> told_skipped;
  bool cutting = false;
  std::vector<face::SkippedFace> skipped;  // as the result lists them
};

class FaceBundleTest : public ::testing::Test {
 protected:
  // Run here, the check applies to the whole fixture before a test body starts.
  void SetUp() override { REQUIRE_TOOLS(); }

  fs::path Write(const uw::TextureBundle& b, const std::string& name = "hero_face") {
    const fs::path file = dir_.path() / name;
    face_test::WriteFaces(b, file);
    return file;
  }
  // Whether the import succeeded; why not is written to the log, as the tab does,
  // and kept in `gave_up_`.
  bool Import(const fs::path& file, face::FaceScale scale = {}) {
    state_ = {};
    gave_up_.reset();
    const base::Result<face::FaceImport> import =
        face::BuildFaces(reader_, {file.string(), texture2d_.string(), "hero", scale}, log_, state_);
    if (import) {
      state_.cutting = import->cutting;
      state_.skipped = import->skipped;
      EXPECT_EQ(state_.skipped, state_.told_skipped);
    } else {
      gave_up_ = import.error().code;
      base::ReportFailure(log_, import.error());
    }
    return import.has_value();
  }
  std::optional<base::Code> gave_up_;

  bundle::ToolReader reader_;
  testsupport::TempDir dir_;
  // Initialised from dir_, so it must stay declared after it: members are constructed in order of
  // declaration.
  fs::path texture2d_ = dir_.path() / "Texture2D";
  StringLog log_;
  ImportRecord state_;
};

// With as many textures as sprites nothing is cut. The sprites are named in reverse, so a face
// list that followed bundle order instead of the names would show the wrong textures.
TEST_F(FaceBundleTest, TwelveSpritesWithATextureEachAreTheirWholeTextures) {
  uw::TextureBundle b;
  b.name = "paintingface/hero";
  for (int i = 0; i < 12; ++i) {
    b.textures.push_back(Texture("t" + std::to_string(i), 8, 6, uw::TextureFormat::kRGBA32,
                                 /*streamed=*/true, 100 + i));
    // The sprite's own box is smaller: it does not count without cutting.
    b.sprites.push_back(Sprite(std::to_string(11 - i), static_cast<size_t>(i), {1, 1, 2, 3}));
  }
  ASSERT_TRUE(Import(Write(b))) << log_.text;
  EXPECT_EQ(log_.text, kBuilt);
  EXPECT_FALSE(state_.cutting);
  EXPECT_EQ(state_.cache_path, texture2d_.string() + "/hero");
  // Sorted as text, "10" and "11" would come right after "1"; twelve names are enough to show the
  // difference.
  EXPECT_EQ(state_.names, (Names{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
  ASSERT_EQ(state_.faces.size(), 12u);
  for (int n = 0; n < 12; ++n) {
    // Sprite 11 - i uses texture i, so face n must be texture 11 - n: face 0 is the last texture
    // and face 11 the first.
    EXPECT_EQ(state_.faces[n], face_test::Pixels(b.textures[11 - n])) << "face " << n;
  }
}

// Counts the unpackings a reader is asked for, passing each on to the tool reader.
class CountingReader final : public bundle::Reader {
 public:
  mutable int runs = 0;

 private:
  base::Result<bundle::Unpacked> Unpack(const std::string& path, const std::string& cache,
                                       base::LogSink& log, Resource resource) const override {
    ++runs;
    switch (resource) {
      case Resource::kIgnore:
        return tools_.ExtractAssetBundle(path, cache, log, bundle::kTextAsset);
      case Resource::kRequire:
        return tools_.ExtractAssetBundle(path, cache, log, bundle::kTexture2D);
      case Resource::kCopyIfAny:
        break;
    }
    return tools_.ExtractTextureBundle(path, cache, log);
  }
  bundle::ToolReader tools_;
};

// A face bundle is unpacked once, whether its pixels are streamed from a resource
// file or held in its dumps (where a Texture2D run would give up and a second run
// be needed), with the log of that one run.
TEST_F(FaceBundleTest, AFaceBundleIsUnpackedOnceWithOrWithoutAResourceFile) {
  for (const bool streamed : {true, false}) {
    SCOPED_TRACE(streamed ? "streamed" : "inline");
    uw::TextureBundle b;
    b.name = "paintingface/hero";
    b.textures.push_back(Texture("t", 8, 6, uw::TextureFormat::kRGBA32, streamed, 7));
    b.sprites.push_back(Sprite("1", 0, {1, 1, 2, 3}));
    const fs::path file = Write(b);
    CountingReader counting;
    StringLog log;
    ImportRecord state;
    ASSERT_TRUE(face::BuildFaces(counting, {file.string(), texture2d_.string(), "hero", {}}, log,
                                 state))
        << log.text;
    EXPECT_EQ(counting.runs, 1);
    EXPECT_EQ(log.text, kBuilt);
    ASSERT_EQ(state.faces.size(), 1u);
    EXPECT_EQ(state.faces[0], face_test::Pixels(b.textures[0]));
  }
}

// One texture for three sprites forces cutting. The cases cross pixel format with storage, and
// repeat two of the combinations at half scale.
TEST_F(FaceBundleTest, FacesCutFromASharedTexture) {
  struct Case {
    uw::TextureFormat format;
    bool streamed;
    const char* scale;
  };
  const Case cases[] = {
      {uw::TextureFormat::kRGBA32, true, "1"},     {uw::TextureFormat::kRGBA32, false, "1"},
      {uw::TextureFormat::kETC2_RGBA8, true, "1"}, {uw::TextureFormat::kETC2_RGBA8, false, "1"},
      {uw::TextureFormat::kRGBA32, true, "0.5"},   {uw::TextureFormat::kETC2_RGBA8, false, "0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format == uw::TextureFormat::kRGBA32 ? "RGBA32" : "ETC2") +
                 (c.streamed ? " streamed" : " inline") + " scale " + c.scale);
    uw::TextureBundle b;
    b.name = "paintingface/hero";
    b.textures.push_back(Texture("shared", 16, 12, c.format, c.streamed, 7));
    b.sprites = {Sprite("1", 0, {0, 0, 8, 6}), Sprite("2", 0, {8, 0, 8, 6}),
                 Sprite("3", 0, {4, 6, 12, 6})};
    // The same scale goes to both axes, which keeps the expected texture a plain resize from 16 x
    // 12 to 8 x 6.
    const Decimal s = Decimal::Parse(c.scale);
    ASSERT_TRUE(Import(Write(b), {s, s})) << log_.text;
    // Without a resource file the first unpack gives up silently; the log shows the
    // second attempt only.
    EXPECT_EQ(log_.text, kBuilt);
    // The dump folder holds the bundle's resource file exactly when the pixels were streamed, so
    // this shows that the case really took the path it names.
    EXPECT_EQ(fs::exists(fs::path(state_.cache_path) /
                         (uw::CabName(uw::DescribeTextureBundle(b).desc) + ".resS")),
              c.streamed);
    EXPECT_TRUE(state_.cutting);
    ASSERT_EQ(state_.faces.size(), 3u);
    img::Image texture = face_test::Pixels(b.textures[0]);
    // `scale` is a char pointer; wrapping the literal in std::string compares the characters
    // rather than the addresses.
    if (c.scale != std::string("1")) texture = img::Resize(texture, 8, 6);
    // The boxes keep the sprites' unscaled place and size on the scaled texture.
    EXPECT_TRUE(IsBox(state_.faces[0], texture, 0, 0, 8, 6));
    // At scale 0.5 the texture is 8 x 6, so this box starts at its right edge and the next one at
    // row 6, just past its last row. Both faces must then be wholly transparent, yet keep their
    // full size.
    EXPECT_TRUE(IsBox(state_.faces[1], texture, 8, 0, 8, 6));
    EXPECT_TRUE(IsBox(state_.faces[2], texture, 4, 6, 12, 6));
  }
}

// Having more than one texture doesn't rule out cutting: two textures for three sprites don't pair
// off, so the boxes count, and each is taken from its own sprite's texture.
TEST_F(FaceBundleTest, TwoTexturesForThreeSpritesAreCut) {
  uw::TextureBundle b;
  b.name = "paintingface/hero";
  b.textures = {Texture("a", 8, 4, uw::TextureFormat::kRGBA32, true, 1),
                Texture("b", 4, 4, uw::TextureFormat::kRGBA32, true, 2)};
  // The sprites are listed out of order: "2" comes first with the box at x = 4, so it must end up
  // as face 1, after the box at x = 0.
  b.sprites = {Sprite("2", 0, {4, 0, 4, 4}), Sprite("1", 0, {0, 0, 4, 4}),
               Sprite("3", 1, {1, 1, 2, 2})};
  ASSERT_TRUE(Import(Write(b))) << log_.text;
  EXPECT_TRUE(state_.cutting);
  EXPECT_EQ(state_.names, (Names{"1", "2", "3"}));
  const img::Image a = face_test::Pixels(b.textures[0]), t = face_test::Pixels(b.textures[1]);
  EXPECT_TRUE(IsBox(state_.faces[0], a, 0, 0, 4, 4));
  EXPECT_TRUE(IsBox(state_.faces[1], a, 4, 0, 4, 4));
  EXPECT_TRUE(IsBox(state_.faces[2], t, 1, 1, 2, 2));
}

TEST_F(FaceBundleTest, NamesAreSortedByNumberAndKeepTheirOwnTextures) {
  struct Case {
    Names names, listed;
    // Indexes follow the order of `names`, since sprite i is built on texture i.
    std::vector<size_t> texture_of_face;  // the texture each listed face must be
  };
  // In the first case "1" is third in the bundle, "2" first and "10" second, hence textures 2, 0,
  // 1. In the second, "07" is listed as "7" and "+3" as "3", so looking a sprite up again by its
  // listed name would miss it.
  const Case cases[] = {
      {{"2", "10", "1"}, {"1", "2", "10"}, {2, 0, 1}},
      // Names that are not the plain form of their number keep their own partner.
      {{"07", "+3", "1"}, {"1", "3", "7"}, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    uw::TextureBundle b;
    b.name = "paintingface/hero";
    for (size_t i = 0; i < c.names.size(); ++i) {
      b.textures.push_back(Texture("t" + c.names[i], 4, 4, uw::TextureFormat::kRGBA32, false,
                                   static_cast<uint32_t>(30 + i)));
      b.sprites.push_back(Sprite(c.names[i], i, {0, 0, 4, 4}));
    }
    ASSERT_TRUE(Import(Write(b))) << log_.text;
    EXPECT_EQ(state_.names, c.listed);
    ASSERT_EQ(state_.faces.size(), c.listed.size());
    for (size_t k = 0; k < c.listed.size(); ++k) {
      EXPECT_EQ(state_.faces[k], face_test::Pixels(b.textures[c.texture_of_face[k]])) << k;
    }
  }
}

// The three sprites share one texture so that the faces are cut; with whole textures the offsets
// would not matter.
TEST_F(FaceBundleTest, ASpriteWithoutTextureRectTakesTheOffsetOfTheSpriteBefore) {
  uw::TextureBundle b;
  b.name = "paintingface/hero";
  b.textures.push_back(Texture("shared", 8, 8, uw::TextureFormat::kRGBA32, true, 5));
  b.sprites = {Sprite("1", 0, {0, 0, 2, 2}), Sprite("2", 0, {4, 2, 3, 3}),
               Sprite("3", 0, {0, 0, 2, 4})};
  // The bundle is described first and edited in memory, because the sprite without the block has
  // to be made by hand before the file is written.
  uw::BuiltTextures built = uw::DescribeTextureBundle(b);
  // A Sprite class whose render data has no "textureRect" block, for sprites 1 and 3.
  uw::ClassType without = uw::BuiltinClass(17, "Sprite");
  without.script = "no textureRect";  // a type of its own beside the whole Sprite
  for (uw::TypeNode& n : without.tree.children) {
    if (n.name != "m_RD") continue;
    // The block goes from the type tree here and from the values below. The two must agree, as the
    // tree describes how the stored fields are laid out.
    std::erase_if(n.children, [](const uw::TypeNode& c) { return c.name == "textureRect"; });
  }
  for (uw::ObjectDesc& o : built.desc.file.objects) {
    // sprite_ids follows b.sprites, so indexes 0 and 2 are sprites "1" and "3"; sprite "2" keeps
    // the normal class and supplies the offset.
    if (o.path_id != built.sprite_ids[0] && o.path_id != built.sprite_ids[2]) continue;
    o.type = without;
    for (auto& [name, value] : o.fields.fields()) {
      if (name == "m_RD") {
        std::erase_if(value.fields(), [](const auto& f) { return f.first == "textureRect"; });
      }
    }
  }
  const fs::path file = dir_.path() / "no_rect";
  uw::WriteBundle(built.desc, file);
  ASSERT_TRUE(Import(file)) << log_.text;
  const img::Image t = face_test::Pixels(b.textures[0]);
  EXPECT_TRUE(IsBox(state_.faces[0], t, 0, 0, 2, 2));  // the first sprite: (0, 0)
  EXPECT_TRUE(IsBox(state_.faces[1], t, 4, 2, 3, 3));
  EXPECT_TRUE(IsBox(state_.faces[2], t, 4, 2, 2, 4));  // inherits (4, 2), own size
}

// The stored bytes are judged by their count: enough for width x height x 4 means raw pixels,
// fewer means ETC. One texture lies on each side of that limit.
TEST_F(FaceBundleTest, RawRgbaNeedsEveryByteElseTheBytesAreEtc) {
  // 4 x 4 RGBA32 is 64 bytes; a mipmap chain adds more, which is ignored. 16 bytes
  // of ETC2 RGBA8 decode one block.
  uw::TextureSpec mipmapped = Texture("m", 4, 4, uw::TextureFormat::kRGBA32, true, 9);
  // A second level of 2 x 2 pixels takes 16 bytes, which brings the data to 80. The vector is
  // copied and the pointer replaced, so the bytes first handed out stay as they were.
  auto longer = std::make_shared<std::vector<uint8_t>>(*mipmapped.bytes);
  longer->insert(longer->end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  mipmapped.bytes = longer;
  mipmapped.mip_count = 2;
  const uw::TextureSpec etc = Texture("e", 4, 4, uw::TextureFormat::kETC2_RGBA8, true, 10);
  uw::TextureBundle b;
  b.name = "paintingface/hero";
  b.textures = {mipmapped, etc};
  b.sprites = {Sprite("0", 0, {0, 0, 4, 4}), Sprite("1", 1, {0, 0, 4, 4})};
  ASSERT_TRUE(Import(Write(b))) << log_.text;
  EXPECT_EQ(state_.faces[0], img::FromRaw(4, 4, *mipmapped.bytes));
  EXPECT_EQ(state_.faces[1], face_test::Pixels(etc));
}

TEST_F(FaceBundleTest, EachFaceDecodedByItsOwnFormat) {
  using F = texture::TextureFormat;
  const F formats[] = {F::kRGB565,       F::kDXT5, F::kETC2_RGBA1,
                       F::kASTC_RGBA_6x6, F::kBC7,  F::kRGBA4444};
  uw::TextureBundle b;
  b.name = "paintingface/hero";
  for (size_t i = 0; i < std::size(formats); ++i) {
    const size_t n = texture::TextureByteCount(formats[i], 12, 12);
    b.textures.push_back({.name = "t" + std::to_string(i),
                          .width = 12,
                          .height = 12,
                          .format = static_cast<uw::TextureFormat>(formats[i]),
                          .bytes = std::make_shared<const std::vector<uint8_t>>(
                              face_test::RandomBytes(n, 40 + static_cast<uint32_t>(i))),
                          .streamed = i % 2 == 0});
    b.sprites.push_back(Sprite(std::to_string(i + 1), i, {0, 0, 12, 12}));
  }
  ASSERT_TRUE(Import(Write(b))) << log_.text;
  ASSERT_EQ(state_.faces.size(), std::size(formats));
  for (size_t i = 0; i < std::size(formats); ++i) {
    EXPECT_EQ(state_.faces[i], texture::DecodeTexture(formats[i], 12, 12, *b.textures[i].bytes))
        << texture::FormatName(static_cast<int>(formats[i]));
  }

}

TEST_F(FaceBundleTest, FailuresReportedInTheLog) {
  const fs::path junk = dir_.path() / "junk";
  std::ofstream(junk) << "no bundle";
  EXPECT_FALSE(Import(junk));
  EXPECT_EQ(gave_up_, base::Code::kNotABundle);
  EXPECT_FALSE(state_.replaced);
  EXPECT_EQ(log_.text,
            "Unpacking AssetBundle...\n\nERROR: Can't read or not a Unity web file.\n"
            "\nERROR: Invalid paintingface AssetBundle.\n");

  uw::TextureBundle b;
  b.name = "paintingface/hero";
  b.textures.push_back(Texture("only", 4, 4, uw::TextureFormat::kRGBA32, false, 3));
  EXPECT_FALSE(Import(Write(b, "no_sprites")));
  EXPECT_EQ(gave_up_, base::Code::kNoFaces);
  EXPECT_TRUE(state_.replaced);
  EXPECT_EQ(log_.text, std::string(kUnpacked) + "\nERROR: Invalid paintingface file.\n");

  b.sprites = {Sprite("1", 0, {0, 0, 4, 4}), Sprite("a", 0, {0, 0, 4, 4})};
  EXPECT_FALSE(Import(Write(b, "letters")));
  EXPECT_EQ(gave_up_, base::Code::kNoFaces);
  EXPECT_EQ(log_.text, std::string(kUnpacked) + "\nERROR: Invalid paintingface file.\n");
  EXPECT_EQ(state_.names, (Names{"1", "a"}));  // the names as read
}

// A face whose texture cannot be decoded, for any reason, is skipped in its place
// with the reason, in the result, to the observer and in the log; the faces before
// and after it are built as ever.
TEST_F(FaceBundleTest, AFaceThatCannotBeDecodedIsSkippedAndTheOthersKept) {
  using F = uw::TextureFormat;
  struct Case {
    std::string what;
    F format;
    int width, height;
    size_t bytes;
    bool elsewhere;      // the sprite's texture lies in another bundle
    std::string reason;  // a part of the reason
  };
  const Case cases[] = {
      {"a crunched format", static_cast<F>(texture::TextureFormat::kETC2_RGBA8Crunched), 8, 8,
       64, false, "ETC2_RGBA8Crunched"},
      {"ETC2 data too short", F::kETC2_RGBA8, 8, 8, 20, false, "ETC2"},
      {"ASTC data too short", static_cast<F>(texture::TextureFormat::kASTC_RGBA_6x6), 12, 12, 48,
       false, "ASTC"},
      {"too few bytes for ETC as well", F::kRGBA32, 8, 8, 10, false, ""},
      {"width x height x 4 beyond any buffer", F::kRGBA32, 65536, 65536, 16, false, ""},
      {"a texture in another bundle", F::kRGBA32, 4, 4, 64, true, "424242"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uw::TextureBundle b;
    b.name = "paintingface/hero";
    b.textures.push_back(Texture("good1", 4, 4, F::kRGBA32, true, 3));
    b.textures.push_back({.name = "bad",
                          .width = c.width,
                          .height = c.height,
                          .format = c.format,
                          .bytes = std::make_shared<std::vector<uint8_t>>(c.bytes, 7),
                          .streamed = true});
    b.textures.push_back(Texture("good3", 4, 4, F::kETC2_RGBA8, false, 5));
    b.sprites = {Sprite("1", 0, {0, 0, 4, 4}), Sprite("2", 1, {0, 0, 4, 4}),
                 Sprite("3", 2, {0, 0, 4, 4})};
    uw::BuiltTextures built = uw::DescribeTextureBundle(b);
    if (c.elsewhere) {
      for (uw::ObjectDesc& o : built.desc.file.objects) {
        if (o.path_id != built.sprite_ids[1]) continue;
        for (auto& [name, value] : o.fields.fields()) {
          if (name == "m_RD")
            value.Set("texture", uw::Value::Record({{"m_FileID", 1}, {"m_PathID", 424242}}));
        }
      }
    }
    const fs::path file = dir_.path() / "hero_face";
    uw::WriteBundle(built.desc, file);
    ASSERT_TRUE(Import(file)) << log_.text;
    EXPECT_EQ(state_.names, (Names{"1", "2", "3"}));
    ASSERT_EQ(state_.faces.size(), 3u);
    EXPECT_EQ(state_.faces[0], face_test::Pixels(b.textures[0]));
    EXPECT_TRUE(state_.faces[1].px.empty());
    EXPECT_EQ(state_.faces[2], face_test::Pixels(b.textures[2]));
    ASSERT_EQ(state_.skipped.size(), 1u);
    const face::SkippedFace& skipped = state_.skipped[0];
    EXPECT_EQ(skipped.name, "2");
    EXPECT_TRUE(skipped.reason.starts_with("texture ")) << skipped.reason;
    EXPECT_NE(skipped.reason.find(" cannot be decoded: "), std::string::npos) << skipped.reason;
    EXPECT_NE(skipped.reason.find(c.reason), std::string::npos) << skipped.reason;
    EXPECT_EQ(log_.text, kBuilt + "ERROR: Face 2 skipped: " + skipped.reason);
  }
}

// Cut faces: a shared texture that cannot be decoded skips each face cut from it;
// a box past the face budget skips that face alone, before the memory is taken
// (16384 x 16384 boxes out of an 8 x 8 texture would take 1 GB each).
TEST_F(FaceBundleTest, CutFacesThatCannotBeMadeAreSkipped) {
  uw::TextureBundle b;
  b.name = "paintingface/hero";
  b.textures.push_back({.name = "shared",
                        .width = 8,
                        .height = 8,
                        .format = static_cast<uw::TextureFormat>(
                            texture::TextureFormat::kDXT5Crunched),
                        .bytes = std::make_shared<std::vector<uint8_t>>(40, 7),
                        .streamed = true});
  b.textures.push_back(Texture("own", 8, 8, uw::TextureFormat::kRGBA32, false, 7));
  b.sprites = {Sprite("1", 0, {0, 0, 4, 4}), Sprite("2", 1, {0, 0, 16384, 16384}),
               Sprite("3", 0, {4, 4, 4, 4}), Sprite("4", 1, {2, 2, 4, 4})};
  ASSERT_TRUE(Import(Write(b))) << log_.text;
  ASSERT_TRUE(state_.cutting);
  ASSERT_EQ(state_.skipped.size(), 3u) << log_.text;
  const std::string undecodable = state_.skipped[0].reason;
  EXPECT_TRUE(undecodable.starts_with("texture ")) << undecodable;
  EXPECT_NE(undecodable.find("DXT5Crunched"), std::string::npos) << undecodable;
  const std::string past_budget =
      "cannot be cut: a face of 16384 x 16384 pixels is past the budget of 8192 pixels a "
      "side: refused";
  EXPECT_EQ(state_.skipped, (std::vector<face::SkippedFace>{
                                {"1", undecodable}, {"2", past_budget}, {"3", undecodable}}));
  EXPECT_EQ(log_.text, kBuilt + "ERROR: Face 1 skipped: " + undecodable +
                           "\nERROR: Face 2 skipped: " + past_budget +
                           "\nERROR: Face 3 skipped: " + undecodable);
  ASSERT_EQ(state_.faces.size(), 4u);
  EXPECT_TRUE(IsBox(state_.faces[3], face_test::Pixels(b.textures[1]), 2, 2, 4, 4));
}

TEST_F(FaceBundleTest, ASecondImportRemovesTheFirstOnesDumps) {
  uw::TextureBundle b;
  b.name = "paintingface/hero";
  b.textures.push_back(Texture("t", 4, 4, uw::TextureFormat::kRGBA32, true, 3));
  b.sprites = {Sprite("1", 0, {0, 0, 4, 4})};
  const fs::path file = Write(b);
  ASSERT_TRUE(Import(file)) << log_.text;
  // A leftover in the form of a sprite dump. If it survived the second import, its name "9" could
  // turn up among the faces, which the last check would show.
  const fs::path stale = fs::path(state_.cache_path) / "31337.txt";
  std::ofstream(stale) << "Sprite\n\tm_Name \"9\" (string)\n";
  // A folder beside the painting's own: the import empties Texture2D as a whole, not just the
  // subfolder it is about to fill.
  fs::create_directories(texture2d_ / "other");
  ASSERT_TRUE(Import(file)) << log_.text;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(texture2d_ / "other"));
  EXPECT_EQ(state_.names, (Names{"1"}));
}

}  // namespace
