// vren-cli run as a user runs it, on a copy of the demo data: folders, workers, a
// broken bundle among good ones, usage errors, exit statuses. Started through the
// POSIX shell, so not built for Windows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>

#include "demo/demo_data.h"
#include "tests/support/hostile_bundles.h"
#include "tests/support/test_support.h"
#include "texture/texture.h"
#include "unity/writer/archive.h"
#include "unity/writer/painting_bundles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class CliRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(VREN_DEMO_DIR) / "painting")) GTEST_SKIP() << "demo data not built";
    work_ = dir_.path() / "work";
    temp_ = dir_.path() / "tmp";
    fs::create_directories(work_);
    fs::create_directories(temp_);
    for (const char* d : {"painting", "images", "faces", "paintingface"}) {
      fs::copy(fs::path(VREN_DEMO_DIR) / d, work_ / d, fs::copy_options::recursive);
    }
    // As a user's files are: older than anything written from them.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& e : fs::recursive_directory_iterator(work_)) {
      if (e.is_regular_file()) fs::last_write_time(e.path(), past);
    }
  }

  struct Result {
    int status = -1;
    std::string out;
  };

  // Runs vren-cli in the working copy with `args` (shell words), started by
  // `launcher` (shell words, such as "taskset -c 0") when given. Its temporary
  // folder is one of the test's own, and PATH holds only the system's folders, so
  // our tools are found beside vren-cli.
  Result Run(const std::string& args, const std::string& launcher = "") {
    const std::string command =
        "cd '" + work_.string() + "' && TMPDIR='" + temp_.string() + "' PATH=/usr/bin:/bin " +
        launcher + " '" + (testsupport::BinDir() / "vren-cli").string() + "' " + args + " 2>&1";
    Result r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  testsupport::TempDir dir_;
  fs::path work_, temp_;
};

