// The analysis of painting bundles, from unpacking to paste points and margins.
// The bundles here are text dumps "unpacked" by stand-in tools (dump_builder.h), so
// the unpacker's real splitting and every lookup run on them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bundle/handler_error.h"
#include "dump_builder.h"
#include "painting/core/analysis.h"
#include "painting/core/naming.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using painting::AnalysePainting;
using painting::Dependency;
using painting::Point;
using painting_test::DumpBuilder;
using painting_test::NodeSpec;

// Collects the import's log so that tests can compare it whole. The text starts out non-empty, so
// an exact comparison passes only if the analysis clears the log before its first line.
class StringLog : public bundle::LogSink {
 public:
  void AppendText(const std::string& t) override { text += t; }
  void Clear() override { text.clear(); }
  std::string text = "left over from the last import";
};

// Keeps the last dependency list and counts the reports. The count tells "never reported" from
// "reported an empty list", which the list alone could not.
class Recorder : public painting::AnalysisObserver {
 public:
  void DependenciesChecked(const std::vector<Dependency>& d) override {
    ++calls;
    deps = d;
  }
  int calls = 0;
  std::vector<Dependency> deps;
};

// Exact decimals from their texts, compared by value (301.0 equals 301).
layout::Vec Vals(std::initializer_list<const char*> texts) {
  layout::Vec out;
  for (const char* t : texts) out.push_back(layout::Decimal::Parse(t));
  return out;
}

class AnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    painting_test::WriteStandInTools(tools_.path());
    const char* path = std::getenv("PATH");
    setenv("PATH", (tools_.path().string() + ":" + (path ? path : "")).c_str(), 1);
    fs::create_directories(bundles());
  }
  fs::path bundles() const { return dir_.path() / "bundles"; }
  // The fixture only names this folder and does not create it; the analysis has to do so.
  std::string cache() const { return (dir_.path() / "cache" / "painting").string(); }

  // Every call shares one log and one observer, and neither is reset here. A test that analyses
  // several bundles must reset the observer itself if it checks the call count. The output folder
  // need not exist, since it only becomes part of file_name.
  painting::AnalysisOutcome Analyse(const std::string& name) {
    return AnalysePainting((bundles() / name).string(), log_, "/out/paintings", observer_,
                           cache());
  }

  testsupport::TempDir tools_, dir_;
  StringLog log_;
  Recorder observer_;
};

// The start of the log for each run whose bundle could be unpacked. Tests append the lines that
// should follow, so a missing, extra or reordered line fails them.
constexpr const char* kUnpackLog =
    "Unpacking AssetBundle...\nReading unpacked CAB File...\n"
    "Spliting AssetBundle data...\nCreating cache files...\n";

// A base of 400 x 600 (its dump's scale 2 is ignored) with a "layers" node shifted
// by (10, -20) and three layers: "face" reaching left of and above the base,
// "hair" at scale 0.5, "arm" reaching right of and below the base.
void WriteLayersPainting(const fs::path& file) {
  DumpBuilder b;
  // The second argument is the main object's PathID, here the GameObject of "hero". Of the four
  // dependencies only the "painting/" ones should reach the dependency list.
  b.Info({10, 11, 20}, 10,
         {"painting/hero_tex", "shader/common", "painting/face_texture_tex", "painting/hair_tex"});
  // Nodes are linked by their rect ids, not their go ids: children 30 and 21 are "shadow" and
  // "layers", and both name 11 as father. The order of the children matters, since it puts
  // "shadow" in front of "layers".
  b.Node({.name = "hero", .go = 10, .rect = 11, .children = {30, 21}, .size_delta = "400 600",
          .scale = "2 2 1", .sprite = 9001, .raw_size = "400 600"});
  // A child before "layers" that is neither "layers" nor "paint".
  b.Node({.name = "shadow", .go = 29, .rect = 30, .father = 11, .sprite = 9100, .raw_size = "1 1"});
  // Anchors from 0 0 to 1 1 with no size delta stretch this node over its whole parent, so it is
  // 400 x 600 as well and the layers' anchors are resolved against that size.
  b.Node({.name = "layers", .go = 20, .rect = 21, .father = 11, .children = {41, 51, 61},
          .anchor_min = "0 0", .anchor_max = "1 1", .position = "10 -20", .size_delta = "0 0"});
  // The raw size differs from the size delta on purpose: 180 x 140 must turn up in raw_sizes,
  // while the placement and the top margin use 200 x 150.
  b.Node({.name = "face", .go = 40, .rect = 41, .father = 21, .anchor_min = "0 1",
          .anchor_max = "0 1", .pivot = "0 1", .position = "-30.5 40", .size_delta = "200 150",
          .sprite = 9002, .raw_size = "180 140"});
  // The odd width at half scale gives 150.5, so the paste point has a fraction that is not a half:
  // 234.75.
  b.Node({.name = "hair", .go = 50, .rect = 51, .father = 21, .position = "100 50",
          .size_delta = "301 200", .scale = "0.5 0.5 1", .sprite = 9003, .raw_size = "301 200"});
  b.Node({.name = "arm", .go = 60, .rect = 61, .father = 21, .anchor_min = "1 0",
          .anchor_max = "1 0", .pivot = "1 0", .position = "50.5 -12.5", .size_delta = "100 80",
          .sprite = 9004, .raw_size = "100 80"});
  b.Write(file);
}

