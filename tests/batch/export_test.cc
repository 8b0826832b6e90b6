// The export of every painting of a folder, on a copy of the demo data: what is
// found, what is written (the pictures the tabs save, byte for byte), what a second
// run leaves alone, names, dry runs, cancelling, and failures that keep the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "base/log_sink.h"
#include "batch/export.h"
#include "face/core/face_analysis.h"
#include "face/core/face_bundle.h"
#include "face/core/face_compose.h"
#include "image/image.h"
#include "painting/core/analysis.h"
#include "painting/core/layer_set.h"
#include "tests/support/test_support.h"
#include "unity/writer/archive.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
using State = batch::ItemResult::State;

class Recorder final : public batch::ExportObserver {
 public:
  void Started(size_t) override { ++started; }
  void Finished(size_t item, const batch::ItemResult&) override { finished.push_back(item); }
  int started = 0;
  std::vector<size_t> finished;
};

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(VREN_DEMO_DIR) / "painting")) GTEST_SKIP() << "demo data not built";
    testsupport::PrependPath(testsupport::BinDir());
    fs::create_directories(game());
    for (const char* d : {"painting", "images", "paintingface"}) {
      fs::copy(fs::path(VREN_DEMO_DIR) / d, game() / d, fs::copy_options::recursive);
    }
    // As the game's files are: older than anything written from them. (A copy is as
    // new as the pictures written right after it, to the file system's resolution.)
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& e : fs::recursive_directory_iterator(game())) {
      if (e.is_regular_file()) fs::last_write_time(e.path(), past);
    }
    options_.output = out().string();
  }
  fs::path game() const { return dir_.path() / "AssetBundles"; }
  fs::path out() const { return dir_.path() / "out"; }

  std::vector<batch::ItemResult> Run(const std::vector<std::string>& inputs,
                                     bool dry_run = false, int workers = 2) {
    plan_ = batch::PlanExport(inputs, options_);
    Recorder recorder;
    const std::atomic<bool> cancel{false};
    auto results =
        batch::RunExport(readers_.builtin, plan_, options_, workers, dry_run, recorder, cancel);
    EXPECT_EQ(recorder.started, static_cast<int>(plan_.items.size()));
    EXPECT_EQ(recorder.finished.size(), plan_.items.size());
    return results;
  }
  // The result of the painting `name` in the last run.
  const batch::ItemResult& Of(const std::vector<batch::ItemResult>& results,
                              const std::string& name) const {
    for (size_t i = 0; i < plan_.items.size(); ++i) {
      if (fs::path(plan_.items[i].bundle).filename() == name) return results.at(i);
    }
    throw std::runtime_error("no painting " + name);
  }

  // The export reads in process, as vren-cli does; the pictures it is checked against
  // come from bundles read with the tools, as the tabs read them.
  bundle::Readers readers_;
  testsupport::TempDir dir_;
  batch::ExportOptions options_;
  batch::ExportPlan plan_;
};