TEST_F(CliRun, FolderOnTwoWorkersSurvivesABrokenBundle) {
  std::ofstream(work_ / "painting" / "broken", std::ios::binary)
      << std::string("UnityFS\0\0\0\0\x06", 12) << "not really a bundle";
  const std::set<std::string> painting_before = Names(work_ / "painting");

  const Result r = Run("merge painting --images images -o out -j 2");
  EXPECT_EQ(r.status, 1) << r.out;
  // The good ones are written, the broken one leaves nothing, nothing else is left.
  EXPECT_EQ(Names(work_ / "out"),
            (std::set<std::string>{"aurora_group.png", "bramble_group.png", "dahlia_group.png"}));
  EXPECT_EQ(Names(work_ / "painting"), painting_before);
  EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";
  EXPECT_NE(r.out.find("3 done, 2 skipped, 1 failed (6 bundles in "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("skipped:\n  painting/cedar: no layers to merge\n"
                       "  painting/elder: no layers to merge\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("failed:\n  painting/broken: "), std::string::npos) << r.out;
  // Not a terminal: a plain line per bundle, no bar.
  EXPECT_NE(r.out.find("] done     painting/aurora -> out/aurora_group.png\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos);

  // One worker writes the very same files.
  const Result one =
      Run("merge painting/aurora painting/bramble painting/dahlia --images images -o out1 -j 1");
  EXPECT_EQ(one.status, 0) << one.out;
  for (const char* name : {"aurora_group.png", "bramble_group.png", "dahlia_group.png"}) {
    EXPECT_EQ(ReadFile(work_ / "out1" / name), ReadFile(work_ / "out" / name)) << name;
  }
}

// vren-cli reads the bundles in process: a WebExtract in the working folder (found
// before any other, here one that reads nothing) is not run, and nothing is
// unpacked beside the bundles. With --tools it is the WebExtract that runs.
TEST_F(CliRun, ReadsInProcessAndRunsTheToolsOnlyWithTools) {
  {
    std::ofstream tool(work_ / "WebExtract");
    tool << "#!/bin/sh\necho \"$1\" >> ran-webextract\n";
  }
  fs::permissions(work_ / "WebExtract", fs::perms(0755));
  const std::set<std::string> painting_before = Names(work_ / "painting");

  const Result builtin = Run("merge painting/aurora --images images -o out");
  EXPECT_EQ(builtin.status, 0) << builtin.out;
  EXPECT_TRUE(fs::exists(work_ / "out" / "aurora_group.png"));
  EXPECT_FALSE(fs::exists(work_ / "ran-webextract"));
  EXPECT_EQ(Names(work_ / "painting"), painting_before);

  const Result tools = Run("merge painting/aurora --images images -o out2 --tools");
  EXPECT_EQ(tools.status, 1) << tools.out;
  EXPECT_NE(tools.out.find("Can't read or not a Unity web file."), std::string::npos) << tools.out;
  EXPECT_EQ(ReadFile(work_ / "ran-webextract"), "painting/aurora\n");
  EXPECT_FALSE(fs::exists(work_ / "out2" / "aurora_group.png"));

  // The same bundle read by our own tools gives the same picture.
  fs::remove(work_ / "WebExtract");
  const Result ours = Run("merge painting/aurora --images images -o out3 --tools");
  EXPECT_EQ(ours.status, 0) << ours.out;
  EXPECT_EQ(ReadFile(work_ / "out3" / "aurora_group.png"),
            ReadFile(work_ / "out" / "aurora_group.png"));
}

// --from-bundles needs no pictures: each layer comes from its texture bundle, and the
// merged pictures are the very ones the layer pictures give, beside the bundles unless
// -o says otherwise. A broken texture bundle fails its painting alone.
TEST_F(CliRun, FromBundlesMergesWhatThePicturesMerge) {
  ASSERT_EQ(Run("merge painting --images images -o by_hand").status, 0);
  fs::remove_all(work_ / "images");
  const Result r = Run("merge painting --from-bundles -j 2");
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* name : {"aurora_group.png", "bramble_group.png"}) {
    EXPECT_EQ(ReadFile(work_ / "painting" / name), ReadFile(work_ / "by_hand" / name)) << name;
  }

  const std::string tex = ReadFile(work_ / "painting" / "aurora_staff_tex");
  std::ofstream(work_ / "painting" / "aurora_staff_tex", std::ios::binary) << tex.substr(0, 300);
  const Result broken = Run("merge painting/aurora painting/bramble --from-bundles -o out");
  EXPECT_EQ(broken.status, 1) << broken.out;
  EXPECT_NE(broken.out.find("failed:\n  painting/aurora: "), std::string::npos) << broken.out;
  EXPECT_EQ(Names(work_ / "out"), (std::set<std::string>{"bramble_group.png"}));
  EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";
}

TEST_F(CliRun, ANamedBundleThatCannotBeMergedFailsAndLeavesTheOutputAlone) {
  struct Case {
    std::string remove;  // made missing before the run
    std::string bundle;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"painting/aurora_staff_tex", "aurora", "texture bundles missing: aurora_staff_tex"},
      {"images/bramble_leaves.png", "bramble",
       "no picture for the layer \"bramble_leaves\": images/bramble_leaves.png"},
      {"", "cedar", "no layers to merge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    if (!c.remove.empty()) fs::remove(work_ / c.remove);
    const fs::path output = work_ / "images" / (c.bundle + "_group.png");
    std::ofstream(output) << "earlier";
    const Result r = Run("merge painting/" + c.bundle + " --images images");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("failed:\n  painting/" + c.bundle + ": " + c.reason + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadFile(output), "earlier");
    for (const std::string& name : Names(work_ / "images")) EXPECT_NE(name[0], '.') << name;
  }
  EXPECT_TRUE(fs::is_empty(temp_));
}

TEST_F(CliRun, FacesGoBesideTheMainPaintingAndStopWithTheReason) {
  const std::string cedar = "faces painting/cedar --main images/cedar.png ";
  const Result chosen = Run(cedar + "--face-bundle paintingface/cedar --face 3 --face 01");
  EXPECT_EQ(chosen.status, 0) << chosen.out;
  EXPECT_TRUE(fs::exists(work_ / "images" / "cedar_exp_1.png"));
  EXPECT_TRUE(fs::exists(work_ / "images" / "cedar_exp_3.png"));
  EXPECT_FALSE(fs::exists(work_ / "images" / "cedar_exp_2.png"));
  EXPECT_NE(chosen.out.find("2 done, 0 skipped, 0 failed (2 faces in "), std::string::npos)
      << chosen.out;

  struct Case {
    std::string args;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {cedar + "--face-bundle paintingface/cedar --face 4",
       "painting/cedar: no face 4 in paintingface/cedar; its faces: 1, 2, 3\n"},
      {cedar + "--face-bundle painting/aurora_halo_tex",
       "painting/cedar: painting/aurora_halo_tex: Invalid paintingface file.\n"},
      {"faces painting/aurora --main images/aurora.png --face faces/cedar_blush.png",
       "painting/aurora: Useless Unity web file.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::set<std::string> before = Names(work_ / "images");
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("vren-cli: " + c.reason), std::string::npos) << r.out;
    EXPECT_EQ(Names(work_ / "images"), before);
  }
  // The main painting is decoded while the faces are imported; when both fail, the
  // main painting's fault is the one told.
  const Result both = Run("faces painting/cedar --main images/missing.png "
                          "--face-bundle painting/aurora_halo_tex");
  EXPECT_EQ(both.status, 1) << both.out;
  EXPECT_NE(both.out.find("vren-cli: cannot open image "), std::string::npos) << both.out;
  EXPECT_NE(both.out.find("missing.png"), std::string::npos) << both.out;
  EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";
}

// A face of the face bundle that cannot be decoded (here a crunched texture) is
// skipped: the other faces are written, the summary names it with its reason, and
// the run exits with the status of a partial failure.
TEST_F(CliRun, AFaceThatCannotBeDecodedIsSkippedAndTheOthersWritten) {
  namespace uw = unity::writer;
  uw::TextureBundle faces;
  faces.name = "paintingface/cedar";
  for (int n = 1; n <= 3; ++n) {
    std::vector<uint8_t> bytes(16 * 16 * 4);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * n + 11);
    faces.textures.push_back(
        {.name = "cedar_" + std::to_string(n),
         .width = 16,
         .height = 16,
         .format = n == 2 ? static_cast<uw::TextureFormat>(texture::TextureFormat::kDXT5Crunched)
                          : uw::TextureFormat::kRGBA32,
         .bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes)),
         .streamed = true});
    faces.sprites.push_back({.name = std::to_string(n),
                             .rect = {0, 0, 16, 16},
                             .texture_rect = {0, 0, 16, 16},
                             .texture = static_cast<size_t>(n - 1)});
  }
  uw::WriteBundle(uw::DescribeTextureBundle(faces).desc, work_ / "broken_faces");

  const std::string cedar = "faces painting/cedar --main images/cedar.png ";
  const Result r = Run(cedar + "--face-bundle broken_faces -o out -j 2");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(Names(work_ / "out"), (std::set<std::string>{"cedar_exp_1.png", "cedar_exp_3.png"}));
  EXPECT_NE(r.out.find("2 done, 1 skipped, 0 failed (3 faces in "), std::string::npos) << r.out;
  const size_t skipped = r.out.find("skipped:\n  2: texture ");
  ASSERT_NE(skipped, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cannot be decoded: ", skipped), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DXT5Crunched", skipped), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";

  // The faces that can be decoded, asked for alone, are a full success; the one
  // that cannot, alone, writes nothing.
  EXPECT_EQ(Run(cedar + "--face-bundle broken_faces --face 3 -o three").status, 0);
  EXPECT_EQ(ReadFile(work_ / "three" / "cedar_exp.png"), ReadFile(work_ / "out" / "cedar_exp_3.png"));
  const Result two = Run(cedar + "--face-bundle broken_faces --face 2 -o two");
  EXPECT_EQ(two.status, 1) << two.out;
  EXPECT_TRUE(!fs::exists(work_ / "two") || fs::is_empty(work_ / "two"));
}

TEST_F(CliRun, InfoTellsWhatTheAnalysesFind) {
  using Json = nlohmann::json;
  const auto info = [&](const std::string& bundle) {
    const Result r = Run("info --json " + bundle);
    EXPECT_EQ(r.status, 0) << r.out;
    return Json::parse(r.out, nullptr, false);
  };

  // A painting with layers: the margins and points the merge test draws with.
  const Json aurora = info("painting/aurora");
  const Json& layers = aurora["painting"]["layers"];
  ASSERT_EQ(layers.size(), 4u) << aurora.dump(2);
  EXPECT_EQ(layers[0]["name"], "aurora");
  EXPECT_FALSE(layers[0].contains("paste_point"));
  EXPECT_EQ(layers[2]["name"], "aurora_ribbon");
  EXPECT_EQ(layers[2]["scale"], Json::parse("[0.5, 0.5]"));
  EXPECT_EQ(aurora["painting"]["margins"],
            Json::parse(R"({"left": 49, "top": 51, "right": 31, "bottom": 59})"));
  EXPECT_EQ(aurora["painting"]["texture_bundles"].size(), 4u);
  EXPECT_FALSE(aurora.contains("face"));

  // A painting with a face node; its face bundle.
  const Json cedar = info("painting/cedar");
  EXPECT_EQ(cedar["painting"]["error"], "No needed or unable to analyze.");
  EXPECT_EQ(cedar["face"]["paste_point"], Json::parse("[112, 258]"));
  EXPECT_EQ(cedar["face"]["needs_merge"], false);
  const Json faces = info("paintingface/cedar");
  ASSERT_EQ(faces["face_bundle"]["faces"].size(), 3u) << faces.dump(2);
  EXPECT_EQ(faces["face_bundle"]["faces"][1]["name"], "2");
  EXPECT_EQ(faces["face_bundle"]["faces"][1]["format"], "ETC2_RGBA8");
  EXPECT_FALSE(faces.contains("painting"));

  // As text: a missing texture bundle is named; a file that is no bundle fails.
  fs::remove(work_ / "painting" / "aurora_staff_tex");
  const Result text = Run("info painting/aurora");
  EXPECT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find("aurora_staff_tex            MISSING\n"), std::string::npos) << text.out;
  const Result no_bundle = Run("info images/aurora.png");
  EXPECT_EQ(no_bundle.status, 1) << no_bundle.out;
  EXPECT_NE(no_bundle.out.find("neither a painting nor a face bundle"), std::string::npos)
      << no_bundle.out;
  EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";
}