TEST_F(AnalysisTest, LayersPaintingGivesKeysSizesPointsAndMargins) {
  WriteLayersPainting(bundles() / "hero");
  // A layer is matched to a texture bundle by sprite id, and that bundle's name gives the display
  // name: 9001 leads to "hero_tex" and so to "hero", 9002 to "face_texture_tex" and so to "face".
  painting_test::WriteTextureBundle(bundles() / "hero_tex", {9001});
  painting_test::WriteTextureBundle(bundles() / "face_texture_tex", {9002});
  // Two sprites: the first in the preload list counts.
  painting_test::WriteTextureBundle(bundles() / "hair_tex", {9003, 9004});
  // "arm" (sprite 9004) is in no bundle's first sprite: listed under its key.
  const painting::AnalysisOutcome out = Analyse("hero");

  ASSERT_TRUE(out.analysis.has_value()) << log_.text;
  const painting::PaintingAnalysis& a = *out.analysis;
  EXPECT_FALSE(out.show_dependencies);
  EXPECT_EQ(log_.text, std::string(kUnpackLog) +
                           "Building RectTransform Object...\nIdentifying dependencies...\n"
                           "\nDone! Please load painting.");
  // The list keeps the order of the bundle's dependencies, drops the "painting/" prefix and leaves
  // out "shader/common", for which no file was written.
  EXPECT_EQ(observer_.deps, (std::vector<Dependency>{{"hero_tex", true},
                                                     {"face_texture_tex", true},
                                                     {"hair_tex", true}}));
  EXPECT_EQ(a.ab_basename, "hero");
  EXPECT_EQ(a.cache_files_path, cache() + "/Main/hero");
  EXPECT_TRUE(fs::exists(a.cache_files_path + "/1.txt"));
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
  // The left and bottom margins are added to every point, so that the lowest coordinates land on
  // 0. With 19 and 31: face (-19, 471) becomes (0, 502), hair (236, 281) becomes (255, 312), arm
  // (361, -31) becomes (380, 0). The base has no entry.
  EXPECT_EQ(a.points, (std::map<std::string, Point>{
                          {"face_2", {0, 502}}, {"hair_3", {255, 312}}, {"arm_4", {380, 0}}}));
  // The first check ties the name to the shared helper; the second pins the text itself, so a
  // change to the helper is noticed too.
  EXPECT_EQ(a.file_name, painting::GroupFileName("/out/paintings", "hero"));
  EXPECT_EQ(a.file_name, "/out/paintings/hero_group.png");
}

