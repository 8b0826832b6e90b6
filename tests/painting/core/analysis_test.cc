// The analysis of painting bundles, from unpacking to paste points and margins.
// Every case runs three times: on text dumps "unpacked" by stand-in tools, and on
// real bundles from the bundle writer, unpacked by our own WebExtract and
// binary2text and read by the built-in reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/data_error.h"
#include "painting/core/analysis.h"
#include "painting/core/layer_set.h"
#include "painting/core/naming.h"
#include "tests/painting/core/painting_makers.h"
#include "tests/support/string_log.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using painting::Dependency;
using painting::Point;
using painting_test::Broken;
using painting_test::LayersPainting;
using painting_test::Sprite;
using unity::writer::PaintingBundle;
using unity::writer::PaintingNode;

using testsupport::StringLog;

class Recorder : public painting::AnalysisObserver {
 public:
  // Names, presence and CAB names in `deps`; the files found in `paths`.
  void DependenciesChecked(const std::vector<Dependency>& d) override {
    ++calls;
    deps.clear();
    paths.clear();
    for (const Dependency& x : d) {
      deps.push_back({x.name, x.present, x.cab, ""});
      paths.push_back(x.path);
    }
  }
  int calls = 0;
  std::vector<Dependency> deps;
  std::vector<std::string> paths;
};

// Exact decimals from their texts, compared by value (301.0 equals 301).
layout::Vec Vals(std::initializer_list<const char*> texts) {
  layout::Vec out;
  for (const char* t : texts) out.push_back(base::Decimal::Parse(t));
  return out;
}

// What the log holds once a bundle has been unpacked completely. Tests append the lines expected
// after it; an import that fails while unpacking stops earlier and cannot use this prefix.
constexpr const char* kUnpackLog =
    "Unpacking AssetBundle...\nReading unpacked CAB File...\n"
    "Spliting AssetBundle data...\nCreating cache files...\n";

enum class Tools { kStandIn, kReal, kBuiltin };

class AnalysisTest : public ::testing::TestWithParam<Tools> {
 protected:
  void SetUp() override {
    if (GetParam() == Tools::kStandIn) {
      maker_ = std::make_unique<painting_test::StandInMaker>(tools_.path());
    } else if (GetParam() == Tools::kBuiltin) {
      maker_ = std::make_unique<painting_test::WriterMaker>(testsupport::BinDir());
    } else {
      maker_ = std::make_unique<painting_test::WriterMaker>(testsupport::BinDir());
      if (!fs::exists(testsupport::BinProgram("WebExtract")) ||
          !fs::exists(testsupport::BinProgram("binary2text"))) {
        GTEST_SKIP() << "WebExtract and binary2text are not built in " << testsupport::BinDir();
      }
    }
    // The tool reader starts the tools by their bare names.
    if (GetParam() != Tools::kBuiltin) testsupport::PrependPath(maker_->ToolFolder());
    fs::create_directories(bundles());
  }
  fs::path bundles() const { return dir_.path() / "bundles"; }
  std::string cache() const { return (dir_.path() / "cache" / "painting").string(); }

  void Painting(const PaintingBundle& p, const std::string& file, Broken broken = Broken::kNone) {
    maker_->Painting(p, bundles() / file, broken);
  }
  void Textures(const std::string& file, const std::vector<int64_t>& sprites) {
    maker_->Textures("painting/" + file, sprites, bundles() / file);
  }
  const bundle::Reader& reader() const {
    return GetParam() == Tools::kBuiltin ? static_cast<const bundle::Reader&>(readers_.builtin)
                                         : readers_.tools;
  }
  // The analysis as the tab runs it: why it gave up is written to the log.
  base::Result<painting::PaintingAnalysis> Analyse(const std::string& name) {
    return Reported(painting::AnalysePainting(reader(), (bundles() / name).string(), log_,
                                              "/out/paintings", observer_, cache()));
  }
  base::Result<painting::PaintingAnalysis> Reported(base::Result<painting::PaintingAnalysis> a) {
    if (!a) base::ReportFailure(log_, a.error());
    return a;
  }

