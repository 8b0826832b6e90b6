// Start-up failures of the program, run as a process in a scratch working folder,
// and the close steps.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "app/startup.h"
#include "base/path_text.h"
#include "tests/support/test_support.h"
#include "tests/support/unwritable.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Not on Windows: drives programs through the POSIX shell, which Windows has not.
#ifndef _WIN32
struct ProgramRun {
  int status;
  std::string err;
};

// Starts the program in `dir` with no display, so a start-up that got as far as
// the window would fail differently from the start-up failures tested here.
ProgramRun RunProgram(const fs::path& dir) {
  // The single quotes keep folder names with spaces in one piece. Standard input is empty, and
  // both output streams go to files inside the scratch folder, where the caller can read them
  // after the run.
  const std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
                          (testsupport::BinDir() / "vren").string() +
                          "' </dev/null >stdout.txt 2>stderr.txt";
  return {testsupport::RunShell(cmd), Slurp(dir / "stderr.txt")};
}

TEST(StartupFailure, EndsWithAMessageAndNoWindow) {
  const struct {
    const char* what;
    const char* settings;  // nullptr: no file
    const char* message;   // part of the message on standard error
  } cases[] = {
      {"no settings file", nullptr, "VRENConfigs.yml"},
      {"not YAML", "painting: [\n", "YAML"},
      {"section missing", "painting:\n  wildCard: x\n", "paintingface"},
      {"section empty", "painting:\npaintingface:\n  a: 1\n", "painting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "cache" / "left_over");
    if (c.settings) std::ofstream(dir.path() / "VRENConfigs.yml") << c.settings;
    const ProgramRun run = RunProgram(dir.path());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The cache is made (or kept, with its content) before the settings are read.
    EXPECT_TRUE(fs::is_directory(dir.path() / "cache" / "left_over"));
    if (c.settings) {
      EXPECT_EQ(Slurp(dir.path() / "VRENConfigs.yml"), c.settings);
    }
  }
}

TEST(StartupFailure, NoSettingsFileSaysHowToStartAndLeavesNoCache) {
  testsupport::TempDir dir;
  const ProgramRun run = RunProgram(dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no VRENConfigs.yml in " + dir.path().string()), std::string::npos)
      << run.err;
  // The way to start it: the launcher of the source tree, and the settings template.
  EXPECT_NE(run.err.find("scripts/run.sh"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find((testsupport::SourceDir() / "app" / "VRENConfigs.yml").string()),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir.path() / "cache"));
}
#endif

// A program started outside a working folder, and its About box, send the user on
// in the system's own words: on Windows to the folder of vren.exe with its settings
// file and README-windows.txt, with no Linux launcher and no path of the build
// machine; on Linux to the launcher and the installed settings template and guide
// (the source tree's docs/guide.md when the installed one is missing).
TEST(StartOutside, TellsWhereToStartInTheSystemsWords) {
  testsupport::TempDir dir;
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(elsewhere);
  const auto contains = [](const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  };
#ifdef _WIN32
  // The zip unpacked into a folder of its own, its name in Chinese.
  const fs::path program = dir.path() / base::PathFromUtf8("立绘 工具's");
  fs::create_directories(program);
  std::ofstream(program / "VRENConfigs.yml") << "painting: {}\n";
  const std::string folder = base::PathToUtf8(program);
  const std::string told = app::HowToStart(elsewhere, program);
  EXPECT_TRUE(contains(told, "no VRENConfigs.yml in " + base::PathToUtf8(elsewhere))) << told;
  EXPECT_TRUE(contains(told, "double-click vren.exe in its own folder,\n      " + folder + "\n"))
      << told;
  EXPECT_TRUE(contains(told, "cd /d \"" + folder + "\"")) << told;
  EXPECT_TRUE(contains(told, "copy the settings file\n      " +
                                 base::PathToUtf8(program / "VRENConfigs.yml") + "\n"))
      << told;
  const std::string guide = base::PathToUtf8(app::GuideFile(program).value_or(""));
  EXPECT_EQ(guide, base::PathToUtf8(program / "README-windows.txt"));
  // Without a settings file beside the program there is nothing to copy.
  fs::remove(program / "VRENConfigs.yml");
  const std::string bare = app::HowToStart(elsewhere, program);
  EXPECT_TRUE(contains(bare, "put a VRENConfigs.yml")) << bare;
  for (const std::string& text : {told, bare, guide}) {
    for (const std::string& linux_word :
         {std::string("run.sh"), std::string("vren-launch"), std::string("~/"),
          std::string(".local"), base::PathToUtf8(testsupport::SourceDir())}) {
      EXPECT_FALSE(contains(text, linux_word)) << linux_word << " in:\n" << text;
    }
  }
#else
  // An installed tree: bin/ beside share/vren and share/doc/vren.
  const fs::path bin = dir.path() / "installed" / "bin";
  fs::create_directories(bin);
  fs::create_directories(bin.parent_path() / "share" / "vren");
  fs::create_directories(bin.parent_path() / "share" / "doc" / "vren");
  std::ofstream(bin / "vren-launch") << "";
  std::ofstream(bin.parent_path() / "share" / "vren" / "VRENConfigs.yml") << "";
  fs::create_directories(bin.parent_path() / "share" / "doc" / "vren" / "docs");
  std::ofstream(bin.parent_path() / "share" / "doc" / "vren" / "docs" / "guide.md") << "";
  std::ofstream(bin.parent_path() / "share" / "doc" / "vren" / "README.md") << "";
  const std::string told = app::HowToStart(elsewhere, bin);
  EXPECT_TRUE(contains(told, (bin / "vren-launch").string() + " [FOLDER]")) << told;
  EXPECT_TRUE(contains(told, "share/vren/VRENConfigs.yml")) << told;
  const std::string guide = base::PathToUtf8(app::GuideFile(bin).value_or(""));
  EXPECT_TRUE(contains(guide, "share/doc/vren/docs/guide.md")) << guide;
  EXPECT_FALSE(contains(told + guide, "README-windows.txt"));
  fs::remove(bin.parent_path() / "share" / "doc" / "vren" / "docs" / "guide.md");
  const auto source_guide = app::GuideFile(bin);
  ASSERT_TRUE(source_guide.has_value());
  EXPECT_TRUE(fs::equivalent(*source_guide, testsupport::SourceDir() / "docs" / "guide.md"))
      << source_guide->string();
#endif
}

// Not on Windows: drives programs through the POSIX shell, which Windows has not.
#ifndef _WIN32
TEST(CommandLine, HelpVersionAndUnknownArguments) {
  const struct {
    const char* args;
    int status;
    const char* out;  // part of standard output
    const char* err;  // part of standard error
  } cases[] = {
      {"--help", 0, "Usage: vren [--help | --version]", ""},
      {"--version", 0, "vren 1.", ""},
      {"--verbose", 2, "", "unknown argument \"--verbose\""},
      {"--help extra", 2, "", "unknown argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    testsupport::TempDir dir;
    const std::string cmd = "cd '" + dir.path().string() + "' && env -u DISPLAY '" +
                            (testsupport::BinDir() / "vren").string() + "' " + c.args +
                            " >stdout.txt 2>stderr.txt";
    EXPECT_EQ(testsupport::RunShell(cmd), c.status);
    EXPECT_NE(Slurp(dir.path() / "stdout.txt").find(c.out), std::string::npos);
    EXPECT_NE(Slurp(dir.path() / "stderr.txt").find(c.err), std::string::npos);
    // No start-up ran: no cache folder, no settings read.
    EXPECT_FALSE(fs::exists(dir.path() / "cache"));
  }
}
#endif

TEST(StartupFailure, MissingFontEndsBeforeTheCacheIsMade) {
  testsupport::TempDir dir;
  // The settings hold both sections, so the font path is the one thing wrong here.
  std::ofstream(dir.path() / "VRENConfigs.yml") << "painting: {}\npaintingface: {}\n";
  EXPECT_THROW(app::PrepareStartup(dir.path(), dir.path() / "no-such-font.ttf"), std::exception);
  EXPECT_FALSE(fs::exists(dir.path() / "cache"));
}

// Checks the whole result of a good start: the placeholder image, its RGB bytes (864 x 540 x 3 =
// 1399680), the new cache folder and the parsed settings. The YAML word Yes must arrive as true.
TEST(Startup, BuildsPlaceholderCacheAndSettings) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "VRENConfigs.yml")
      << "painting:\n  importPaintingPath: /p\npaintingface:\n  ApplyCorrection: Yes\n";
  app::StartupState s = app::PrepareStartup(dir.path());
  EXPECT_EQ(s.InitImg.width, 864);
  EXPECT_EQ(s.InitImg.height, 540);
  EXPECT_EQ(s.InitImgData.size(), 864u * 540u * 3u);
  EXPECT_TRUE(fs::is_directory(dir.path() / "cache"));
  EXPECT_EQ(s.PaintingConfigs->paintingPath, std::optional<std::string>("/p"));
  EXPECT_EQ(s.PaintingfaceConfigs->IsCorrection, std::optional<bool>(true));
}

// The two folders with the tabs' names go, with all that is in them, while a plain file directly
// in the cache stays. The settings are written back with the changed folder, and keys that the
// file lacked appear as null.
TEST(CloseSteps, EmptiesCacheSubFoldersAndRewritesSettings) {
  testsupport::TempDir dir;
  const fs::path cache = dir.path() / "cache";
  fs::create_directories(cache / "painting" / "Main" / "bundle");
  std::ofstream(cache / "painting" / "Main" / "bundle" / "1.txt") << "x";
  fs::create_directories(cache / "paintigface");
  std::ofstream(cache / "stray.txt") << "a plain file directly in the cache";
  std::ofstream(dir.path() / "VRENConfigs.yml")
      << "painting:\n  importFilesPath: a\n  importPaintingPath: b\n  wildCard: c\n"
         "paintingface:\n  ApplyCorrection: no\n";
  app::StartupState s = app::PrepareStartup(dir.path());
  // Changes importFilesPath alone; the expected text below still has b for importPaintingPath.
  s.PaintingConfigs->Update(std::string("/new"));
  app::RunCloseSteps(dir.path(), s.configFile, *s.PaintingConfigs, *s.PaintingfaceConfigs);
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_TRUE(fs::exists(cache / "stray.txt"));
  EXPECT_FALSE(fs::exists(cache / "painting"));
  EXPECT_FALSE(fs::exists(cache / "paintigface"));
  EXPECT_EQ(Slurp(dir.path() / "VRENConfigs.yml"),
            testsupport::SystemLineEnds(
                "painting:\n  importFilesPath: /new\n  importPaintingPath: b\n  wildCard: c\n"
                "paintingface:\n  ApplyCorrection: false\n  importFilesPath: null\n"
                "  importFace2DPath: null\n  importFaceFilePath: null\n  wildCard_2D: null\n"
                "  wildCard_File: null\n"));
}

TEST(CloseSteps, WritesSettingsEvenWhenTheCacheCannotBeListed) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "VRENConfigs.yml") << "painting: {}\npaintingface: {}\n";
  app::StartupState s = app::PrepareStartup(dir.path());
  fs::remove(dir.path() / "cache");
  std::ofstream(dir.path() / "cache") << "now a plain file";
  testing::internal::CaptureStderr();
  app::RunCloseSteps(dir.path(), s.configFile, *s.PaintingConfigs, *s.PaintingfaceConfigs);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cache"), std::string::npos);
  EXPECT_NE(Slurp(dir.path() / "VRENConfigs.yml").find("importFilesPath: null"), std::string::npos);
}