// The paint case: "paint" is the one layer; a later "paint" and the first one's own
// children are not layers.
TEST_F(AnalysisTest, PaintPaintingHasOneLayer) {
  DumpBuilder b;
  b.Info({10}, 10, {"painting/girl_tex", "painting/girl_paint_tex"});
  b.Node({.name = "girl", .go = 10, .rect = 11, .children = {21, 31}, .size_delta = "400 600",
          .sprite = 9001, .raw_size = "400 600"});
  // The raw width of 190.5 must survive as an exact decimal, and the position of -100.5 puts the
  // left edge just outside the base, at -0.5, before rounding.
  b.Node({.name = "paint", .go = 20, .rect = 21, .father = 11, .children = {41},
          .position = "-100.5 20", .size_delta = "200 300", .sprite = 9002,
          .raw_size = "190.5 300"});
  b.Node({.name = "paint", .go = 30, .rect = 31, .father = 11, .sprite = 9003, .raw_size = "1 1"});
  b.Node({.name = "glow", .go = 40, .rect = 41, .father = 21, .sprite = 9004, .raw_size = "5 5"});
  b.Write(bundles() / "girl");
  painting_test::WriteTextureBundle(bundles() / "girl_tex", {9001});
  painting_test::WriteTextureBundle(bundles() / "girl_paint_tex", {9002});

  const painting::AnalysisOutcome out = Analyse("girl");
  ASSERT_TRUE(out.analysis.has_value()) << log_.text;
  const painting::PaintingAnalysis& a = *out.analysis;
  EXPECT_EQ(a.rect_names, (std::vector<std::string>{"girl_0", "paint_1"}));
  EXPECT_EQ(a.display_names, (std::vector<std::string>{"girl", "girl_paint"}));
  EXPECT_EQ(a.raw_sizes.at("paint_1"), Vals({"190.5", "300"}));
  // x = 200 - 100.5 - 100 = -0.5 -> 0 -> 1; y = 300 + 20 - 150 = 170 -> 171.
  EXPECT_EQ(a.points, (std::map<std::string, Point>{{"paint_1", {1, 171}}}));
  // The layer ends at 1 + 200 = 201 of 400 across and 171 + 300 = 471 of 600 up. The overhangs of
  // -199 and -129 count as 0, so margins never shrink the picture.
  EXPECT_EQ(a.ex_pixels, (painting::Margins{0, 0, 0, 0}));
}

TEST_F(AnalysisTest, MissingTextureBundlesAreListedAndLogged) {
  DumpBuilder b;
  b.Info({10}, 10, {"painting/mei_tex", "painting/mei_face_tex", "painting/mei_hat_tex"});
  b.Node({.name = "mei", .go = 10, .rect = 11, .children = {21}, .size_delta = "400 600",
          .sprite = 9001, .raw_size = "400 600"});
  b.Node({.name = "paint", .go = 20, .rect = 21, .father = 11, .sprite = 9002, .raw_size = "5 5"});
  b.Write(bundles() / "mei");
  // Only the first of the three bundles is written. The other two must both be named, so the check
  // may not stop at the first one missing.
  painting_test::WriteTextureBundle(bundles() / "mei_tex", {9001});

  const painting::AnalysisOutcome out = Analyse("mei");
  EXPECT_FALSE(out.analysis.has_value());
  EXPECT_TRUE(out.show_dependencies);
  // The "Identifying dependencies..." line is absent: the run ends at the missing files, after the
  // layers were found but before any texture bundle is matched.
  EXPECT_EQ(log_.text, std::string(kUnpackLog) + "Building RectTransform Object...\n" +
                           "\nDependenciesNotFound: mei_face_tex, mei_hat_tex");
  EXPECT_EQ(observer_.deps, (std::vector<Dependency>{
                                {"mei_tex", true}, {"mei_face_tex", false}, {"mei_hat_tex", false}}));
}

// One bundle that unpacks but cannot be analysed: write creates it at the given path, and log_tail
// is everything the log holds after kUnpackLog.
struct FailureCase {
  const char* what;
  void (*write)(const fs::path&);
  const char* log_tail;
};

void WriteNoLayers(const fs::path& f) {
  DumpBuilder b;
  b.Info({10}, 10, {"painting/x_tex"});  // missing, but never checked
  b.Node({.name = "x", .go = 10, .rect = 11, .children = {21}, .sprite = 1, .raw_size = "1 1"});
  // "face" is a layer name in other tests, but here it hangs directly below the root, where only
  // "layers" or "paint" leads to layers.
  b.Node({.name = "face", .go = 20, .rect = 21, .father = 11, .sprite = 2, .raw_size = "1 1"});
  b.Write(f);
}
void WriteMainNotGameObject(const fs::path& f) {
  DumpBuilder b;
  // 11 is the root's RectTransform, so the main id leads to an existing object of the wrong type.
  b.Info({10}, 11, {});
  b.Node({.name = "x", .go = 10, .rect = 11, .sprite = 1, .raw_size = "1 1"});
  b.Write(f);
}
void WriteNoContainer(const fs::path& f) {
  DumpBuilder b;
  // A main id of 0 describes a bundle without a main object.
  b.Info({10}, 0, {});
  b.Node({.name = "x", .go = 10, .rect = 11, .sprite = 1, .raw_size = "1 1"});
  b.Write(f);
}
void WriteNoBundle(const fs::path& f) { std::ofstream(f) << "not a bundle\n"; }