  bundle::Readers readers_;
  testsupport::TempDir tools_, dir_;
  std::unique_ptr<painting_test::PaintingMaker> maker_;
  StringLog log_{"left over from the last import"};
  Recorder observer_;
};

TEST_P(AnalysisTest, LayersPaintingGivesKeysSizesPointsAndMargins) {
  Painting(LayersPainting(), "hero");
  Textures("hero_tex", {9001});
  Textures("face_texture_tex", {9002});
  Textures("hair_tex", {9003, 9004});  // the first sprite counts
  // "arm" (sprite 9004) is no bundle's first sprite: it is listed under its key.
  const base::Result<painting::PaintingAnalysis> out = Analyse("hero");

  ASSERT_TRUE(out.has_value()) << log_.text;
  const painting::PaintingAnalysis& a = *out;
  EXPECT_EQ(log_.text, std::string(kUnpackLog) +
                           "Building RectTransform Object...\nIdentifying dependencies...\n"
                           "\nDone! Please load painting.");
  EXPECT_EQ(observer_.deps,
            (std::vector<Dependency>{
                {"hero_tex", true}, {"face_texture_tex", true}, {"hair_tex", true}}));
  EXPECT_EQ(observer_.paths[2], (bundles() / "hair_tex").string());
  EXPECT_EQ(a.cache.ab_basename, "hero");
  EXPECT_EQ(a.cache.dumps, cache() + "/Main/hero");
  EXPECT_TRUE(fs::exists(a.cache.dumps + "/1.txt"));
  EXPECT_TRUE(fs::exists(cache() + "/Dependencies/hair_tex/1.txt"));

  // Keys: the base has index 0, the children of "layers" 2, 3, 4; no "layers_1".
  EXPECT_EQ(a.rect_names, (std::vector<std::string>{"hero_0", "face_2", "hair_3", "arm_4"}));
  EXPECT_EQ(a.display_names, (std::vector<std::string>{"hero", "face", "hair", "arm_4"}));

  EXPECT_EQ(a.raw_sizes.at("face_2"), Vals({"180", "140"}));
  EXPECT_EQ(a.stretch_sizes.at("hero_0"), Vals({"400", "600"}));
  EXPECT_EQ(a.stretch_sizes.at("hair_3"), Vals({"301", "200"}));
  EXPECT_EQ(a.scales.at("hero_0"), Vals({"1", "1", "1"}));
  EXPECT_EQ(a.scales.at("hair_3"), Vals({"0.5", "0.5", "1"}));

  // Layers origin: x = 1*400*0.5 + 0 + 10 - 400*0.5 = 10, y = 300 - 20 - 300 = -20.
  // face: x = 0 + 0 - 30.5 + 10 - 0 = -20.5 -> -20 -> -19;
  //       y = 0 + 600 + 40 - 20 - 150*1 = 470 -> 471.
  // hair: x = 200 + 100 + 10 - 301*0.5*0.5 = 234.75 -> 235 -> 236;
  //       y = 300 + 50 - 20 - 50 = 280 -> 281.
  // arm:  x = 400 + 50.5 + 10 - 100 = 360.5 -> 360 -> 361;
  //       y = 0 - 12.5 - 20 - 0 = -32.5 -> -32 -> -31.
  // Margins: left 19; top: face 150 + 471 - 600 = 21; right: arm 100 + 361 - 400 = 61
  // (hair 150.5 + 236 - 400 = -13.5); bottom 31.
  EXPECT_EQ(a.ex_pixels, (painting::Margins{19, 21, 61, 31}));
  EXPECT_EQ(a.points, (std::map<std::string, Point>{
                          {"face_2", {0, 502}}, {"hair_3", {255, 312}}, {"arm_4", {380, 0}}}));
  EXPECT_EQ(a.file_name, painting::GroupFileName("/out/paintings", "hero"));
}

