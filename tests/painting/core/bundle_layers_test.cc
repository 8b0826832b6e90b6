// Every layer loaded from its texture bundle, on the demo's paintings unpacked by
// our tools: the same merged picture as loading the demo's pictures by hand; layers
// loaded by hand kept unless replaced; a texture that cannot be read leaves its
// layer empty for a load by hand.
#include "painting/core/bundle_layers.h"

#include <gtest/gtest.h>

#include "demo/demo_data.h"
#include "painting/core/analysis.h"
#include "tests/support/string_log.h"
#include "tests/support/test_support.h"
#include "tests/support/unpack_support.h"
#include "unity/writer/archive.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
namespace uw = unity::writer;

using testsupport::StringLog;

class NoDependencies : public painting::AnalysisObserver {
 public:
  void DependenciesChecked(const std::vector<painting::Dependency>&) override {}
};

// Records each load as it is reported. The two vectors grow together, so entry k of both belongs
// to the same load, and entries pile up over several calls until a test clears them.
class Loaded : public painting::BundleLoadObserver {
 public:
  void LayerLoaded(size_t i, const std::string& read) override {
    layers.push_back(i);
    reads.push_back(read);
  }
  std::vector<size_t> layers;
  std::vector<std::string> reads;
};

class BundleLayersTest : public testing::Test {
 protected:
  // Runs before each test on a new fixture, so a test may overwrite files in the demo without
  // affecting the others.
  void SetUp() override { demo::WriteDemo(demo_); }

  painting::LayerSet Analyse(const std::string& painting) {
    NoDependencies deps;
    StringLog quiet;
    base::Result<painting::PaintingAnalysis> a =
        painting::AnalysePainting(reader_, (demo_ / demo::kPaintingDir / painting).string(), quiet,
                                  "", deps, (tmp_.path() / "cache").string());
    EXPECT_TRUE(a) << quiet.text;
    return painting::LayerSet(std::move(*a));
  }
  img::Image Picture(const std::string& layer) {
    return img::LoadRgba(demo_ / demo::kImagesDir / (layer + ".png"));
  }

  testsupport::ToolsOnPath tools_;
  bundle::ToolReader reader_;
  // Must stay declared before demo_, whose initialiser calls tmp_.path(): members are initialised
  // in declaration order.
  testsupport::TempDir tmp_;
  fs::path demo_ = tmp_.path() / "demo";
  StringLog log_;
  Loaded loaded_;
};

TEST_F(BundleLayersTest, MergesAsThePicturesLoadedByHand) {
  for (const char* painting : {demo::kLayered, demo::kPaint}) {
    SCOPED_TRACE(painting);
    log_.text.clear();
    loaded_.layers.clear();
    loaded_.reads.clear();
    painting::LayerSet from_bundles = Analyse(painting);
    painting::LayerSet by_hand = Analyse(painting);
    for (const std::string& name : demo::LayerNames(painting)) by_hand.Load(Picture(name));

    const size_t n = by_hand.size();
    EXPECT_EQ(painting::LoadLayersFromBundles(from_bundles, false, log_, loaded_).loaded, n);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    EXPECT_EQ(loaded_.layers, order);
    EXPECT_TRUE(from_bundles.complete());
    EXPECT_EQ(from_bundles.current(), n - 1);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(from_bundles.image(i), by_hand.image(i)) << i;
    EXPECT_EQ(from_bundles.Compose(), by_hand.Compose());
    // Each load is told to the observer alone: the sizes fit, so the log stays empty.
    EXPECT_EQ(log_.text, "");
  }
  EXPECT_EQ(loaded_.reads, (std::vector<std::string>{"300x400", "200x150"}));
}

TEST_F(BundleLayersTest, KeepsLayersLoadedByHandUnlessTheyAreReplaced) {
  painting::LayerSet layers = Analyse(demo::kLayered);
  layers.Select(1);
  const img::Image mine = img::Create(160, 120, {9, 9, 9, 255});
  layers.Load(mine);
  const img::Image kept = *layers.image(1);
  EXPECT_EQ(painting::LoadedLayersWithBundles(layers), std::vector<size_t>{1});

  EXPECT_EQ(painting::LoadLayersFromBundles(layers, false, log_, loaded_).loaded, 3u);
  EXPECT_EQ(loaded_.layers, (std::vector<size_t>{0, 2, 3}));
  EXPECT_EQ(layers.image(1), kept);
  EXPECT_EQ(log_.text.find("aurora_halo"), std::string::npos) << log_.text;

  EXPECT_EQ(painting::LoadLayersFromBundles(layers, true, log_, loaded_).loaded, 4u);
  EXPECT_NE(layers.image(1), kept);
  EXPECT_EQ(loaded_.reads.at(4), "160x120, restored from its mesh");
}

TEST_F(BundleLayersTest, ATextureThatCannotBeReadLeavesItsLayerEmpty) {
  // The staff's texture bundle replaced by one whose texture is crunched.
  uw::TextureBundle t = uw::SingleSpriteBundle("painting/aurora_staff_tex",
                                               uw::PathIdFor("aurora_staff_tex/sprite"), 8, 8);
  t.textures[0].format = static_cast<uw::TextureFormat>(28);  // DXT1Crunched
  uw::WriteBundle(uw::DescribeTextureBundle(t).desc,
                  demo_ / demo::kPaintingDir / "aurora_staff_tex");

  painting::LayerSet layers = Analyse(demo::kLayered);
  const painting::BundleLoads loads = painting::LoadLayersFromBundles(layers, false, log_, loaded_);
  EXPECT_EQ(loads.loaded, 3u);
  EXPECT_EQ(loaded_.layers, (std::vector<size_t>{0, 1, 2}));
  EXPECT_FALSE(layers.image(3));
  EXPECT_EQ(layers.current(), 3u);
  EXPECT_NE(log_.text.find("\nERROR: cannot read aurora_staff from aurora_staff_tex: "),
            std::string::npos)
      << log_.text;
  EXPECT_NE(log_.text.find("DXT1Crunched"), std::string::npos) << log_.text;
  // The log line is the failure's message, which a run without a window reports.
  ASSERT_TRUE(loads.unread.has_value());
  EXPECT_EQ(loads.unread->code, base::Code::kNoPicture);
  EXPECT_NE(log_.text.find("\nERROR: " + loads.unread->message), std::string::npos) << log_.text;
  EXPECT_TRUE(layers.Compose());  // the layers before it are merged

  const base::Result<void> every = painting::LoadEveryLayerFromBundles(layers);
  ASSERT_FALSE(every.has_value());
  EXPECT_EQ(every.error(), *loads.unread);
}

}  // namespace