// The game's folder: the paintings of painting/ (not the texture bundles, not the
// pictures), each face bundle of paintingface/ found for its painting, and the
// pictures the two tabs save when every picture comes from the bundles.
TEST_F(ExportTest, TheGameFolderGivesWhatTheTabsSave) {
  const std::vector<batch::ItemResult> results = Run({game().string()});
  std::set<std::string> bundles;
  for (const batch::ExportItem& i : plan_.items) bundles.insert(fs::path(i.bundle).filename().string());
  EXPECT_EQ(bundles, (std::set<std::string>{"aurora", "bramble", "cedar", "dahlia", "elder"}));
  EXPECT_EQ(plan_.face_bundles(), 2u);
  for (const batch::ItemResult& r : results) EXPECT_EQ(r.state, State::kDone) << r.problem.message;

  const fs::path pictures = out() / "painting";
  // Merged from the texture bundles: the layer pictures of demo/images give the same.
  for (const std::string name : {"aurora", "bramble"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(pictures / (name + "_group.png")));
    const img::Image exported = img::LoadRgba(pictures / (name + "_group.png"));
    class Ignore final : public painting::AnalysisObserver {
     public:
      void DependenciesChecked(const std::vector<painting::Dependency>&) override {}
    } ignore;
    base::UselessReflector log;
    auto analysis =
        painting::AnalysePainting(readers_.tools, (game() / "painting" / name).string(), log, ".",
                                  ignore, (dir_.path() / "cache").string());
    ASSERT_TRUE(analysis);
    painting::LayerSet layers(std::move(*analysis));
    std::vector<fs::path> files;
    for (const std::string& n : layers.analysis().display_names) {
      files.push_back(game() / "images" / (n + ".png"));
    }
    layers.LoadFiles(files);
    const img::Image by_hand = *layers.Compose();
    EXPECT_TRUE(exported == by_hand);
  }
  // The painting without layers: its main painting, and each face on it, as the face
  // tab composes them from cedar.png.
  EXPECT_TRUE(fs::exists(pictures / "cedar.png"));
  EXPECT_FALSE(fs::exists(pictures / "cedar_group.png"));
  EXPECT_EQ(Of(results, "cedar").faces, 3u);
  for (const char* face : {"1", "2", "3"}) {
    EXPECT_TRUE(fs::exists(pictures / (std::string("cedar_exp_") + face + ".png"))) << face;
  }
  const img::Image main_exported = img::LoadRgba(pictures / "cedar.png");
  const img::Image main_by_hand = img::LoadRgba(game() / "images" / "cedar.png");
  EXPECT_TRUE(main_exported == main_by_hand);
  EXPECT_TRUE(fs::exists(out() / batch::kExportRecord));
}

// A second run writes nothing that is up to date; what changed is done again; --force
// does everything again.
TEST_F(ExportTest, ASecondRunDoesOnlyWhatChanged) {
  for (const batch::ItemResult& r : Run({game().string()})) ASSERT_EQ(r.state, State::kDone);
  const fs::path aurora = out() / "painting" / "aurora_group.png";
  const auto written = fs::last_write_time(aurora);

  std::vector<batch::ItemResult> again = Run({game().string()});
  for (const batch::ItemResult& r : again) EXPECT_EQ(r.state, State::kUpToDate);
  EXPECT_EQ(fs::last_write_time(aurora), written);

  // A texture bundle of aurora's changed after the export: only aurora is redone.
  fs::last_write_time(game() / "painting" / "aurora_staff_tex",
                      fs::last_write_time(aurora) + std::chrono::seconds(5));
  again = Run({game().string()});
  EXPECT_EQ(Of(again, "aurora").state, State::kDone);
  EXPECT_EQ(Of(again, "bramble").state, State::kUpToDate);
  EXPECT_EQ(Of(again, "cedar").state, State::kUpToDate);

  // A face picture removed: cedar is no longer up to date.
  fs::remove(out() / "painting" / "cedar_exp_2.png");
  again = Run({game().string()});
  EXPECT_EQ(Of(again, "cedar").state, State::kDone);
  EXPECT_TRUE(fs::exists(out() / "painting" / "cedar_exp_2.png"));

  options_.force = true;
  for (const batch::ItemResult& r : Run({game().string()})) EXPECT_EQ(r.state, State::kDone);

  // A record that is no record only costs the time to redo.
  options_.force = false;
  std::ofstream(out() / batch::kExportRecord) << "{not json";
  for (const batch::ItemResult& r : Run({game().string()})) EXPECT_EQ(r.state, State::kDone);
}

TEST_F(ExportTest, ADryRunListsAndWritesNothing) {
  const std::vector<batch::ItemResult> results = Run({game().string()}, /*dry_run=*/true);
  EXPECT_FALSE(fs::exists(out()));
  const batch::ItemResult& cedar = Of(results, "cedar");
  EXPECT_EQ(cedar.state, State::kDone);
  ASSERT_EQ(cedar.written.size(), 4u);
  EXPECT_EQ(fs::path(cedar.written[0]), out() / "painting" / "cedar.png");
  EXPECT_EQ(fs::path(cedar.written[3]), out() / "painting" / "cedar_exp_3.png");
}