// A small painting whose one layer sits at (30000, 30000): the base with its margins
// would be a picture of 30057 x 30057 pixels (3.6 GB). Loading the base refuses it,
// naming the size, before any memory is taken.
TEST_P(AnalysisTest, ALayerFarOutsideThePaintingIsPastThePictureBudget) {
  PaintingBundle p;
  p.name = "painting/far";
  p.dependencies = {"painting/far_tex", "painting/dot_tex"};
  p.root = Sprite({.name = "far", .size_delta = {56, 56}}, 9001, 56, 56);
  PaintingNode layers{.name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}};
  layers.children.push_back(Sprite({.name = "dot",
                                    .anchor_min = {0, 0},
                                    .anchor_max = {0, 0},
                                    .pivot = {0, 0},
                                    .anchored_position = {30000, 30000},
                                    .size_delta = {56, 56}},
                                   9002, 56, 56));
  p.root.children.push_back(layers);
  Painting(p, "far");
  Textures("far_tex", {9001});
  Textures("dot_tex", {9002});
  base::Result<painting::PaintingAnalysis> out = Analyse("far");
  ASSERT_TRUE(out.has_value()) << log_.text;
  EXPECT_EQ(out->ex_pixels[2], 30001);
  painting::LayerSet set(std::move(*out));
  try {
    set.Load(img::Create(56, 56));
    ADD_FAILURE() << "loaded";
  } catch (const img::ImageError& e) {
    EXPECT_STREQ(e.what(),
                 "a picture of 30057 x 30057 pixels is past the budget of 16384 pixels a side "
                 "and 1 GiB: refused");
  }
}

// The paint case: "paint" is the one layer; its own children are not layers.
TEST_P(AnalysisTest, PaintPaintingHasOneLayer) {
  PaintingBundle p;
  p.dependencies = {"painting/girl_tex", "painting/girl_paint_tex"};
  p.root = Sprite({.name = "girl", .size_delta = {400, 600}}, 9001, 400, 600);
  PaintingNode paint =
      Sprite({.name = "paint", .anchored_position = {-100.5f, 20}, .size_delta = {200, 300}}, 9002,
             190.5f, 300);
  paint.children.push_back(Sprite({.name = "glow"}, 9004, 5, 5));
  p.root.children.push_back(Sprite({.name = "face"}, 9003, 1, 1));
  p.root.children.push_back(paint);
  Painting(p, "girl");
  Textures("girl_tex", {9001});
  Textures("girl_paint_tex", {9002});

  const base::Result<painting::PaintingAnalysis> out = Analyse("girl");
  ASSERT_TRUE(out.has_value()) << log_.text;
  const painting::PaintingAnalysis& a = *out;
  EXPECT_EQ(a.rect_names, (std::vector<std::string>{"girl_0", "paint_1"}));
  EXPECT_EQ(a.display_names, (std::vector<std::string>{"girl", "girl_paint"}));
  EXPECT_EQ(a.raw_sizes.at("paint_1"), Vals({"190.5", "300"}));
  // x = 200 - 100.5 - 100 = -0.5 -> 0 -> 1; y = 300 + 20 - 150 = 170 -> 171.
  EXPECT_EQ(a.points, (std::map<std::string, Point>{{"paint_1", {1, 171}}}));
  EXPECT_EQ(a.ex_pixels, (painting::Margins{0, 0, 0, 0}));
}

// Shapes that only the stand-in tools' text dumps can hold.
class TextDumpAnalysisTest : public AnalysisTest {};