TEST_F(AnalysisTest, ExpectedFailuresGoToTheLog) {
  const FailureCase cases[] = {
      {"neither layers nor paint", WriteNoLayers,
       "Building RectTransform Object...\n\nERROR: No needed or unable to analyze."},
      {"main object no GameObject", WriteMainNotGameObject, "\nERROR: Invalid Unity web file.\n"},
      {"no main object", WriteNoContainer, "\nERROR: Invalid Unity web file.\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this reset, a report in one case would also fail the cases after it.
    observer_ = {};
    c.write(bundles() / "p");
    const painting::AnalysisOutcome out = Analyse("p");
    EXPECT_FALSE(out.analysis.has_value());
    EXPECT_FALSE(out.show_dependencies);
    EXPECT_EQ(log_.text, std::string(kUnpackLog) + c.log_tail);
    EXPECT_EQ(observer_.calls, 0);  // the dependency list stays empty
  }
  // Kept out of the table because the run stops at unpacking, so its log has only the first line
  // of kUnpackLog.
  WriteNoBundle(bundles() / "p");
  EXPECT_FALSE(Analyse("p").analysis.has_value());
  EXPECT_EQ(log_.text, "Unpacking AssetBundle...\n\nERROR: Can't read or not a Unity web file.\n");
}

TEST_F(AnalysisTest, ImportEmptiesTheCacheFirstAndRepeatsTheSameState) {
  WriteLayersPainting(bundles() / "hero");
  for (const char* t : {"hero_tex", "face_texture_tex", "hair_tex"}) {
    // It is enough here that the files exist. None of them starts with the sprite of face, hair or
    // arm, and the import still succeeds.
    painting_test::WriteTextureBundle(bundles() / t, {9001});
  }
  const painting::AnalysisOutcome first = Analyse("hero");
  ASSERT_TRUE(first.analysis.has_value()) << log_.text;
  // The leftovers are planted after the first import, when the cache folders exist; a file stream
  // would not create them. One is a file under Main, the other a nested folder under Dependencies,
  // so the emptying has to be recursive and cover both.
  std::ofstream(cache() + "/Main/stale.txt") << "x";
  fs::create_directories(cache() + "/Dependencies/old/sub");
  const painting::AnalysisOutcome second = Analyse("hero");
  ASSERT_TRUE(second.analysis.has_value());
  EXPECT_FALSE(fs::exists(cache() + "/Main/stale.txt"));
  EXPECT_FALSE(fs::exists(cache() + "/Dependencies/old"));
  EXPECT_EQ(second.analysis->points, first.analysis->points);
  EXPECT_EQ(second.analysis->display_names, first.analysis->display_names);
}

TEST_F(AnalysisTest, BrokenLayoutEndsTheImportWithAnError) {
  // A "layers" node without children leaves no paste point to take margins from.
  DumpBuilder b;
  // With no dependencies the missing-bundle check has nothing to report, so the run gets as far as
  // the layout.
  b.Info({10}, 10, {});
  b.Node({.name = "x", .go = 10, .rect = 11, .children = {21}, .sprite = 1, .raw_size = "1 1"});
  b.Node({.name = "layers", .go = 20, .rect = 21, .father = 11});
  b.Write(bundles() / "p");
  // Unlike the expected failures, which are logged and return an outcome without an analysis, a
  // broken layout leaves the call as an exception.
  EXPECT_THROW(Analyse("p"), bundle::HandlerError);
  // A layer without a sprite reference.
  DumpBuilder c;
  c.Info({10}, 10, {});
  c.Node({.name = "x", .go = 10, .rect = 11, .children = {21}, .sprite = 1, .raw_size = "1 1"});
  c.Node({.name = "paint", .go = 20, .rect = 21, .father = 11});
  c.Write(bundles() / "q");
  EXPECT_THROW(Analyse("q"), bundle::HandlerError);
}

}  // namespace
