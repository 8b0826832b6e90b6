// The face analysis of painting bundles built with the writer and unpacked by our
// tools; the paste point with its rounding and corrections; the dialog filters.
#include "face/core/face_analysis.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "tests/face/core/face_makers.h"

namespace {

namespace fs = std::filesystem;
using base::Decimal;
using face_test::uw::PaintingNode;
using layout::Vec;

using face_test::kUnpacked;
using face_test::StringLog;

// Checks the way from a painting bundle to the point where its face is pasted. PastePointTest sets
// the members of two nodes by hand and calls FacePastePoint directly, so its numbers need no
// bundle. AnalyseFaceTest writes a bundle, runs AnalyseFace on it through a tool reader, and
// compares the nodes found, the log, the error code and the cache folders. Runs within one test
// share the cache folder and the log, so repeated imports are covered too. The last two tests
// compare plain strings. Expected fractions go through D as text, which avoids a detour through a
// double.
Decimal D(const char* text) { return Decimal::Parse(text); }

// Nodes whose members are set by hand: a dump that holds only the class line.
class PastePointTest : public ::testing::Test {
 protected:
  // Node("5") and Node("6") name these two files by their stem, so a test that asks for another id
  // must write its dump here first.
  void SetUp() override {
    std::ofstream(dir_.path() / "5.txt") << "RectTransform\n";
    std::ofstream(dir_.path() / "6.txt") << "RectTransform\n";
  }
  layout::RectTransform Node(const char* id) { return {dir_.path().string(), id}; }
  testsupport::TempDir dir_;
};

TEST_F(PastePointTest, RoundsTheCornerOnceHalfToEvenThenAddsOnePerCorrection) {
  layout::RectTransform main = Node("5");
  main.Size = Vec{1000, 800};
  layout::RectTransform f = Node("6");
  // With anchors, pivot and size all zero the corner is AnchoredPosition itself: the size of main
  // is multiplied by 0 and nothing is taken off for the pivot. The table below therefore tests the
  // rounding alone.
  f.AnchorMin = Vec{0, 0};
  f.AnchorMax = Vec{0, 0};
  f.Pivot = Vec{0, 0};
  f.Size = Vec{0, 0};
  f.LocalScale = Vec{1, 1, 1};

  struct Rounding {
    const char *x, *y;
    face::Point bare;
  };
  // Halves go to the even neighbour: 10.5 gives 10 but 11.5 gives 12, and -0.5 gives 0 but -1.5
  // gives -2. Other values go to the nearest integer on either side of zero, so -12.51 gives -13,
  // and a value just under a half gives 0.
  const Rounding roundings[] = {{"10.5", "11.5", {10, 12}},
                                {"-0.5", "-1.5", {0, -2}},
                                {"12.49", "-12.51", {12, -13}},
                                {"0.4999999999999999999999999999", "2.5", {0, 2}}};
  for (const Rounding& r : roundings) {
    f.AnchoredPosition = Vec{D(r.x), D(r.y)};
    EXPECT_EQ(face::FacePastePoint(main, f, {}), r.bare) << r.x << ", " << r.y;
  }

  // Two halves are chosen because they show the order of the steps. Rounding first gives 10 + 1 =
  // 11 for x with one correction; adding first would give 11.5, which rounds to 12. Likewise y is
  // -2 + 1 = -1, while -1.5 + 1 = -0.5 would round to 0.
  f.AnchoredPosition = Vec{D("10.5"), D("-1.5")};  // rounds to (10, -2)
  struct Correcting {
    face::Corrections c;
    face::Point point;
  };
  // General and group each add one on both axes, and a ticked extra adds its own two values. With
  // all three, x is 10 + 1 + 1 + 5 = 17 and y is -2 + 1 + 1 - 3 = -3.
  const Correcting cases[] = {
      {{.general = true}, {11, -1}},
      {{.group = true}, {11, -1}},
      {{.general = true, .group = true}, {12, 0}},
      {{.general = true, .group = true, .extra = true, .extra_x = 5, .extra_y = -3}, {17, -3}},
      // Spin values of an unticked extra correction do not count.
      {{.general = true, .extra = false, .extra_x = 5, .extra_y = -3}, {11, -1}},
      {{.extra = true, .extra_x = -10, .extra_y = 2}, {0, 0}},
  };
  for (const Correcting& c : cases) {
    EXPECT_EQ(face::FacePastePoint(main, f, c.c), c.point)
        << c.c.general << c.c.group << c.c.extra << " " << c.c.extra_x << "," << c.c.extra_y;
  }

  // Centred anchors and pivot, scaled face: the pivot stays, the corner moves.
  f.AnchorMin = Vec{D("0.5"), D("0.5")};
  f.AnchorMax = Vec{D("0.5"), D("0.5")};
  f.Pivot = Vec{D("0.5"), D("0.5")};
  f.AnchoredPosition = Vec{10, -20};
  f.Size = Vec{40, 41};
  // The scale acts on the part of the size between pivot and corner: 40 * 0.5 * 2 = 40 is taken
  // off x, where an unscaled face would lose 20 and land at 490.
  f.LocalScale = Vec{2, 2, 1};
  // x: 500 + 10 - 40; y: 400 - 20 - 41 = 339.
  EXPECT_EQ(face::FacePastePoint(main, f, {}), (face::Point{470, 339}));
  // A scale that is not set is an error and is not taken as 1, so a node with a missing member
  // cannot yield a plausible but wrong point.
  f.LocalScale.reset();
  EXPECT_THROW(face::FacePastePoint(main, f, {}), base::DataError);
}

class AnalyseFaceTest : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_TOOLS(); }
  // The name matters beyond the file itself: the analysis reports it as ab_basename and names the
  // dump folder after it. Writing twice with the default name replaces the first bundle, so
  // bundles that must exist side by side need names of their own.
  fs::path Write(const face_test::uw::PaintingBundle& p, const std::string& name = "hero_a_b") {
    const fs::path file = dir_.path() / name;
    face_test::WritePainting(p, file);
    return file;
  }
  // The analysis as the tab runs it: why it gave up is written to the log.
  base::Result<face::FaceAnalysis> Analyse(const fs::path& file) {
    base::Result<face::FaceAnalysis> a =
        face::AnalyseFace(reader_, file.string(), log_, cache_.string());
    // The result carries the error and this call puts it in the log; on success the log stays as
    // the analysis left it, which the exact comparisons of its text rely on.
    if (!a) base::ReportFailure(log_, a.error());
    return a;
  }
  bundle::ToolReader reader_;
  // Must stay declared before cache_, whose initialiser calls dir_.path(): members are initialised
  // in the order of their declaration.
  testsupport::TempDir dir_;
  fs::path cache_ = dir_.path() / "cache" / "paintigface";
  StringLog log_;
};