// Of two "paint" children the first is the layer. (The bundle writer keeps sibling
// names apart, so only the text dumps hold this shape.)
TEST_P(TextDumpAnalysisTest, FirstOfTwoPaintChildrenCounts) {
  PaintingBundle p;
  p.root = Sprite({.name = "base", .size_delta = {100, 100}}, 9001, 100, 100);
  p.root.children.push_back(Sprite({.name = "paint", .anchored_position = {10, 0}}, 9002, 5, 5));
  p.root.children.push_back(Sprite({.name = "paint", .anchored_position = {30, 0}}, 9003, 5, 5));
  Painting(p, "b");
  const base::Result<painting::PaintingAnalysis> out = Analyse("b");
  ASSERT_TRUE(out.has_value()) << log_.text;
  // Zero-sized nodes: x = 50 + 10 = 60 -> 61 (the second would give 81); y = 50 -> 51.
  EXPECT_EQ(out->points, (std::map<std::string, Point>{{"paint_1", {61, 51}}}));
  EXPECT_EQ(out->display_names, (std::vector<std::string>{"base_0", "paint_1"}));
}

TEST_P(AnalysisTest, MissingTextureBundlesAreListedAndLogged) {
  PaintingBundle p;
  p.dependencies = {"painting/mei_tex", "painting/mei_face_tex", "painting/mei_hat_tex"};
  p.root = Sprite({.name = "mei", .size_delta = {400, 600}}, 9001, 400, 600);
  p.root.children.push_back(Sprite({.name = "paint"}, 9002, 5, 5));
  Painting(p, "mei");
  Textures("mei_tex", {9001});

  const base::Result<painting::PaintingAnalysis> out = Analyse("mei");
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().code, base::Code::kMissingDependencies);
  EXPECT_EQ(out.error().message, "mei_face_tex, mei_hat_tex");
  EXPECT_EQ(log_.text, std::string(kUnpackLog) + "Building RectTransform Object...\n" +
                           "\nDependenciesNotFound: mei_face_tex, mei_hat_tex");
  EXPECT_EQ(observer_.deps,
            (std::vector<Dependency>{
                {"mei_tex", true}, {"mei_face_tex", false}, {"mei_hat_tex", false}}));
}

// Current bundles name their texture bundles by CAB name: each is found by its archive,
// beside the painting or in the game's neighbouring folder, and then known by its
// file name; one that no file holds is named by its CAB name with where it was
// looked for.
// Stand-in tools write no archives: these cases run on real bundles only.
class RealBundleAnalysisTest : public AnalysisTest {};

TEST_P(RealBundleAnalysisTest, CabNamedTextureBundlesAreFoundByTheirArchives) {
  auto cab = [](const std::string& bundle_name) {
    std::string c = unity::writer::CabNameFor(bundle_name);
    for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return c;
  };
  const fs::path game = bundles() / "AssetBundles";
  fs::create_directories(game / "painting");
  fs::create_directories(game / "paintingface");
  PaintingBundle p;
  p.dependencies = {cab("painting/mei_tex"), "painting/mei_hat_tex", cab("painting/mei_face_tex")};
  p.root = Sprite({.name = "mei", .size_delta = {400, 600}}, 9001, 400, 600);
  PaintingNode layers{.name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}};
  layers.children.push_back(Sprite({.name = "hat", .size_delta = {10, 10}}, 9002, 10, 10));
  layers.children.push_back(Sprite({.name = "face", .size_delta = {10, 10}}, 9003, 10, 10));
  p.root.children.push_back(layers);
  maker_->Painting(p, game / "painting" / "mei", Broken::kNone);
  maker_->Textures("painting/mei_tex", {9001}, game / "painting" / "mei_tex");
  maker_->Textures("painting/mei_hat_tex", {9002}, game / "painting" / "mei_hat_tex");
  maker_->Textures("painting/mei_face_tex", {9003}, game / "paintingface" / "mei_face_tex");
  const auto analyse = [&] {
    return Reported(painting::AnalysePainting(reader(), (game / "painting" / "mei").string(), log_,
                                              "/out", observer_, cache()));
  };
  base::Result<painting::PaintingAnalysis> out = analyse();
  ASSERT_TRUE(out.has_value()) << log_.text;
  EXPECT_EQ(observer_.deps,
            (std::vector<Dependency>{{"mei_tex", true, cab("painting/mei_tex")},
                                     {"mei_hat_tex", true},
                                     {"mei_face_tex", true, cab("painting/mei_face_tex")}}));
  EXPECT_EQ(fs::path(observer_.paths[2]), game / "paintingface" / "mei_face_tex");
  EXPECT_EQ(out->display_names, (std::vector<std::string>{"mei", "mei_hat", "mei_face"}));
  EXPECT_EQ(out->textures.at("face_3").bundle_name, "mei_face_tex");

  fs::remove(game / "paintingface" / "mei_face_tex");
  out = analyse();
  EXPECT_FALSE(out.has_value());
  const std::string painting_folder = (game / "painting").string();
  EXPECT_EQ(log_.text, std::string(kUnpackLog) + "Building RectTransform Object...\n" +
                           "\nDependenciesNotFound: " + cab("painting/mei_face_tex") +
                           " (looked in " + painting_folder + ", " + game.string() +
                           " and its 1 other sub-folder)");
  EXPECT_EQ(observer_.deps.back(),
            (Dependency{cab("painting/mei_face_tex"), false, cab("painting/mei_face_tex")}));
}