// A bundle whose analysis cannot go on (a dependency of neither known form) is still
// answered in JSON when JSON was asked for: an error object that names the value.
TEST_F(CliRun, InfoAnswersInJsonWhenTheAnalysisFails) {
  unity::writer::PaintingBundle p;
  p.dependencies = {"flat_tex"};
  p.root = {.name = "flat", .size_delta = {4, 4}, .sprite = 5, .raw_sprite_size = {4, 4}};
  unity::writer::WriteBundle(unity::writer::DescribePainting(p).desc, work_ / "painting" / "flat");
  const Result r = Run("info --json painting/flat");
  EXPECT_EQ(r.status, 1) << r.out;
  // The JSON object, then the error line on standard error.
  const size_t end = r.out.find("\n}\n");
  ASSERT_NE(end, std::string::npos) << r.out;
  const nlohmann::json j = nlohmann::json::parse(r.out.substr(0, end + 3), nullptr, false);
  ASSERT_TRUE(j.is_object()) << r.out;
  EXPECT_EQ(j["bundle"], "painting/flat");
  EXPECT_NE(j["error"].get<std::string>().find("\"flat_tex\""), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";
}

// The whole game folder in one step: every painting's picture and faces, the same
// bytes as the commands that take the pictures by hand; a second run does nothing;
// a dry run lists; a painting that fails is named and sets the exit status.
TEST_F(CliRun, ExportWritesEveryPaintingAndItsFacesOnce) {
  const Result first = Run("export . -o out -j 2");
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("5 paintings, 2 with a face bundle"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("5 done, 0 skipped, 0 failed"), std::string::npos) << first.out;
  EXPECT_EQ(Names(work_ / "out" / "painting"),
            (std::set<std::string>{"aurora_group.png", "bramble_group.png", "cedar.png",
                                   "cedar_exp_1.png", "cedar_exp_2.png", "cedar_exp_3.png",
                                   "dahlia_group.png", "elder.png", "elder_exp_1.png",
                                   "elder_exp_2.png", "elder_exp_3.png", "elder_exp_4.png"}));
  ASSERT_EQ(Run("merge painting --images images -o by_hand").status, 0);
  ASSERT_EQ(Run("faces painting/cedar --main images/cedar.png --face-bundle paintingface/cedar "
                "-o by_hand").status,
            0);
  for (const char* f : {"aurora_group.png", "bramble_group.png", "cedar_exp_1.png",
                        "cedar_exp_2.png", "cedar_exp_3.png"}) {
    EXPECT_EQ(ReadFile(work_ / "out" / "painting" / f), ReadFile(work_ / "by_hand" / f)) << f;
  }
  // The main painting from its bundle, then every face on it, as --main-from-bundles.
  ASSERT_EQ(Run("faces painting/cedar --main-from-bundles --face-bundle paintingface/cedar "
                "-o from_bundles").status,
            0);
  EXPECT_EQ(ReadFile(work_ / "out" / "painting" / "cedar_exp_2.png"),
            ReadFile(work_ / "from_bundles" / "cedar_exp_2.png"));

  const Result second = Run("export . -o out");
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("0 done, 5 up to date, 0 skipped, 0 failed"), std::string::npos)
      << second.out;

  const Result dry = Run("export painting/cedar -o elsewhere --dry-run");
  EXPECT_EQ(dry.status, 0) << dry.out;
  EXPECT_NE(dry.out.find("elsewhere/cedar_exp_3.png\n"), std::string::npos) << dry.out;
  EXPECT_FALSE(fs::exists(work_ / "elsewhere"));

  fs::remove(work_ / "painting" / "bramble_leaves_tex");
  const Result failed = Run("export . -o out2");
  EXPECT_EQ(failed.status, 1) << failed.out;
  EXPECT_NE(failed.out.find("bramble_leaves_tex"), std::string::npos) << failed.out;
  EXPECT_NE(failed.out.find("4 done, 0 skipped, 1 failed"), std::string::npos) << failed.out;
  EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";
}