TEST_F(AnalyseFaceTest, FindsTheFaceNodeAndWhetherThePaintingIsGrouped) {
  // The anchors span the whole parent, so size_delta is added to the parent's size: 200 - 10 = 190
  // wide and 100 + 0 = 100 high. The scales 0.5 and 0.25 are exact in binary, so they can be
  // compared with decimals without a tolerance.
  const PaintingNode face{.name = "face",
                          .anchor_min = {0, 0},
                          .anchor_max = {1, 1},
                          .anchored_position = {10, -20},
                          .size_delta = {-10, 0},
                          .scale = {0.5f, 0.25f, 1}};
  struct Case {
    std::string what;
    std::vector<PaintingNode> children;
    bool grouped;
  };
  // A painting counts as grouped when the face has a sibling named exactly "paint" or "layers",
  // whether it stands before or after the face.
  const Case cases[] = {
      {"face alone", {face}, false},
      {"face and paint", {{.name = "paint"}, face}, true},
      {"layers and face", {face, {.name = "layers"}}, true},
      {"a name differing in case", {face, {.name = "Layers"}, {.name = "Paint"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    face_test::uw::PaintingBundle p = face_test::Painting({200, 100}, c.children);
    // A root scale other than 1 is needed here, or the check of the main node's LocalScale would
    // pass even if the dump's value were kept.
    p.root.scale = {2, 2, 1};
    base::Result<face::FaceAnalysis> out = Analyse(Write(p));
    ASSERT_TRUE(out) << log_.text;
    // The whole text is compared on each pass although log_ is shared, so the log has to start
    // afresh with every analysis instead of growing.
    EXPECT_EQ(log_.text, std::string(kUnpacked) + "Building RectTransform Object...\n");
    const face::FaceAnalysis& a = *out;
    EXPECT_EQ(a.grouped, c.grouped);
    EXPECT_EQ(a.cache.ab_basename, "hero_a_b");
    EXPECT_EQ(a.cache.dumps, cache_.string() + "/TextAsset/hero_a_b");
    EXPECT_TRUE(fs::exists(a.cache.dumps + "/1.txt"));
    EXPECT_EQ(a.main->name.get(), "hero");
    EXPECT_EQ(a.main->Size.get(), (Vec{200, 100}));
    EXPECT_EQ(a.main->LocalScale.get(), (Vec{1, 1, 1}));  // forced, whatever the dump says
    EXPECT_EQ(a.face->name.get(), "face");
    // The father is the very object held by a.main, not a second node read from the same dump, so
    // the face relies on the main node staying alive.
    EXPECT_EQ(a.face->father(), a.main.get());
    EXPECT_EQ(a.face->Size.get(), (Vec{190, 100}));
    EXPECT_EQ(a.face->LocalScale.get(), (Vec{D("0.5"), D("0.25"), 1}));
    // x: 200 * 0.5 + 10 - 190 * 0.5 * 0.5 = 62.5 -> 62;
    // y: 100 * 0.5 - 20 - 100 * 0.5 * 0.25 = 17.5 -> 18.
    EXPECT_EQ(face::FacePastePoint(*a.main, *a.face, {}), (face::Point{62, 18}));
  }
}

// Our own tools on a bundle whose folders hold apostrophes, quotes and spaces: the
// analysis reads it, and a folder beside it that the unpacking did not create stays.
TEST_F(AnalyseFaceTest, QuotesInTheBundlesPathTouchNoOtherFolder) {
  // "Bob" is what remains of the bundle's path if it is cut at the first apostrophe. A path split
  // there by wrong quoting could lead the clearing of folders to this file.
  const fs::path own = dir_.path() / "Bob" / "sub" / "own file";
  fs::create_directories(own.parent_path());
  std::ofstream(own) << "someone else's";
#ifdef _WIN32
  // Windows allows no double quote in a name.
  const fs::path folder = dir_.path() / "Bob's faces" / "it's a 'b'";
#else
  const fs::path folder = dir_.path() / "Bob's \"faces\"" / "it's a 'b'";
#endif
  fs::create_directories(folder);
  const fs::path file = folder / "hero_a_b";
  face_test::WritePainting(face_test::Painting({100, 100}, {{.name = "face"}}), file);
  ASSERT_TRUE(Analyse(file)) << log_.text;
  EXPECT_TRUE(fs::exists(own));
  // A default-constructed directory_iterator marks the end, so this lists the whole folder. It
  // must hold the bundle and nothing else: the unpacking may leave no files beside its input.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder), fs::directory_iterator()),
            std::vector<fs::path>{file});
}

TEST_F(AnalyseFaceTest, TheLaterOfTwoFaceNodesWins) {
  const auto p = face_test::Painting({100, 100}, {{.name = "face", .anchored_position = {1, 2}},
                                                  {.name = "face2", .anchored_position = {3, 4}}});
  // The writer names nodes by path; the second GameObject is renamed afterwards.
  face_test::uw::BuiltPainting built = face_test::uw::DescribePainting(p);
  for (auto& o : built.desc.file.objects) {
    // Only the name changes. The object keeps its path id, so references to it by id still hold
    // and the bundle has two siblings called "face".
    if (o.path_id == built.nodes.at("hero/face2").game_object) o.fields.Set("m_Name", "face");
  }
  const fs::path file = dir_.path() / "two_faces";
  face_test::uw::WriteBundle(built.desc, file);
  const base::Result<face::FaceAnalysis> out = Analyse(file);
  ASSERT_TRUE(out) << log_.text;
  // (3, 4) belongs to the second child, so the search may not stop at the first match.
  EXPECT_EQ(out->face->AnchoredPosition.get(), (Vec{3, 4}));
}

TEST_F(AnalyseFaceTest, FailuresAreWrittenToTheLog) {
  // A face node whose name differs only in letter case is no face node.
  base::Result<face::FaceAnalysis> out =
      Analyse(Write(face_test::Painting({100, 100}, {{.name = "Face"}, {.name = "paint"}})));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().code, base::Code::kNoFaceNode);
  EXPECT_EQ(log_.text, std::string(kUnpacked) +
                           "Building RectTransform Object...\n\nERROR: Useless Unity web file.\n"
                           "Its main node \"hero\" has the child nodes \"Face\", \"paint\" but none "
                           "named \"face\": this tab needs a painting with a \"face\" node "
                           "(paintings of layers are merged in the tab 立绘合并).\n");

  const fs::path junk = dir_.path() / "not a bundle";
  std::ofstream(junk) << "hello";
  out = Analyse(junk);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().code, base::Code::kNotABundle);
  // The text starts again at the unpacking line, with nothing left of the failed run above, and
  // has no "Building" line because this run ends before any node is built.
  EXPECT_EQ(log_.text, "Unpacking AssetBundle...\n\nERROR: Can't read or not a Unity web file.\n");
}