TEST_P(AnalysisTest, ExpectedFailuresGoToTheLog) {
  PaintingBundle no_layers;
  no_layers.dependencies = {"painting/x_tex"};  // missing, but never checked
  no_layers.root = Sprite({.name = "x"}, 1, 1, 1);
  no_layers.root.children.push_back(Sprite({.name = "face"}, 2, 1, 1));
  PaintingBundle plain;
  plain.root = Sprite({.name = "x"}, 1, 1, 1);
  struct Case {
    const char* what;
    const PaintingBundle& painting;
    Broken broken;
    base::Code code;
    std::string log_tail;
  };
  const Case cases[] = {
      {"neither layers nor paint", no_layers, Broken::kNone, base::Code::kNothingToMerge,
       std::string("Building RectTransform Object...\n\nERROR: No needed or unable to analyze.\n") +
           painting::kNoLayersHint},
      // The specified line, then what the bundle holds and what a painting holds.
      {"main object no GameObject", plain, Broken::kMainNotGameObject, base::Code::kWrongBundle,
       "\nERROR: Invalid Unity web file.\nThis bundle holds 1 GameObject, 1 MonoBehaviour, 1 "
       "RectTransform; its main object is a RectTransform. A painting bundle's main object is a "
       "GameObject with a RectTransform layout.\n"},
      {"no main object", plain, Broken::kNoMainObject, base::Code::kWrongBundle,
       "\nERROR: Invalid Unity web file.\nThis bundle holds 1 GameObject, 1 MonoBehaviour, 1 "
       "RectTransform and names no main object. A painting bundle's main object is a GameObject "
       "with a RectTransform layout.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    observer_ = {};
    Painting(c.painting, "p", c.broken);
    const base::Result<painting::PaintingAnalysis> out = Analyse("p");
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().code, c.code);
    EXPECT_EQ(log_.text, std::string(kUnpackLog) + c.log_tail);
    EXPECT_EQ(observer_.calls, 0);  // the dependency list stays empty
  }
  // A layer's texture bundle chosen in place of its painting is named as such.
  Textures("x_tex", {9001});
  EXPECT_EQ(Analyse("x_tex").error().code, base::Code::kWrongBundle);
  EXPECT_NE(log_.text.find("\nERROR: Invalid Unity web file.\nThis bundle holds "), std::string::npos)
      << log_.text;
  EXPECT_TRUE(log_.text.ends_with(
      ": it looks like a texture bundle (\"_tex\"). Choose the painting bundle, whose main "
      "object is a GameObject with a RectTransform layout (its name is usually this one's "
      "without \"_tex\"); 从贴图包导入 (tab 立绘合并) and 一键导入主立绘 (tab 差分接头) then read "
      "its pictures from texture bundles like this one.\n"))
      << log_.text;
  // A face bundle (numbered sprites) is named as such, with the button that takes it.
  Textures("x_faces", {9001, 9002, 9003});
  EXPECT_EQ(Analyse("x_faces").error().code, base::Code::kWrongBundle);
  EXPECT_TRUE(log_.text.ends_with(": it looks like a face bundle (one picture per face). The tab "
                                  "差分接头 takes it with 导入差分 - 文件, after its painting bundle "
                                  "is imported there.\n"))
      << log_.text;
  std::ofstream(bundles() / "p", std::ios::trunc) << "not a bundle\n";
  EXPECT_EQ(Analyse("p").error().code, base::Code::kNotABundle);
  EXPECT_EQ(log_.text, "Unpacking AssetBundle...\n\nERROR: Can't read or not a Unity web file.\n");
}