// The game's current files (dependencies named by CAB, format 8, SerializedFile 22,
// the 14-channel mesh) give the pictures the same characters give in the old form,
// through every command that reads texture bundles.
TEST_F(CliRun, CurrentAndOldFormsGiveTheSamePictures) {
  for (const auto form : {unity::writer::BundleForm::kOld, unity::writer::BundleForm::kCurrent}) {
    const fs::path folder = work_ / (form == unity::writer::BundleForm::kOld ? "old" : "current");
    for (const char* name : {demo::kCurrentLayered, demo::kCurrentFaced}) {
      demo::WriteCharacter(folder, name, form);
    }
  }
  for (const std::string form : {"old", "current"}) {
    SCOPED_TRACE(form);
    const Result merged = Run("merge " + form + "/painting/dahlia --from-bundles -o " + form + "/m");
    EXPECT_EQ(merged.status, 0) << merged.out;
    const Result faces = Run("faces " + form + "/painting/elder --main-from-bundles --face-bundle " +
                             form + "/paintingface/elder -o " + form + "/f");
    EXPECT_EQ(faces.status, 0) << faces.out;
    const Result exported = Run("export " + form + " -o " + form + "/e");
    EXPECT_EQ(exported.status, 0) << exported.out;
    EXPECT_NE(exported.out.find("2 done, 0 skipped, 0 failed"), std::string::npos) << exported.out;
  }
  for (const char* f : {"m/dahlia_group.png", "f/elder_exp_1.png", "f/elder_exp_4.png",
                        "e/painting/dahlia_group.png", "e/painting/elder.png",
                        "e/painting/elder_exp_2.png", "e/painting/elder_exp_4.png"}) {
    ASSERT_TRUE(fs::exists(work_ / "current" / f)) << f;
    EXPECT_EQ(ReadFile(work_ / "current" / f), ReadFile(work_ / "old" / f)) << f;
  }
  EXPECT_EQ(ReadFile(work_ / "current" / "e" / "painting" / "elder.png").empty(), false);

  // info names each dependency's CAB and the file that holds it; a missing one by its
  // CAB with where it was looked for.
  const Result info = Run("info --json current/painting/dahlia");
  EXPECT_EQ(info.status, 0) << info.out;
  const nlohmann::json j = nlohmann::json::parse(info.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << info.out;
  const nlohmann::json& deps = j["painting"]["texture_bundles"];
  ASSERT_EQ(deps.size(), 4u) << info.out;
  EXPECT_EQ(deps[1]["name"], "dahlia_stem_tex");
  EXPECT_TRUE(deps[1]["cab"].get<std::string>().starts_with("cab-")) << info.out;
  EXPECT_EQ(fs::path(deps[1]["file"].get<std::string>()),
            fs::path("current/painting/dahlia_stem_tex"));
  fs::remove(work_ / "current" / "painting" / "dahlia_bud_tex");
  const Result missing = Run("merge current/painting/dahlia --from-bundles -o current/m2");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("texture bundles missing: cab-"), std::string::npos) << missing.out;
  EXPECT_NE(missing.out.find("(looked in current/painting, "), std::string::npos) << missing.out;
  const Result text = Run("info current/painting/dahlia");
  EXPECT_NE(text.out.find("MISSING  looked in: current/painting "), std::string::npos) << text.out;
}