// The analysis gives up with the code the tab acts on (a box that says what the file
// is), whatever file it is given.
TEST_F(AnalyseFaceTest, EachFailureHasItsCode) {
  const fs::path folder = dir_.path() / "a folder";
  fs::create_directories(folder);
  const fs::path picture = dir_.path() / "hero.png";
  // Binary mode keeps the PNG signature intact; in text mode Windows would write each \n as \r\n.
  std::ofstream(picture, std::ios::binary) << "\x89PNG\r\n\x1a\n";
  const fs::path no_main = dir_.path() / "no_main";
  {
    face_test::uw::BuiltPainting built =
        face_test::uw::DescribePainting(face_test::Painting({100, 100}, {{.name = "face"}}));
    for (face_test::uw::ObjectDesc& o : built.desc.file.objects) {
      // An empty m_Container leaves the bundle without an entry that leads to a main node. It
      // still unpacks, hence kWrongBundle below and not kNotABundle.
      if (o.path_id == 1) o.fields.Set("m_Container", face_test::uw::Value::List({}));
    }
    face_test::uw::WriteBundle(built.desc, no_main);
  }
  struct Case {
    fs::path file;
    std::optional<base::Code> code;  // none: analysed
  };
  // The two bundles written here have different names because the whole table is built before the
  // first analysis runs; under one name the second would replace the first.
  const Case cases[] = {
      {Write(face_test::Painting({100, 100}, {{.name = "face"}}), "with_face"), std::nullopt},
      {Write(face_test::Painting({100, 100}, {{.name = "layers"}}), "without"),
       base::Code::kNoFaceNode},
      {no_main, base::Code::kWrongBundle},
      {picture, base::Code::kNotABundle},
      {folder, base::Code::kNotABundle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const base::Result<face::FaceAnalysis> a = Analyse(c.file);
    if (!c.code) {
      EXPECT_TRUE(a.has_value()) << log_.text;
      continue;
    }
    ASSERT_FALSE(a.has_value());
    EXPECT_EQ(a.error().code, *c.code) << log_.text;
  }
}

TEST_F(AnalyseFaceTest, ASecondImportEmptiesBothCacheFolders) {
  const fs::path file = Write(face_test::Painting({100, 100}, {{.name = "face"}}));
  ASSERT_TRUE(Analyse(file)) << log_.text;
  // This file lies in the very folder that the second run fills again, so unpacking over the old
  // dumps without clearing them would leave it behind.
  const fs::path stale_dump = cache_ / "TextAsset" / "hero_a_b" / "424242.txt";
  const fs::path stale_faces = cache_ / "Texture2D" / "old" / "1.txt";
  std::ofstream(stale_dump) << "Sprite\n";
  // Only this folder has to be made: the first analysis already created the one for the dumps.
  fs::create_directories(stale_faces.parent_path());
  std::ofstream(stale_faces) << "x\n";
  ASSERT_TRUE(Analyse(file)) << log_.text;
  EXPECT_FALSE(fs::exists(stale_dump));
  EXPECT_FALSE(fs::exists(stale_faces.parent_path()));
  // The contents of Texture2D go, but the folder itself is there after the import.
  EXPECT_TRUE(fs::exists(cache_ / "Texture2D"));
}

TEST(FaceFileName, TheBundleThenTheFaceWithoutItsPictureEnding) {
  // The name is the bundle, "_exp_", the face and ".png". A picture ending is dropped first in
  // either letter case, so "smile.JPG" does not become "smile.JPG.png", while the ".2" of "v1.2"
  // is no such ending and stays. Slashes of both kinds become underscores, so a face name cannot
  // point into another folder.
  EXPECT_EQ(face::FaceFileName("hero_x_y", "10"), "hero_x_y_exp_10.png");
  EXPECT_EQ(face::FaceFileName("hero", "hero_blush.png"), "hero_exp_hero_blush.png");
  EXPECT_EQ(face::FaceFileName("hero", "smile.JPG"), "hero_exp_smile.png");
  EXPECT_EQ(face::FaceFileName("hero", "v1.2"), "hero_exp_v1.2.png");
  EXPECT_EQ(face::FaceFileName("hero", "a/b\\c"), "hero_exp_a_b_c.png");
}

TEST(DialogFilters, ShortNameForTheFirstHalfOfTheFaceBundleFilter) {
  struct Case {
    std::string bundle, short_name;
  };
  // The short name ends before the second underscore. An empty part counts, so "a__b" gives "a_",
  // and a name with fewer than two underscores stays whole.
  const Case cases[] = {{"a_b_c_d", "a_b"}, {"ab_c", "ab_c"}, {"abc", "abc"}, {"a__b", "a_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    EXPECT_EQ(face::ShortBundleName(c.bundle), c.short_name);
    const face::DialogFilters f =
        face::MakeDialogFilters(c.bundle, "{name}*.png", "{name}_face*.png", "{name}*");
    EXPECT_EQ(f.painting, "Required Files (" + c.bundle + "*.png)|" + c.bundle +
                              "*.png|All Paintings (*.png)|*.png");
    EXPECT_EQ(f.face_2d, "Required Files (" + c.bundle + "_face*.png)|" + c.bundle +
                             "_face*.png|All Paintingface (*.png)|*.png");
    // A filter is a row of label and pattern pairs split by "|". The short name's pair comes
    // first; for "abc" and "ab_c" it equals the second pair, and both are kept.
    EXPECT_EQ(f.face_file, "Required Files (" + c.short_name + "*)|" + c.short_name +
                               "*|Required Files (" + c.bundle + "*)|" + c.bundle +
                               "*|All Files (*.*)|*.*");
  }
  // Every placeholder is replaced, the replacement itself is not searched again.
  EXPECT_EQ(face::ReplaceName("{name}/{name}", "{name}x"), "{name}x/{name}x");
  // An empty pattern still yields its pair, with an empty label part and an empty pattern, so the
  // number of fields and the place of the second filter do not shift.
  EXPECT_EQ(face::MakeDialogFilters("n", "", "", "").painting,
            "Required Files ()||All Paintings (*.png)|*.png");
}

}  // namespace
