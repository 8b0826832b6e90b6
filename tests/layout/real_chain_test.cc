// The whole road with our own tools: a bundle built by the writer, unpacked by
// ExtractAssetBundle running WebExtract and binary2text from the build, read back
// through the dump lookups and layout nodes.
#include <cstdlib>

#include "base/log_sink.h"
#include "bundle/dump.h"
#include "bundle/unpacker.h"
#include "layout/rect_transform.h"
#include "tests/support/test_support.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
using base::Decimal;
using layout::Vec;
namespace w = unity::writer;

// Runs each test inside its own temp folder, with the build's tool folder put on PATH, so bare
// names such as "hero" and "cache" in the tests mean files in that folder.
class RealChain : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(testsupport::BinProgram("WebExtract")) ||
        !fs::exists(testsupport::BinProgram("binary2text"))) {
      GTEST_SKIP() << "WebExtract/binary2text not built";
    }
    // Both values are saved before either is changed, because TearDown puts them back from these
    // copies.
    old_cwd_ = fs::current_path();
    // getenv gives null when PATH is unset, and a std::string can't be built from null.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    testsupport::PrependPath(testsupport::BinDir());
    fs::current_path(dir_.path());
    fs::create_directory("cache");
  }
  void TearDown() override {
    // GoogleTest still calls TearDown after a skip in SetUp. An empty old_cwd_ then means nothing
    // was saved or changed, so nothing is restored.
    if (!old_cwd_.empty()) {
      // The working directory and PATH belong to the whole process; left as they are, they would
      // carry over into later tests.
      fs::current_path(old_cwd_);
      testsupport::SetEnv("PATH", old_path_);
    }
  }
  testsupport::TempDir dir_;
  fs::path old_cwd_;
  std::string old_path_;
  base::UselessReflector quiet_;
};

TEST_F(RealChain, PaintingBundleToPlacedNodes) {
  w::PaintingBundle p;
  p.name = "painting/hero";
  p.dependencies = {"painting/hero_tex"};
  p.root = {.name = "hero", .size_delta = {1024, 2048}, .sprite = 42,
            .raw_sprite_size = {1024, 2048}};
  // -20.5 is exact in binary, so the float written here can come back as exactly the decimal that
  // the corner check below needs.
  p.root.children.push_back({.name = "face", .anchored_position = {10, -20.5f},
                             .size_delta = {64, 32}, .scale = {2, 2, 1}});
  auto built = w::DescribePainting(p);
  w::WriteBundle(built.desc, dir_.path() / "hero");

  EXPECT_TRUE(bundle::ExtractAssetBundle("hero", "cache", quiet_, bundle::kTextAsset));
  EXPECT_FALSE(fs::exists("hero_data"));

  bundle::Lines info = bundle::ReadObjectDump("cache", "1");
  EXPECT_TRUE(bundle::IsClass(info, "AssetBundle"));
  std::string main = bundle::MainObject(info);
  EXPECT_EQ(main, std::to_string(built.nodes.at("hero").game_object));
  // The dependency was written as "painting/hero_tex"; the lookup gives it back without its
  // folder.
  EXPECT_EQ(bundle::DependencyNames(info), (std::vector<std::string>{"hero_tex"}));
  EXPECT_FALSE(bundle::PreloadElements(info).empty());

  // The GameObject lists its components by ID only, so each dump is opened until one has the class
  // RectTransform. If none has, rect_id stays empty and the ASSERT stops the test before it is
  // used.
  std::string rect_id;
  for (const std::string& id : bundle::ComponentReferences(bundle::ReadObjectDump("cache", main))) {
    if (bundle::IsClass(bundle::ReadObjectDump("cache", id), "RectTransform")) {
      rect_id = id;
      break;
    }
  }
  ASSERT_EQ(rect_id, std::to_string(built.nodes.at("hero").rect_transform));

  layout::RectTransform root("cache", rect_id);
  EXPECT_EQ(root.name.get(), "hero");
  root.Continue();
  EXPECT_EQ(root.SpriteKey.get(), "42");
  EXPECT_EQ(root.RawSize.get(), (Vec{1024, 2048}));
  EXPECT_EQ(root.FatherPathID.get(), std::nullopt);
  // A null father marks the node as a root, whose size is its size delta. The link has to be set
  // before CalculateRectSize.
  root.SetFatherRectObject(nullptr);
  root.CalculateRectSize();
  EXPECT_EQ(root.Size.get(), (Vec{1024, 2048}));

  ASSERT_EQ(root.ChildrenPathID.size(), 1u);
  layout::RectTransform face("cache", root.ChildrenPathID[0]);
  EXPECT_EQ(face.name.get(), "face");
  face.Continue();
  EXPECT_EQ(face.FatherPathID.get(), std::optional<std::string>(rect_id));
  EXPECT_FALSE(face.SpriteKey.has());
  face.SetFatherRectObject(&root);
  face.CalculateRectSize();
  // The face's two anchors coincide, so the parent adds nothing: 0 * 1024 + 64 = 64. The scale of
  // 2 is not part of Size; it enters only in the corner offset.
  EXPECT_EQ(face.Size.get(), (Vec{64, 32}));
  // x: 0 + 512 + 10 - 64 * 0.5 * 2; y: 0 + 1024 - 20.5 - 32 * 0.5 * 2
  EXPECT_EQ(layout::CornerOffset(face, root.Size.get()), (Vec{458, Decimal::Parse("971.5")}));
}

TEST_F(RealChain, StreamedTextureBundleInTexture2DMode) {
  w::TextureBundle t = w::SingleSpriteBundle("painting/hero_tex", 42, 8, 4);
  t.textures[0].streamed = true;
  w::WriteBundle(w::DescribeTextureBundle(t).desc, dir_.path() / "hero_tex");
  const base::Result<bundle::Unpacked> r =
      bundle::ExtractAssetBundle("hero_tex", "cache", quiet_, bundle::kTexture2D);
  ASSERT_TRUE(r.has_value() && r->resource.has_value());
  EXPECT_EQ(fs::path(*r->resource).extension(), ".resS");
  // 8 x 4 pixels at 4 bytes each make 128 bytes of streamed data.
  EXPECT_EQ(fs::file_size(*r->resource), 8u * 4 * 4);
  EXPECT_TRUE(bundle::IsClass(bundle::ReadObjectDump("cache", "42"), "Sprite"));
  EXPECT_FALSE(fs::exists("hero_tex_data"));

  // Not streamed: Texture2D mode gives up, TextAsset mode reads it.
  w::TextureBundle inline_tex = w::SingleSpriteBundle("painting/b_tex", 7, 2, 2);
  w::WriteBundle(w::DescribeTextureBundle(inline_tex).desc, dir_.path() / "b_tex");
  EXPECT_FALSE(bundle::ExtractAssetBundle("b_tex", "cache", quiet_, bundle::kTexture2D));
  // A refused bundle must leave no working folder behind either, and the same cache must still
  // serve the next call.
  EXPECT_FALSE(fs::exists("b_tex_data"));
  EXPECT_TRUE(bundle::ExtractAssetBundle("b_tex", "cache", quiet_, bundle::kTextAsset));
  EXPECT_TRUE(bundle::IsClass(bundle::ReadObjectDump("cache", "7"), "Sprite"));
}

}  // namespace