// A painting's export gives up with the code it acts on: whatever is no painting
// bundle is passed over, a painting that lacks something or whose data does not
// hold fails.
TEST_F(ExportTest, EachFailureHasItsCode) {
  // elder's main painting in a texture that cannot be decoded (crunched DXT1).
  {
    unity::writer::TextureBundle t = unity::writer::SingleSpriteBundle(
        "painting/elder_tex", unity::writer::PathIdFor("elder_tex/sprite"), 8, 8);
    t.textures[0].format = static_cast<unity::writer::TextureFormat>(28);
    unity::writer::WriteBundle(unity::writer::DescribeTextureBundle(t).desc,
                               game() / "painting" / "elder_tex");
  }
  // aurora's staff layer likewise.
  {
    unity::writer::TextureBundle t = unity::writer::SingleSpriteBundle(
        "painting/aurora_staff_tex", unity::writer::PathIdFor("aurora_staff_tex/sprite"), 8, 8);
    t.textures[0].format = static_cast<unity::writer::TextureFormat>(28);
    unity::writer::WriteBundle(unity::writer::DescribeTextureBundle(t).desc,
                               game() / "painting" / "aurora_staff_tex");
  }
  fs::remove(game() / "painting" / "bramble_leaves_tex");
  struct Case {
    fs::path input;
    State state;
    base::Code code;  // for a state other than kDone
  };
  const Case cases[] = {
      {game() / "painting" / "dahlia", State::kDone, {}},  // layers merged
      {game() / "painting" / "cedar", State::kDone, {}},   // no layers: its sprite
      {game() / "images" / "aurora.png", State::kSkipped, base::Code::kNotABundle},
      {game() / "painting", State::kSkipped, base::Code::kNotABundle},  // a folder
      {game() / "painting" / "aurora_tex", State::kSkipped, base::Code::kWrongBundle},
      {game() / "paintingface" / "cedar", State::kSkipped, base::Code::kWrongBundle},
      {game() / "painting" / "bramble", State::kFailed, base::Code::kMissingDependencies},
      {game() / "painting" / "aurora", State::kFailed, base::Code::kNoPicture},  // a layer
      {game() / "painting" / "elder", State::kFailed, base::Code::kBadData},  // the main one
  };
  const std::atomic<bool> cancel{false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.string());
    const batch::ExportItem item{c.input.string(), "", out().string(), "x"};
    const batch::ItemResult r = batch::ExportPainting(readers_.builtin, item, options_,
                                                      (dir_.path() / "cache").string(),
                                                      /*dry_run=*/true, cancel);
    EXPECT_EQ(r.state, c.state) << r.problem.message;
    if (c.state == State::kDone) continue;
    EXPECT_EQ(r.problem.code, c.code) << r.problem.message;
    EXPECT_FALSE(r.problem.message.empty());
  }
}

// A painting whose texture bundle is missing fails with the reason, a file that is
// no bundle is passed over, and the other paintings are done.
TEST_F(ExportTest, FailuresKeepTheRest) {
  fs::remove(game() / "painting" / "aurora_halo_tex");
  std::ofstream(game() / "painting" / "readme") << "not a bundle";
  const std::vector<batch::ItemResult> results = Run({game().string()});
  ASSERT_EQ(plan_.items.size(), 5u);
  const batch::ItemResult& aurora = Of(results, "aurora");
  EXPECT_EQ(aurora.state, State::kFailed);
  EXPECT_EQ(aurora.problem.code, base::Code::kMissingDependencies);
  EXPECT_NE(aurora.problem.message.find("aurora_halo_tex"), std::string::npos)
      << aurora.problem.message;
  EXPECT_EQ(Of(results, "bramble").state, State::kDone);
  EXPECT_EQ(Of(results, "cedar").state, State::kDone);
  EXPECT_FALSE(fs::exists(out() / "painting" / "aurora_group.png"));

  // Named on its own, a face bundle is no painting, and the reason says what it is.
  const std::vector<batch::ItemResult> faces = Run({(game() / "paintingface" / "cedar").string()});
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].state, State::kSkipped);
  EXPECT_NE(faces[0].problem.message.find("it looks like a face bundle"), std::string::npos)
      << faces[0].problem.message;

  // Named on its own, a texture bundle is no painting.
  const std::vector<batch::ItemResult> tex = Run({(game() / "painting" / "bramble_tex").string()});
  ASSERT_EQ(tex.size(), 1u);
  EXPECT_EQ(tex[0].state, State::kSkipped);
  EXPECT_EQ(tex[0].problem.code, base::Code::kWrongBundle);
  const batch::ExportPlan nothing = batch::PlanExport({(dir_.path() / "none").string()}, options_);
  EXPECT_TRUE(nothing.items.empty());
  ASSERT_EQ(nothing.problems.size(), 1u);
}