// Not on Windows: Windows has no mark that keeps a file from being removed.
#ifndef _WIN32
// A file in the cache that cannot be removed (marked immutable, which binds root as
// well) stays with its folder; the rest of the cache goes.
TEST(CloseSteps, WhatCannotBeRemovedStaysAndTheRestGoes) {
  testsupport::TempDir dir;
  const fs::path locked = dir.path() / "cache" / "painting" / "locked";
  fs::create_directories(locked);
  std::ofstream(locked / "readonly.txt") << "x";
  fs::create_directories(dir.path() / "cache" / "paintigface" / "c");
  testsupport::ImmutableFile keep(locked / "readonly.txt");
  if (!keep.ok()) {
    // Not root, or a file system without the mark: a folder without write permission.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  }
  app::EmptyCacheRoot(dir.path() / "cache");
  EXPECT_TRUE(fs::exists(locked / "readonly.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "cache" / "paintigface"));
  fs::permissions(locked, fs::perms::owner_all);
}
#endif

// Not on Windows: makes symbolic links, which Wine cannot and Windows only with a privilege.
#ifndef _WIN32
// A cache that is a link to someone else's folder: the program refuses it at start
// and at close, and removes nothing there. Inside a real cache, only the tabs' own
// folders go; a link there (to someone else's folder) is not followed.
TEST(CloseSteps, LinkedCacheIsRefusedAndLinksInsideAreNotFollowed) {
  testsupport::TempDir dir;
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(elsewhere / "painting" / "theirs");
  std::ofstream(elsewhere / "painting" / "theirs" / "file") << "someone else's";
  std::ofstream(dir.path() / "VRENConfigs.yml") << "painting: {}\npaintingface: {}\n";

  fs::create_directory_symlink("elsewhere", dir.path() / "cache");
  try {
    app::PrepareStartup(dir.path());
    ADD_FAILURE() << "a linked cache was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("link"), std::string::npos) << e.what();
  }
  EXPECT_THROW(app::EmptyCacheRoot(dir.path() / "cache"), fs::filesystem_error);
  EXPECT_TRUE(fs::exists(elsewhere / "painting" / "theirs" / "file"));

  fs::remove(dir.path() / "cache");
  fs::create_directory(dir.path() / "cache");
  fs::create_directory_symlink(elsewhere / "painting", dir.path() / "cache" / "painting");
  fs::create_directories(dir.path() / "cache" / "paintigface" / "Texture2D");
  fs::create_directory_symlink(elsewhere, dir.path() / "cache" / "paintigface" / "Texture2D" / "x");
  fs::create_directories(dir.path() / "cache" / "user folder");
  app::EmptyCacheRoot(dir.path() / "cache");
  EXPECT_TRUE(fs::exists(elsewhere / "painting" / "theirs" / "file"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "cache" / "painting"));
  EXPECT_FALSE(fs::exists(dir.path() / "cache" / "paintigface"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "cache" / "user folder"));
}
#endif

}  // namespace