TEST_F(CliRun, UsageErrorsExitWithTwo) {
  for (const std::string args : {"", "merge", "frobnicate", "merge painting --from-bundles --images images",
                                 "faces painting/cedar --face-bundle paintingface/cedar",
                                 "faces painting/cedar --main images/cedar.png --main-from-bundles "
                                 "--face-bundle paintingface/cedar",
                                 "export"}) {
    SCOPED_TRACE(args);
    const Result r = Run(args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_FALSE(r.out.empty());
  }
  EXPECT_EQ(Run("merge --help").status, 0);
}

// Pictures past the budget, from a few kilobytes of bundle, are refused before their
// memory is taken: each painting fails with the size it asked for, the others go
// on, and nothing is written.
TEST_F(CliRun, PicturesPastTheBudgetAreRefusedNamingTheirSize) {
  const fs::path folder = work_ / "hostile";
  fs::create_directories(folder);
  struct Case {
    std::string name;
    unity::writer::TextureBundle layer;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"reach_wide", hostile::MeshReaching("reach_wide", 65536, 100),
       "the picture of mesh reach_wide_layer_tex-mesh of 65536 x 100 pixels is past the budget"},
      {"reach_square", hostile::MeshReaching("reach_square", 16385, 16385),
       "of 16385 x 16385 pixels is past the budget"},
      {"reach_far", hostile::MeshReaching("reach_far", 32768, 32768),
       "of 32768 x 32768 pixels is past the budget"},
      {"row_bomb", hostile::MeshReaching("row_bomb", 1e9f, 1),
       "of 1000000000 x 1 pixels is past the budget"},
      {"overdraw", hostile::MeshLayer("overdraw", hostile::OverdrawQuads(10000, 4096)),
       "paints its 4096 x 4096 picture more than 8 times over: refused"},
      {"rectangle", hostile::SpriteRectPastItsTexture("rectangle", 16385),
       "the rectangle of sprite rectangle_layer_tex of 16385 x 16385 pixels is past the budget"},
      {"texture", hostile::HugeDxt1Texture("texture", 32768),
       "the texture of sprite texture_layer_tex of 32768 x 32768 pixels is past the budget"},
  };
  for (const Case& c : cases) hostile::WriteHostilePainting(folder, c.name, c.layer);
  hostile::WriteHostilePainting(folder, "fine", hostile::MeshReaching("fine", 40, 30));
  // 100,000 triangles that paint nothing cost nothing: the one row of its quad.
  hostile::WriteHostilePainting(
      folder, "slivers", hostile::MeshLayer("slivers", hostile::SliversPaintingNothing(100000, 4096)));
  const Result r = Run("merge hostile --from-bundles -j 2 -o merged");
  EXPECT_EQ(r.status, 1) << r.out;
  for (const Case& c : cases) {
    EXPECT_NE(r.out.find("hostile/" + c.name + ": "), std::string::npos) << c.name << r.out;
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << c.name << r.out;
  }
  EXPECT_NE(r.out.find("2 done, 0 skipped, 7 failed"), std::string::npos) << r.out;
  EXPECT_EQ(Names(work_ / "merged"),
            (std::set<std::string>{"fine_group.png", "slivers_group.png"}));
  EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";
}