TEST_P(AnalysisTest, ImportEmptiesTheCacheFirstAndRepeatsTheSameState) {
  Painting(LayersPainting(), "hero");
  for (const char* t : {"hero_tex", "face_texture_tex", "hair_tex"}) Textures(t, {9001});
  const base::Result<painting::PaintingAnalysis> first = Analyse("hero");
  ASSERT_TRUE(first.has_value()) << log_.text;
  std::ofstream(cache() + "/Main/stale.txt") << "x";
  fs::create_directories(cache() + "/Dependencies/old/sub");
  const base::Result<painting::PaintingAnalysis> second = Analyse("hero");
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(fs::exists(cache() + "/Main/stale.txt"));
  EXPECT_FALSE(fs::exists(cache() + "/Dependencies/old"));
  EXPECT_EQ(second->points, first->points);
  EXPECT_EQ(second->display_names, first->display_names);
}

TEST_P(AnalysisTest, BrokenLayoutEndsTheImportWithAnError) {
  // A "layers" node without children leaves no paste point to take margins from.
  PaintingBundle empty_layers;
  empty_layers.root = Sprite({.name = "x"}, 1, 1, 1);
  empty_layers.root.children.push_back({.name = "layers"});
  Painting(empty_layers, "p");
  EXPECT_THROW(Analyse("p"), base::DataError);
  // A layer without a sprite.
  PaintingBundle no_sprite;
  no_sprite.root = Sprite({.name = "x"}, 1, 1, 1);
  no_sprite.root.children.push_back({.name = "paint"});
  Painting(no_sprite, "q");
  EXPECT_THROW(Analyse("q"), base::DataError);
}

// The stand-in tools are shell scripts: not on Windows.
#ifdef _WIN32
constexpr Tools kEveryReader[] = {Tools::kReal, Tools::kBuiltin};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TextDumpAnalysisTest);
#else
constexpr Tools kEveryReader[] = {Tools::kStandIn, Tools::kReal, Tools::kBuiltin};
INSTANTIATE_TEST_SUITE_P(Bundles, TextDumpAnalysisTest, ::testing::Values(Tools::kStandIn),
                         [](const ::testing::TestParamInfo<Tools>&) { return "StandInTools"; });
#endif
INSTANTIATE_TEST_SUITE_P(Bundles, AnalysisTest, ::testing::ValuesIn(kEveryReader),
                         [](const ::testing::TestParamInfo<Tools>& p) {
                           return p.param == Tools::kStandIn ? "StandInTools"
                                  : p.param == Tools::kReal  ? "RealTools"
                                                             : "BuiltinReader";
                         });
INSTANTIATE_TEST_SUITE_P(Bundles, RealBundleAnalysisTest,
                         ::testing::Values(Tools::kReal, Tools::kBuiltin),
                         [](const ::testing::TestParamInfo<Tools>& p) {
                           return p.param == Tools::kReal ? "RealTools" : "BuiltinReader";
                         });

}  // namespace