TEST_F(ExportTest, ACancelledRunStartsNothingMore) {
  const batch::ExportPlan plan = batch::PlanExport({game().string()}, options_);
  Recorder recorder;
  const std::atomic<bool> cancel{true};
  const auto results =
      batch::RunExport(readers_.builtin, plan, options_, 2, false, recorder, cancel);
  for (const batch::ItemResult& r : results) EXPECT_EQ(r.state, State::kCancelled);
  EXPECT_FALSE(fs::exists(out() / "painting"));
}

TEST_F(ExportTest, NamesFromATableNameTheFiles) {
  std::ofstream(dir_.path() / "names.json")
      << R"({"cedar": "Cedar the Tall", "aurora": "a/b:<c>*?", "bramble": 7})";
  options_.names = batch::ReadNamesFile((dir_.path() / "names.json").string());
  const std::vector<batch::ItemResult> results = Run({game().string()});
  for (const batch::ItemResult& r : results) ASSERT_EQ(r.state, State::kDone);
  const fs::path pictures = out() / "painting";
  EXPECT_TRUE(fs::exists(pictures / "Cedar the Tall (cedar).png"));
  EXPECT_TRUE(fs::exists(pictures / "Cedar the Tall (cedar)_exp_1.png"));
  EXPECT_TRUE(fs::exists(pictures / "abc (aurora)_group.png"));
  EXPECT_TRUE(fs::exists(pictures / "bramble_group.png"));  // not a text: its own name
}

TEST(DisplayStem, KeepsOnlyWhatAFileNameMayHold) {
  const std::map<std::string, std::string> names = {
      {"a", "Ayla"},          {"b", " ..dots.. "},        {"c", "..."},
      {"d", "tab\there\x01"}, {"e", std::string(120, 'x')}, {"f", "小丽"},
      {"g", "../../etc"},     {"h", std::string(99, 'y') + "é"}};
  EXPECT_EQ(batch::DisplayStem("a", names), "Ayla (a)");
  EXPECT_EQ(batch::DisplayStem("b", names), "dots (b)");
  EXPECT_EQ(batch::DisplayStem("c", names), "c");
  EXPECT_EQ(batch::DisplayStem("d", names), "tabhere (d)");
  EXPECT_EQ(batch::DisplayStem("e", names), std::string(100, 'x') + " (e)");
  EXPECT_EQ(batch::DisplayStem("f", names), "小丽 (f)");
  EXPECT_EQ(batch::DisplayStem("g", names), "etc (g)");
  EXPECT_EQ(batch::DisplayStem("h", names), std::string(99, 'y') + " (h)");  // not half a letter
  EXPECT_EQ(batch::DisplayStem("z", names), "z");
}

TEST(NamesFile, RefusesWhatIsNoTable) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "list.json") << "[1, 2]";
  EXPECT_THROW(batch::ReadNamesFile((dir.path() / "list.json").string()), std::runtime_error);
  EXPECT_THROW(batch::ReadNamesFile((dir.path() / "missing.json").string()), std::runtime_error);
  EXPECT_THROW(batch::ReadNamesFile(dir.path().string()), std::runtime_error);
}

}  // namespace