// The faces of one bundle are checked together before any of them is made.
TEST_F(CliRun, FacesPastWhatOneJobHoldsAreRefusedBeforeTheyAreMade) {
  unity::writer::WriteBundle(
      unity::writer::DescribeTextureBundle(hostile::FacesPastTheJob(20, 8192)).desc,
      work_ / "paintingface" / "many");
  const Result r =
      Run("faces painting/cedar --main images/cedar.png --face-bundle paintingface/many");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("vren-cli: 20 faces of 5120 MiB together are past the budget of 1024 MiB "
                       "for the faces of one bundle: refused"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(work_ / "images" / "cedar_exp.png"));
  EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";
}

// Interrupted while a tool works (reading with the tools; here binary2text, a
// stand-in that waits), vren-cli removes its cache folder and the bundle's unpacked
// folder, and ends by the signal.
TEST_F(CliRun, AnInterruptLeavesNoFolderOfItsOwn) {
  std::ofstream(work_ / "binary2text") << "#!/bin/sh\necho $$ > b2t.pid.tmp\nmv b2t.pid.tmp b2t.pid\n"
                                          "exec sleep 60 2>/dev/null\n";
  fs::permissions(work_ / "binary2text", fs::perms::owner_all);
  const std::set<std::string> painting_before = Names(work_ / "painting");
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    fs::remove(work_ / "b2t.pid");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(work_.c_str()) != 0) ::_exit(126);
      ::setenv("TMPDIR", temp_.c_str(), 1);
      ::setenv("PATH", "/usr/bin:/bin", 1);
      const std::string cli = (testsupport::BinDir() / "vren-cli").string();
      ::execl(cli.c_str(), cli.c_str(), "merge", "painting/aurora", "--images", "images",
              "--tools", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 400 && !fs::exists(work_ / "b2t.pid"); ++i) ::usleep(50000);
    ASSERT_TRUE(fs::exists(work_ / "b2t.pid")) << "binary2text never started";
    EXPECT_TRUE(fs::exists(work_ / "painting" / "aurora_data"));
    EXPECT_FALSE(fs::is_empty(temp_));
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::kill(std::stoi(ReadFile(work_ / "b2t.pid")), SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";
    EXPECT_EQ(Names(work_ / "painting"), painting_before);
  }
}

// Files planted among the bundles: a link where the merged picture goes is replaced,
// not followed; a bundle whose name holds terminal escapes and a line feed is
// named with them escaped; a named pipe fails by its name, without a hang.
TEST_F(CliRun, PlantedFilesAndNamesDoNoHarm) {
  const fs::path bashrc = dir_.path() / "bashrc";
  std::ofstream(bashrc) << "alias ls='ls -F'\n";
  fs::create_symlink(bashrc, work_ / "images" / "aurora_group.png");
  fs::copy_file(work_ / "painting" / "bramble", work_ / "painting" / "bra\x1b[2Jmb\nle");
  ASSERT_EQ(::mkfifo((work_ / "painting" / "pipe").c_str(), 0600), 0);
  const Result r = Run("merge painting --images images -j 2");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(ReadFile(bashrc), "alias ls='ls -F'\n");
  EXPECT_FALSE(fs::is_symlink(work_ / "images" / "aurora_group.png"));
  EXPECT_EQ(ReadFile(work_ / "images" / "aurora_group.png").substr(1, 3), "PNG");
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("painting/bra\\x1B[2Jmb\\x0Ale -> "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failed:\n  painting/pipe: cannot read 'painting/pipe': a named pipe, "
                       "not a regular file\n"),
            std::string::npos)
      << r.out;
  const Result info = Run("info painting/bra?\\[2Jmb?le");  // the shell hands the name on as it is
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_EQ(info.out.find('\x1b'), std::string::npos) << info.out;
  EXPECT_TRUE(info.out.starts_with("painting/bra\\x1B[2Jmb\\x0Ale\n")) << info.out;
  EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";

  // A texture bundle that is a link to an endless device, or a named pipe, is no
  // texture bundle: named as missing, with either reader, and never opened.
  fs::remove(work_ / "painting" / "bramble_leaves_tex");
  fs::create_symlink("/dev/zero", work_ / "painting" / "bramble_leaves_tex");
  fs::remove(work_ / "painting" / "aurora_halo_tex");
  ASSERT_EQ(::mkfifo((work_ / "painting" / "aurora_halo_tex").c_str(), 0600), 0);
  for (const std::string reader : {"", " --tools"}) {
    SCOPED_TRACE(reader);
    const Result device =
        Run("merge painting/bramble painting/aurora --images images -o out" + reader);
    EXPECT_EQ(device.status, 1) << device.out;
    EXPECT_NE(device.out.find("failed:\n  painting/bramble: texture bundles missing: "
                              "bramble_leaves_tex\n  painting/aurora: texture bundles missing: "
                              "aurora_halo_tex\n"),
              std::string::npos)
        << device.out;
  }
  EXPECT_TRUE(fs::is_empty(temp_)) << "cache folders left behind";
}

// Started on one processor, vren-cli works on one bundle at a time by default (its
// help says how many it would take), and still merges a folder.
TEST_F(CliRun, OneProcessorMeansOneWorker) {
  if (!fs::exists("/usr/bin/taskset")) GTEST_SKIP() << "taskset (util-linux) is not installed";
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  int first = 0;
  while (!CPU_ISSET(first, &set)) ++first;
  const std::string launcher = "/usr/bin/taskset -c " + std::to_string(first);
  for (const char* command : {"merge", "faces"}) {
    SCOPED_TRACE(command);
    const Result help = Run(std::string(command) + " --help", launcher);
    EXPECT_EQ(help.status, 0) << help.out;
    EXPECT_NE(help.out.find("one per core it may run on, here 1)"), std::string::npos) << help.out;
  }
  const Result merged = Run("merge painting --images images -o merged", launcher);
  EXPECT_EQ(merged.status, 0) << merged.out;
  EXPECT_TRUE(fs::exists(work_ / "merged" / "aurora_group.png")) << merged.out;
}

}  // namespace
