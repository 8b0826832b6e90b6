// The guide's walk-through (docs/guide.md), followed through the window on the demo
// data: the working folder prepared as a first run does, a painting merged and saved,
// the saved pixels checked against a picture composed here from the demo's own
// layer pictures and hand-computed paste points; then faces spliced onto a painting,
// from the face bundle and from a picture. Every saved picture has the same bytes on
// every build (a table of their CRC-32s). Screenshots of each step go to
// $VREN_SCREENSHOT_DIR (the `walkthrough_screenshots` target points it at
// docs/screenshots), or to walkthrough/ in the build's bin folder.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "app/batch_export_dialog.h"
#include "app/startup.h"
#include "app/work_frame.h"
#include "base/path_text.h"
#include "base/run_tool.h"
#include "demo/demo_data.h"
#include "demo/etc2_encode.h"
#include "face/paintingface_frame.h"
#include "painting/painting_frame.h"
#include "preview/preview_canvas.h"
#include "preview/release_preview.h"
#include "tests/support/test_support.h"
#include "tests/support/window_texts.h"
#include "tests/support/wx_test_support.h"
#include "texture/texture.h"
#include "ui/settings.h"
#include "ui/texts.h"

namespace fs = std::filesystem;

namespace {

using testsupport::NoLauncher;
using testsupport::Settle;
using testsupport::Str;

// Answers the file dialogs in the user's place, one queued answer per dialog, and
// keeps what each dialog asked.
class ScriptedChooser : public testsupport::ScriptedDialogs {
 public:
  struct Ask {
    std::string message, dir, wildcard;
  };
  std::optional<wxString> ChooseFile(wxWindow*, const wxString& message, const wxString& dir,
                                     const wxString& wildcard) override {
    asks.push_back({Str(message), Str(dir), Str(wildcard)});
    if (answers.empty()) return std::nullopt;
    const fs::path next = answers.front();
    answers.pop_front();
    return wxString::FromUTF8(base::PathToUtf8(next));
  }
  std::deque<fs::path> answers;
  std::vector<Ask> asks;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string U8(const fs::path& p) { return base::PathToUtf8(p); }

#ifndef _WIN32
// A path as one word of the POSIX shell, whatever it holds (an apostrophe too).
std::string QuotedForShell(const fs::path& p) {
  std::string word = "'";
  for (const char c : p.string()) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}
#endif

// The size and CRC-32 of a file's bytes.
struct Digest {
  uint32_t crc = 0;
  size_t size = 0;
  bool operator==(const Digest&) const = default;
};
void PrintTo(const Digest& d, std::ostream* os) {
  char text[64];
  std::snprintf(text, sizeof text, "{0x%08x, %zu}", d.crc, d.size);
  *os << text;
}
Digest DigestOf(const fs::path& file) {
  const std::string bytes = ReadFile(file);
  return {static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                      static_cast<uInt>(bytes.size()))),
          bytes.size()};
}

// Each picture the walk-through saves, as every build (Linux and Windows) writes it:
// faces 1 and 2 from ETC2, face 3 from ASTC 6x6, which both builds encode and decode
// alike.
const std::map<std::string, Digest> kSaved = {
    {"aurora_group.png", {0x3109c7d3, 31287}},
    {"bramble_group.png", {0x5f34a951, 8781}},
    {"cedar_exp_1.png", {0x5cbf54f3, 10893}},
    {"cedar_exp_2.png", {0x42fd3c6c, 10918}},
    {"cedar_exp_3.png", {0x28121026, 10396}},
    {"cedar_exp.png from cedar_blush.png", {0x1486fc1f, 10145}},
};

// Expects `file` to hold the bytes of kSaved's entry `name`.
void ExpectSaved(const fs::path& file, const std::string& name) {
  EXPECT_EQ(DigestOf(file), kSaved.at(name)) << name << " saved as " << U8(file);
}

fs::path ScreenshotDir() {
  const char* env = std::getenv("VREN_SCREENSHOT_DIR");
  return env && *env ? fs::path(env) : testsupport::BinDir() / "walkthrough";
}

// ---- the expected pictures, composed with plain loops -----------------------------

// `layer` laid over `canvas` with its top-left corner at (x, y) of the stored rows
// (top first), Porter-Duff over in floating point.
void LayOver(img::Image& canvas, const img::Image& layer, int x0, int y0) {
  for (int y = 0; y < layer.height; ++y) {
    for (int x = 0; x < layer.width; ++x) {
      const int cx = x0 + x, cy = y0 + y;
      if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) continue;
      const uint8_t* s = layer.Row(y) + x * 4;
      uint8_t* d = canvas.Row(cy) + cx * 4;
      const double sa = s[3] / 255.0, da = d[3] / 255.0;
      const double oa = sa + da * (1 - sa);
      for (int k = 0; k < 3; ++k) {
        d[k] = oa == 0 ? 0
                       : static_cast<uint8_t>(std::lround((s[k] * sa + d[k] * da * (1 - sa)) / oa));
      }
      d[3] = static_cast<uint8_t>(std::lround(oa * 255));
    }
  }
}

// Pixels where the two pictures differ by more than `tolerance` in some channel
// (colour only counts where the expected pixel is not fully transparent).
int CountDifferences(const img::Image& got, const img::Image& want, int tolerance) {
  int bad = 0;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const img::Rgba g = got.At(x, y), w = want.At(x, y);
      int diff = std::abs(g.a - w.a);
      if (w.a > 0) {
        diff = std::max({diff, std::abs(g.r - w.r), std::abs(g.g - w.g), std::abs(g.b - w.b)});
      }
      if (diff > tolerance) ++bad;
    }
  }
  return bad;
}

// ---- the walk-through --------------------------------------------------------------

// Each walk in both languages of the window: Chinese, as it starts, and English,
// chosen in its menu 语言.
class Walkthrough : public ::testing::TestWithParam<ui::Language> {
 protected:
  void SetUp() override {
    if (!fs::exists(testsupport::BinProgram("WebExtract"))) GTEST_SKIP() << "tools not built";
    if (!fs::exists(fs::path(VREN_DEMO_DIR) / "painting")) GTEST_SKIP() << "demo data not built";
    old_cwd_ = fs::current_path();
    work_ = dir_.path() / WorkFolderName();
    demo_ = work_ / "demo";
    shots_ = fs::absolute(ScreenshotDir());
    cli_ = fs::absolute(testsupport::BinProgram("vren-cli"));
    fs::create_directories(shots_);
    PrepareWorkingFolder();
    fs::current_path(work_);  // the tabs keep their cache in ./cache
    testsupport::PrependPath(testsupport::BinDir());

    state_ = app::PrepareStartup(".");
    InitImgPre_ = preview::BitmapFromRgb(864, 540, state_.InitImgData);
    frame_ = new app::WorkFrame(
        app::Shell{ui::TabEnv{*state_.PaintingConfigs, *state_.PaintingfaceConfigs, state_.InitImg,
                              InitImgPre_, chooser_, launcher_,
                              app::TabReader(readers_, ".", std::cerr)},
                   state_.configFile, "."});
    if (English()) frame_->ChooseLanguage(ui::Language::kEnglish);
    frame_->Show();
    frame_->Raise();
    Settle();
  }
  void TearDown() override {
    if (frame_ && !closed_) frame_->Destroy();
    Settle();
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
    ui::SetLanguage(ui::Language::kChinese);
  }

  bool English() const { return GetParam() == ui::Language::kEnglish; }

  // Checks that the window shows only texts of the table in its language.
  void ExpectOneLanguage() {
    if (!frame_ || closed_) return;
    painting::PaintingFrame& p = *frame_->PaintingPanel;
    face::PaintingfaceFrame& f = *frame_->PaintingfacePanel;
    const std::set<wxWindow*> data = {p.TaskLabel, p.NameLabel, f.TaskLabel};
    testsupport::ExpectOneLanguage(testsupport::ShownTexts(frame_, data, {p.PreviewBook}),
                                   GetParam());
  }

  // The name of the working folder the zip or the launcher fills.
  virtual fs::path WorkFolderName() const { return "run"; }

  // What a first run does. On Linux the launcher copies the demo data and the demo's
  // settings file, then starts "vren", here a stand-in that notes where it was
  // started. Windows has no launcher: its working folder is what the zip unpacks, the
  // demo data beside the same settings file in its Windows form. `demo` is where the
  // demo data comes from.
  void PrepareWorkingFolder(const fs::path& demo = VREN_DEMO_DIR) {
#ifdef _WIN32
    for (const char* sub :
         {demo::kPaintingDir, demo::kImagesDir, demo::kFacesDir, demo::kFaceBundleDir}) {
      fs::create_directories(demo_ / sub);
      fs::copy(demo / sub, demo_ / sub,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    fs::copy_file(VREN_DEMO_SETTINGS, work_ / "VRENConfigs.yml", fs::copy_options::skip_existing);
#else
    const fs::path bin = dir_.path() / "bin";
    fs::create_directories(bin);
    const fs::path stand_in = bin / "vren";
    std::ofstream(stand_in) << "#!/bin/sh\npwd > started.txt\necho \"$PATH\" >> started.txt\n";
    fs::permissions(stand_in, fs::perms::owner_all);
    const std::string command = "DISPLAY=${DISPLAY:-:0} VREN_BIN='" + bin.string() +
                                "' VREN_DEMO=" + QuotedForShell(demo) +
                                " VREN_SETTINGS='" VREN_DEMO_SETTINGS "' '" +
                                (testsupport::SourceDir() / "packaging" / "vren-launch").string() +
                                "' " + QuotedForShell(work_);
    ASSERT_EQ(testsupport::RunShell(command), 0) << command;
#endif
  }

  // Runs vren-cli with `args`, no shell between; its exit status. What it prints goes
  // to standard output.
  int RunCli(const std::vector<std::string>& args) {
    return base::RunTool(U8(cli_), args, [](std::string_view line) {
      std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    });
  }

  void Click(wxWindow* button) {
    wxCommandEvent ev(wxEVT_BUTTON, button->GetId());
    ev.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ev);
  }

  // Saves the whole window as it is on the screen (the English walk's with "en-"
  // before the name), after checking that it speaks one language.
  void Shot(const std::string& name) {
    ExpectOneLanguage();
    frame_->Refresh();
    frame_->Update();
    Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Settle();
    wxWindowDC dc(frame_);
    const wxSize size = frame_->GetSize();
    wxBitmap bmp(size);
    {
      wxMemoryDC mem(bmp);
      mem.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    }
    const fs::path out = shots_ / ("walkthrough-" + std::string(English() ? "en-" : "") + name + ".png");
    EXPECT_TRUE(testsupport::SaveShot(bmp.ConvertToImage(), out));
  }

  // Chooses 另存为 in the menu (Ctrl+Shift+S) for the tab in front, whose 保存 has
  // just written `output` and whose log is `log`: the dialog opens on that file, the
  // picture goes where the user chooses, and a file there is replaced only when the
  // user says so.
  void SaveAsFromMenu(const fs::path& output, wxTextCtrl* log) {
    const auto save_as = [this] {
      wxCommandEvent menu(wxEVT_MENU, wxID_SAVEAS);
      frame_->GetEventHandler()->ProcessEvent(menu);
    };
    const fs::path copy = dir_.path() / "elsewhere" / ("copy of " + output.filename().string());
    fs::create_directories(copy.parent_path());
    chooser_.save_as = wxString::FromUTF8(copy.string());
    save_as();
    EXPECT_EQ(chooser_.saves_asked.back(), ui::Say(ui::Text::kDialogSaveAs) + " | " +
                                               output.parent_path().string() + " | " +
                                               output.filename().string());
    EXPECT_EQ(ReadFile(copy), ReadFile(output));
    EXPECT_TRUE(Str(log->GetValue()).ends_with("\nSaved " + copy.string())) << Str(log->GetValue());

    std::ofstream(copy) << "older";
    const size_t asked = chooser_.questions.size();
    chooser_.replies = {false};
    save_as();
    ASSERT_EQ(chooser_.questions.size(), asked + 1);
    EXPECT_EQ(chooser_.questions.back(), ui::Say(ui::Text::kAskReplaceFile, {copy.string()}));
    EXPECT_EQ(ReadFile(copy), "older");
    EXPECT_TRUE(
        Str(log->GetValue()).ends_with("\nNot saved: " + copy.string() + " exists and is kept."));
    save_as();  // replied yes
    EXPECT_EQ(chooser_.questions.size(), asked + 2);
    EXPECT_EQ(ReadFile(copy), ReadFile(output));
  }

  img::Image Picture(const std::string& name) {
    return img::LoadRgba(demo_ / demo::kImagesDir / (name + ".png"));
  }

  // Imports a painting bundle in the painting tab and loads each layer's picture in
  // list order, checking that every dialog opens on the demo folders and offers the
  // layer's own pattern. `shot` names a screenshot after the import and after the
  // base layer.
  void MergeInPaintingTab(const std::string& bundle, bool shots) {
    painting::PaintingFrame& t = *frame_->PaintingPanel;
    chooser_.answers = {demo_ / demo::kPaintingDir / bundle};
    Click(t.LoadFileButton);
    ASSERT_EQ(chooser_.asks.back().dir, (demo_ / demo::kPaintingDir).string());
    ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
    EXPECT_TRUE(Str(t.ProcessInfo->GetValue()).ends_with("\nDone! Please load painting."));
    const std::vector<std::string> names = demo::LayerNames(bundle);
    ASSERT_EQ(t.NeedsNameBox->GetCount(), names.size());
    if (shots) Shot("1-imported");
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_EQ(Str(t.NeedsNameBox->GetString(i)), names[i]);
      EXPECT_EQ(Str(t.NameLabel->GetLabel()), names[i]);
      chooser_.answers = {demo_ / demo::kImagesDir / (names[i] + ".png")};
      Click(t.LoadPaintingButton);
      EXPECT_EQ(chooser_.asks.back().dir, (demo_ / demo::kImagesDir).string());
      EXPECT_TRUE(chooser_.asks.back().wildcard.starts_with(
          ui::Say(ui::Text::kFilterRequired) + " (" + names[i] + "*.png)|" + names[i] + "*.png|"))
          << chooser_.asks.back().wildcard;
      if (shots && i == 0) Shot("2-base-layer");
    }
    EXPECT_TRUE(t.SaveButton->IsEnabled());
    if (shots) Shot("3-merged");
    Click(t.SaveButton);
  }

  testsupport::TempDir dir_;
  fs::path old_cwd_, work_, demo_, shots_, cli_;
  app::StartupState state_;
  wxBitmap InitImgPre_;
  ScriptedChooser chooser_;
  NoLauncher launcher_;
  bundle::Readers readers_;
  app::WorkFrame* frame_ = nullptr;
  bool closed_ = false;
};

TEST_P(Walkthrough, FirstRunPreparesTheWorkingFolder) {
  // Every dialog opens where the demo files are. The file holds the folders relative
  // to the working folder, so that the folder can be moved (on Windows with
  // backslashes and Windows line ends, as Notepad shows them).
  const ui::PaintingSetting& p = *state_.PaintingConfigs;
  const ui::PaintingfaceSetting& f = *state_.PaintingfaceConfigs;
  const std::vector<std::pair<std::optional<std::string>, const char*>> folders = {
      {p.filesPath, demo::kPaintingDir},     {p.paintingPath, demo::kImagesDir},
      {f.filesPath, demo::kPaintingDir},     {f.face2DPath, demo::kFacesDir},
      {f.faceFilePath, demo::kFaceBundleDir}};
  for (const auto& [folder, sub] : folders) {
    SCOPED_TRACE(sub);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, (fs::path("demo") / sub).make_preferred().string());
    EXPECT_EQ(ui::DialogFolder(folder), base::PathToUtf8(demo_ / sub));
  }
  EXPECT_EQ(p.wildCard, "{name}*.png");
  EXPECT_TRUE(f.IsCorrection);
  const std::string written = ReadFile(work_ / "VRENConfigs.yml");
#ifdef _WIN32
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'),
            std::count(written.begin(), written.end(), '\r'));
#else
  EXPECT_EQ(written.find('\r'), std::string::npos) << written;
  // The stand-in was started in the working folder with the tools' folder first on
  // PATH.
  const std::string started = ReadFile(work_ / "started.txt");
  EXPECT_TRUE(started.starts_with(work_.string() + "\n" + (dir_.path() / "bin").string() + ":"))
      << started;

  // A second start refreshes the demo files but keeps the user's settings and files;
  // a settings name that is a dangling link is not written through either.
  std::ofstream(work_ / "VRENConfigs.yml") << "painting: {}\npaintingface: {}\n";
  std::ofstream(demo_ / "images" / "mine.png") << "x";
  fs::remove(demo_ / "images" / "aurora.png");
  PrepareWorkingFolder();
  EXPECT_EQ(ReadFile(work_ / "VRENConfigs.yml"), "painting: {}\npaintingface: {}\n");
  EXPECT_TRUE(fs::exists(demo_ / "images" / "mine.png"));
  EXPECT_TRUE(fs::exists(demo_ / "images" / "aurora.png"));
  fs::remove(work_ / "VRENConfigs.yml");
  fs::create_symlink(dir_.path() / "elsewhere.yml", work_ / "VRENConfigs.yml");
  PrepareWorkingFolder();
  EXPECT_FALSE(fs::exists(dir_.path() / "elsewhere.yml"));
  fs::remove(work_ / "VRENConfigs.yml");
  PrepareWorkingFolder();
  EXPECT_EQ(ReadFile(work_ / "VRENConfigs.yml"), written);
  // Links someone put into the demo folders lead nowhere: a demo file's name that is
  // a link is replaced by the file, and a demo folder that is a link gets nothing.
  const fs::path theirs = dir_.path() / "theirs";
  fs::create_directories(theirs / "faces");
  std::ofstream(theirs / "aurora.png") << "their own";
  fs::remove(demo_ / "images" / "aurora.png");
  fs::create_symlink(theirs / "aurora.png", demo_ / "images" / "aurora.png");
  fs::remove_all(demo_ / "faces");
  fs::create_directory_symlink(theirs / "faces", demo_ / "faces");
  PrepareWorkingFolder();
  EXPECT_EQ(ReadFile(theirs / "aurora.png"), "their own");
  EXPECT_FALSE(fs::is_symlink(demo_ / "images" / "aurora.png"));
  EXPECT_TRUE(fs::is_empty(theirs / "faces"));
  fs::remove(demo_ / "faces");
  PrepareWorkingFolder();
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(demo_ / "faces")));
  // Installed with the prefix ~/.local, the demo data is the default working
  // folder's own.
  PrepareWorkingFolder(demo_);
  EXPECT_TRUE(fs::exists(demo_ / "images" / "aurora.png"));
#endif
  Shot("0-start");
}

TEST_P(Walkthrough, PaintingMerge) {
  MergeInPaintingTab(demo::kLayered, true);
  if (HasFatalFailure()) return;
  // The demo's pictures have the sizes its bundles declare: nothing is questioned.
  EXPECT_TRUE(chooser_.questions.empty());
  EXPECT_TRUE(Str(frame_->PaintingPanel->ProcessInfo->GetValue())
                  .ends_with("\nSaved " + (demo_ / "images" / "aurora_group.png").string()));
  // One line per entry from the analysis's last line on: none blank.
  const std::string log = Str(frame_->PaintingPanel->ProcessInfo->GetValue());
  EXPECT_EQ(log.find("\n\n", log.find("Done! Please load painting.")), std::string::npos) << log;
  const img::Image saved = img::LoadRgba(demo_ / "images" / "aurora_group.png");

  // Margins left 49, top 51, right 31, bottom 59 around the 360 x 480 base; each
  // layer's top-left corner in the 440 x 590 picture from its node: halo reaches the
  // top-left corner, the ribbon is drawn at half size, the staff reaches the
  // bottom-right corner.
  img::Image want = img::Create(440, 590);
  LayOver(want, Picture("aurora"), 49, 51);
  LayOver(want, Picture("aurora_halo"), 0, 0);
  LayOver(want, img::Resize(Picture("aurora_ribbon"), 100, 80), 240, 290);
  LayOver(want, Picture("aurora_staff"), 360, 290);
  ASSERT_EQ(saved.width, want.width);
  ASSERT_EQ(saved.height, want.height);
  EXPECT_EQ(CountDifferences(saved, want, 2), 0);
  ExpectSaved(demo_ / "images" / "aurora_group.png", "aurora_group.png");
  SaveAsFromMenu(demo_ / "images" / "aurora_group.png", frame_->PaintingPanel->ProcessInfo);

  // The "paint" painting: one layer inside the base, no margins.
  MergeInPaintingTab(demo::kPaint, false);
  if (HasFatalFailure()) return;
  img::Image want2 = img::Create(300, 400);
  LayOver(want2, Picture("bramble"), 0, 0);
  LayOver(want2, Picture("bramble_leaves"), 51, 184);
  const img::Image saved2 = img::LoadRgba(demo_ / "images" / "bramble_group.png");
  ASSERT_EQ(saved2.width, 300);
  ASSERT_EQ(saved2.height, 400);
  EXPECT_EQ(CountDifferences(saved2, want2, 2), 0);
  ExpectSaved(demo_ / "images" / "bramble_group.png", "bramble_group.png");

  // The same merge in one click, straight from the texture bundles: byte for byte
  // what the pictures gave.
  {
    painting::PaintingFrame& t = *frame_->PaintingPanel;
    const std::string by_hand = ReadFile(demo_ / "images" / "aurora_group.png");
    chooser_.answers = {demo_ / demo::kPaintingDir / demo::kLayered};
    Click(t.LoadFileButton);
    ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
    Click(t.FromBundlesButton);
    EXPECT_TRUE(t.SaveButton->IsEnabled()) << Str(t.ProcessInfo->GetValue());
    Shot("3b-from-bundles");
    fs::remove(demo_ / "images" / "aurora_group.png");
    Click(t.SaveButton);
    EXPECT_EQ(ReadFile(demo_ / "images" / "aurora_group.png"), by_hand);
  }

  // The command line merges both from the same pictures, byte for byte.
  const fs::path cli_out = dir_.path() / "cli";
  ASSERT_EQ(RunCli({"merge", U8(demo_ / "painting" / "aurora"), U8(demo_ / "painting" / "bramble"),
                    "--images", U8(demo_ / "images"), "-o", U8(cli_out)}),
            0);
  for (const char* name : {"aurora_group.png", "bramble_group.png"}) {
    EXPECT_EQ(ReadFile(cli_out / name), ReadFile(demo_ / "images" / name)) << name;
    ExpectSaved(cli_out / name, name);
  }

  // Closing the window empties the cache and writes the last folders back.
  ASSERT_TRUE(fs::is_directory("cache/painting"));
  frame_->Close(true);
  closed_ = true;
  Settle();
  EXPECT_FALSE(fs::exists("cache/painting"));
  const std::string settings = ReadFile("VRENConfigs.yml");
  EXPECT_NE(settings.find("importPaintingPath: " + (demo_ / "images").string()), std::string::npos)
      << settings;
}

TEST_P(Walkthrough, FaceSplicing) {
  frame_->PanelBook->SetSelection(1);
  face::PaintingfaceFrame& f = *frame_->PaintingfacePanel;
  const auto select_face = [&f](int n) {
    f.FaceListBox->SetSelection(n);
    wxCommandEvent ev(wxEVT_LISTBOX, f.FaceListBox->GetId());
    ev.SetInt(n);
    f.FaceListBox->GetEventHandler()->ProcessEvent(ev);
  };

  chooser_.answers = {demo_ / demo::kPaintingDir / demo::kFaced};
  Click(f.LoadFileButton);
  EXPECT_EQ(chooser_.asks.back().dir, (demo_ / demo::kPaintingDir).string());
  ASSERT_TRUE(f.Sub_Painting->IsEnabled()) << Str(f.ProcessInfo->GetValue());
  EXPECT_EQ(Str(f.StatusLabel->GetLabel()), ui::Say(ui::Text::kNotNeeded));
  Shot("4-face-imported");

  chooser_.answers = {demo_ / demo::kImagesDir / "cedar.png"};
  Click(f.LoadPaintingButton);
  EXPECT_EQ(chooser_.asks.back().dir, (demo_ / demo::kImagesDir).string());
  EXPECT_TRUE(chooser_.asks.back().wildcard.starts_with(ui::Say(ui::Text::kFilterRequired) +
                                                        " (cedar*.png)|"));
  ASSERT_TRUE(f.LoadFaceFileButton->IsEnabled());

  chooser_.answers = {demo_ / demo::kFaceBundleDir / demo::kFaced};
  Click(f.LoadFaceFileButton);
  EXPECT_EQ(chooser_.asks.back().dir, (demo_ / demo::kFaceBundleDir).string());
  ASSERT_EQ(f.FaceListBox->GetCount(), static_cast<unsigned>(demo::kFaceCount))
      << Str(f.FaceProcessInfo->GetValue());
  for (int n = 0; n < demo::kFaceCount; ++n) {
    EXPECT_EQ(Str(f.FaceListBox->GetString(n)), std::to_string(n + 1));
  }
  select_face(1);
  EXPECT_TRUE(chooser_.questions.empty());  // cedar.png has the main node's size
  Shot("5-face-bundle");
  ASSERT_TRUE(f.SaveButton->IsEnabled());
  Click(f.SaveButton);
  Click(f.SaveAllButton);
  for (int n = 1; n <= demo::kFaceCount; ++n) {
    const std::string name = "cedar_exp_" + std::to_string(n) + ".png";
    ExpectSaved(demo_ / demo::kImagesDir / name, name);
  }

  // The face node's box begins 112 pixels from the left and 258 from the bottom of
  // the 320 x 420 main painting; the general correction, ticked by default, adds 1
  // to each, which puts the face's top-left corner at (113, 65). Each face comes
  // back from its texture (stored bottom row first): face 2 from ETC2, face 3 from
  // ASTC 6x6.
  const fs::path out = demo_ / demo::kImagesDir / "cedar_exp.png";
  img::Image want, saved;
  for (const int n : {2, 3}) {
    SCOPED_TRACE(n);
    select_face(n - 1);
    Click(f.SaveButton);
    const img::Image face = img::FlipTopBottom(
        texture::DecodeTexture(static_cast<texture::TextureFormat>(demo::FaceFormat(n)),
                               demo::kFaceSize, demo::kFaceSize, demo::EncodeFace(n)));
    want = Picture("cedar");
    LayOver(want, face, 113, 65);
    saved = img::LoadRgba(out);
    ASSERT_EQ(saved.width, 320);
    ASSERT_EQ(saved.height, 420);
    EXPECT_EQ(CountDifferences(saved, want, 2), 0);
  }

  // The command line writes the same files: face 2 alone as the window names it, and
  // every face at once, each byte for byte what the window saves with it selected.
  const fs::path painting = demo_ / demo::kPaintingDir / demo::kFaced;
  const fs::path main_painting = demo_ / demo::kImagesDir / "cedar.png";
  const fs::path face_bundle = demo_ / demo::kFaceBundleDir / demo::kFaced;
  const std::vector<std::string> faces_args = {"faces",           U8(painting),    "--main",
                                               U8(main_painting), "--face-bundle", U8(face_bundle)};
  const auto with = [&faces_args](std::vector<std::string> more) {
    more.insert(more.begin(), faces_args.begin(), faces_args.end());
    return more;
  };
  const fs::path cli_one = dir_.path() / "cli_one", cli_all = dir_.path() / "cli_all";
  ASSERT_EQ(RunCli(with({"--face", "2", "-o", U8(cli_one)})), 0);
  select_face(1);
  Click(f.SaveButton);
  EXPECT_EQ(ReadFile(cli_one / "cedar_exp.png"), ReadFile(out));
  ASSERT_EQ(RunCli(with({"-o", U8(cli_all)})), 0);
  for (int n = 0; n < demo::kFaceCount; ++n) {
    select_face(n);
    Click(f.SaveButton);
    const std::string name = "cedar_exp_" + std::to_string(n + 1) + ".png";
    EXPECT_EQ(ReadFile(cli_all / name), ReadFile(out)) << name;
    ExpectSaved(cli_all / name, name);
  }

  // One face from a picture instead.
  chooser_.answers = {demo_ / demo::kFacesDir / demo::kFacePicture};
  const size_t asked = chooser_.questions.size();  // each save above replaced a file
  Click(f.LoadFace2DButton);
  ASSERT_EQ(chooser_.questions.size(), asked + 1);  // over the bundle's faces; the reply: yes
  EXPECT_EQ(chooser_.questions.back(),
            ui::Say(ui::Text::kAskReplaceFaces, {"3", demo::kFacePicture}));
  EXPECT_EQ(chooser_.asks.back().dir, (demo_ / demo::kFacesDir).string());
  ASSERT_EQ(f.FaceListBox->GetCount(), 1u);
  EXPECT_EQ(Str(f.FaceListBox->GetString(0)), demo::kFacePicture);
  Shot("6-face-picture");
  Click(f.SaveButton);
  want = Picture("cedar");
  LayOver(want, img::LoadRgba(demo_ / demo::kFacesDir / demo::kFacePicture), 113, 65);
  saved = img::LoadRgba(out);
  EXPECT_EQ(CountDifferences(saved, want, 2), 0);
  ExpectSaved(out, "cedar_exp.png from cedar_blush.png");
  const fs::path cli_picture = dir_.path() / "cli_picture";
  ASSERT_EQ(RunCli({"faces", U8(painting), "--main", U8(main_painting), "--face",
                    U8(demo_ / demo::kFacesDir / demo::kFacePicture), "-o", U8(cli_picture)}),
            0);
  EXPECT_EQ(ReadFile(cli_picture / "cedar_exp.png"), ReadFile(out));
  ExpectSaved(cli_picture / "cedar_exp.png", "cedar_exp.png from cedar_blush.png");

  // The window made as small as a 1280 x 720 screen needs, the face looked at
  // closely: 100 % about the face's corner, then twice as large.
  frame_->SetClientSize(frame_->GetMinClientSize());
  Settle();
  f.FileNoteBook->SetSelection(1);
  preview::PreviewCanvas& canvas = *f.PreviewView;
  canvas.ZoomActualSize();
  canvas.ZoomBy(2.0);
  EXPECT_DOUBLE_EQ(canvas.view().zoom(), 2.0);
  Shot("7-small-zoomed");
  // Zooming did not touch the picture that is saved.
  Click(f.SaveButton);
  EXPECT_EQ(img::LoadRgba(out), saved);

  SaveAsFromMenu(out, f.FaceProcessInfo);
  Click(f.SaveButton);  // 保存 writes the copy from now on
  EXPECT_EQ(chooser_.questions.back(),
            ui::Say(ui::Text::kAskReplaceFile,
                    {(dir_.path() / "elsewhere" / "copy of cedar_exp.png").string()}));
}

// The game's current files, as the demo's dahlia and elder are written: both tabs
// take them in one click each, and save the pictures the same characters give in the
// older form.
TEST_P(Walkthrough, CurrentGameFilesInBothTabs) {
  const fs::path old = dir_.path() / "old";
  for (const char* name : {demo::kCurrentLayered, demo::kCurrentFaced}) {
    demo::WriteCharacter(old, name, unity::writer::BundleForm::kOld);
  }
  const fs::path by_cli = dir_.path() / "old_pictures";
  ASSERT_EQ(RunCli({"export", U8(old), "-o", U8(by_cli)}), 0);

  painting::PaintingFrame& t = *frame_->PaintingPanel;
  chooser_.answers = {demo_ / demo::kPaintingDir / demo::kCurrentLayered};
  Click(t.LoadFileButton);
  ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  EXPECT_EQ(t.DependenciesBox->GetCount(), 4u);
  EXPECT_EQ(Str(t.DependenciesBox->GetString(1)), "dahlia_stem_tex");  // its file, not its CAB
  Click(t.FromBundlesButton);
  ASSERT_TRUE(t.SaveButton->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  Click(t.SaveButton);
  EXPECT_EQ(ReadFile(demo_ / demo::kImagesDir / "dahlia_group.png"),
            ReadFile(by_cli / "painting" / "dahlia_group.png"));

  frame_->PanelBook->SetSelection(1);
  face::PaintingfaceFrame& f = *frame_->PaintingfacePanel;
  chooser_.answers = {demo_ / demo::kPaintingDir / demo::kCurrentFaced};
  Click(f.LoadFileButton);
  ASSERT_TRUE(f.PaintingFromBundleButton->IsEnabled()) << Str(f.ProcessInfo->GetValue());
  // 文件 > 保存主立绘 is enabled once the main painting is loaded.
  wxMenuBar* bar = frame_->GetMenuBar();
  const int save_main =
      bar->FindMenuItem(wxString::FromUTF8(ui::Say(ui::Text::kMenuFile)),
                        wxString::FromUTF8(ui::Say(ui::Text::kMenuSaveMainPainting)));
  ASSERT_NE(save_main, wxNOT_FOUND);
  bar->UpdateMenus();
  EXPECT_FALSE(bar->IsEnabled(save_main));
  Click(f.PaintingFromBundleButton);
  ASSERT_TRUE(f.LoadFaceFileButton->IsEnabled()) << Str(f.ProcessInfo->GetValue());
  bar->UpdateMenus();
  EXPECT_TRUE(bar->IsEnabled(save_main));
  wxCommandEvent menu(wxEVT_MENU, save_main);
  frame_->GetEventHandler()->ProcessEvent(menu);
  EXPECT_EQ(ReadFile(demo_ / demo::kImagesDir / "elder.png"),
            ReadFile(by_cli / "painting" / "elder.png"));
  chooser_.answers = {demo_ / demo::kFaceBundleDir / demo::kCurrentFaced};
  Click(f.LoadFaceFileButton);
  ASSERT_EQ(f.FaceListBox->GetCount(), static_cast<unsigned>(demo::FaceCount(demo::kCurrentFaced)))
      << Str(f.FaceProcessInfo->GetValue());
  Shot("9-current-files");
  Click(f.SaveAllButton);
  for (int n = 1; n <= demo::FaceCount(demo::kCurrentFaced); ++n) {
    const std::string name = "elder_exp_" + std::to_string(n) + ".png";
    EXPECT_EQ(ReadFile(demo_ / demo::kImagesDir / name), ReadFile(by_cli / "painting" / name))
        << name;
  }
}

TEST_P(Walkthrough, BatchExportOfTheWholeDemoFolder) {
  // The folder demo dropped on the window: 文件 > 批量导出 opens with it as the
  // source and counts its paintings.
  testsupport::DropOn(frame_->PaintingPanel, {fs::absolute(demo_)});
  app::BatchExportDialog& d = frame_->ShowBatchExport();
  ASSERT_TRUE(d.IsShown());
  EXPECT_EQ(Str(d.FoundLabel->GetLabel()), ui::Say(ui::Text::kBatchFound, {"5", "2"}));
  Click(d.StartButton);
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (d.Running() && std::chrono::steady_clock::now() < until) {
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(d.Running());
  EXPECT_EQ(d.ResultList->GetItemCount(), 5);
  // The pictures the two tabs save by hand, into export/ in the working folder.
  const fs::path out = work_ / "export" / demo::kPaintingDir;
  ExpectSaved(out / "aurora_group.png", "aurora_group.png");
  ExpectSaved(out / "bramble_group.png", "bramble_group.png");
  for (int n = 1; n <= 3; ++n) {
    const std::string face = "cedar_exp_" + std::to_string(n) + ".png";
    ExpectSaved(out / face, face);
  }

  d.CentreOnParent();
  d.Raise();
  Settle();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Settle();
  // Its texts in the window's language (the summary holds a time).
  testsupport::ExpectOneLanguage(testsupport::ShownTexts(&d, {d.SummaryLabel}, {}), GetParam());
  EXPECT_TRUE(testsupport::SaveShot(
      testsupport::Capture(&d),
      shots_ / ("walkthrough-" + std::string(English() ? "en-" : "") + "10-batch-export.png")));
}

TEST_P(Walkthrough, AMistakeIsToldInTheWindow) {
  // The texture bundle of a layer chosen in place of its painting.
  painting::PaintingFrame& t = *frame_->PaintingPanel;
  chooser_.answers = {demo_ / demo::kPaintingDir / "aurora_tex"};
  Click(t.LoadFileButton);
  const std::string log = Str(t.ProcessInfo->GetValue());
  EXPECT_NE(log.find("\nERROR: Invalid Unity web file.\nThis bundle holds "), std::string::npos)
      << log;
  EXPECT_NE(log.find("it looks like a texture bundle"), std::string::npos) << log;
  EXPECT_EQ(Str(t.TaskLabel->GetLabel()), ui::Say(ui::Text::kIdle));
  // In plain words, in the window's language, and in English in the log.
  ASSERT_EQ(chooser_.told.size(), 1u);
  EXPECT_EQ(chooser_.told[0], ui::Say(ui::Text::kWrongTexture, {"aurora_tex"}));
  EXPECT_TRUE(log.ends_with(ui::English(ui::Text::kWrongTexture, {"aurora_tex"}))) << log;
  Shot("8-not-a-painting");
}

INSTANTIATE_TEST_SUITE_P(Languages, Walkthrough,
                         ::testing::Values(ui::Language::kChinese, ui::Language::kEnglish),
                         [](const ::testing::TestParamInfo<ui::Language>& language) {
                           return std::string(ui::LanguageCode(language.param));
                         });

// Both jobs with every file read from and written into folders named in Chinese,
// with a blank and an apostrophe, as for a user whose account or folder is named so:
// the working folder, the demo data in it, the output folders of vren-cli. Through
// the window (the dialogs opening in the demo folders, 从文件夹添加, 保存, 全部保存) and
// through vren-cli (merge from pictures and from the texture bundles, faces from
// the face bundle and from a picture). Each picture lands under its own name in its
// folder, with the bytes of every build; nothing is written under a garbled name.
class WalkthroughInChinese : public Walkthrough {
 protected:
  fs::path WorkFolderName() const override { return base::PathFromUtf8("立绘 测试's"); }

  // A folder beside the demo, named in Chinese, made on first use.
  fs::path out_elsewhere() const {
    const fs::path folder = work_ / base::PathFromUtf8("另存 's");
    fs::create_directories(folder);
    return folder;
  }

  // The names in `folder`, as UTF-8.
  static std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
      names.insert(U8(e.path().filename()));
    }
    return names;
  }
};

TEST_P(WalkthroughInChinese, BothJobsReadAndWriteThere) {
  const fs::path painting_dir = demo_ / demo::kPaintingDir, images = demo_ / demo::kImagesDir;
  const fs::path face_bundles = demo_ / demo::kFaceBundleDir;

  // The painting tab: 导入文件, 从贴图包导入, 另存为 while the painting folder is
  // still the one the settings give (on Windows relative, demo\images): the save
  // dialog opens in it.
  painting::PaintingFrame& t = *frame_->PaintingPanel;
  chooser_.answers = {painting_dir / demo::kPaint};
  Click(t.LoadFileButton);
  ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  Click(t.FromBundlesButton);
  ASSERT_TRUE(t.SaveButton->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  const fs::path saved_as = out_elsewhere() / "bramble_group.png";
  chooser_.save_as = wxString::FromUTF8(U8(saved_as));
  wxCommandEvent save_as(wxEVT_MENU, wxID_SAVEAS);
  frame_->GetEventHandler()->ProcessEvent(save_as);
  ASSERT_FALSE(chooser_.saves_asked.empty());
  EXPECT_EQ(chooser_.saves_asked.back(), "另存为 | " + U8(images) + " | bramble_group.png");
  ExpectSaved(saved_as, "bramble_group.png");

  // 导入文件, 从文件夹添加, 保存.
  chooser_.answers = {painting_dir / demo::kLayered};
  Click(t.LoadFileButton);
  EXPECT_EQ(chooser_.asks.back().dir, U8(painting_dir));
  ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  chooser_.folder = wxString::FromUTF8(U8(images));
  Click(t.LoadFolderButton);
  EXPECT_EQ(chooser_.folders_asked.back(), "从文件夹添加 | " + U8(images));
  ASSERT_TRUE(t.SaveButton->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  Click(t.SaveButton);
  EXPECT_TRUE(
      Str(t.ProcessInfo->GetValue()).ends_with("\nSaved " + U8(images / "aurora_group.png")))
      << Str(t.ProcessInfo->GetValue());
  ExpectSaved(images / "aurora_group.png", "aurora_group.png");

  // The face tab: 导入文件, 导入主立绘, 导入差分 - 文件, 全部保存.
  frame_->PanelBook->SetSelection(1);
  face::PaintingfaceFrame& f = *frame_->PaintingfacePanel;
  chooser_.answers = {painting_dir / demo::kFaced};
  Click(f.LoadFileButton);
  EXPECT_EQ(chooser_.asks.back().dir, U8(painting_dir));
  ASSERT_TRUE(f.Sub_Painting->IsEnabled()) << Str(f.ProcessInfo->GetValue());
  chooser_.answers = {images / "cedar.png"};
  Click(f.LoadPaintingButton);
  EXPECT_EQ(chooser_.asks.back().dir, U8(images));
  chooser_.answers = {face_bundles / demo::kFaced};
  Click(f.LoadFaceFileButton);
  EXPECT_EQ(chooser_.asks.back().dir, U8(face_bundles));
  ASSERT_EQ(f.FaceListBox->GetCount(), static_cast<unsigned>(demo::kFaceCount))
      << Str(f.FaceProcessInfo->GetValue());
  Click(f.SaveAllButton);
  for (int n = 1; n <= demo::kFaceCount; ++n) {
    const std::string name = "cedar_exp_" + std::to_string(n) + ".png";
    EXPECT_TRUE(NamesIn(images).contains(name)) << name;
    ExpectSaved(images / name, name);
  }
  frame_->Close(true);
  closed_ = true;
  Settle();
  // The folders come back as they were chosen, in Chinese.
  EXPECT_NE(ReadFile("VRENConfigs.yml").find(U8(images)), std::string::npos)
      << ReadFile("VRENConfigs.yml");

  // vren-cli, into output folders named in Chinese too.
  const fs::path out = work_ / base::PathFromUtf8("输出 's");
  const fs::path merged = out / base::PathFromUtf8("合并"), spliced = out / base::PathFromUtf8("差分");
  ASSERT_EQ(RunCli({"merge", U8(painting_dir), "--images", U8(images), "-o", U8(merged)}), 0);
  // Each merged picture is named after a painting bundle of the folder.
  const std::set<std::string> bundles = NamesIn(painting_dir);
  for (const std::string& name : NamesIn(merged)) {
    ASSERT_TRUE(name.ends_with("_group.png")) << name;
    EXPECT_TRUE(bundles.contains(name.substr(0, name.size() - 10))) << name;
  }
  for (const char* name : {"aurora_group.png", "bramble_group.png"}) {
    ExpectSaved(merged / name, name);
  }
  // From the texture bundles, beside them: the folder of the painting bundles.
  ASSERT_EQ(RunCli({"merge", U8(painting_dir / demo::kLayered), "--from-bundles"}), 0);
  ExpectSaved(painting_dir / "aurora_group.png", "aurora_group.png");
  ASSERT_EQ(RunCli({"faces", U8(painting_dir / demo::kFaced), "--main", U8(images / "cedar.png"),
                    "--face-bundle", U8(face_bundles / demo::kFaced), "-o", U8(spliced)}),
            0);
  for (int n = 1; n <= demo::kFaceCount; ++n) {
    const std::string name = "cedar_exp_" + std::to_string(n) + ".png";
    EXPECT_TRUE(NamesIn(spliced).contains(name)) << name;
    ExpectSaved(spliced / name, name);
  }
  // One face from a picture, into the main painting's folder.
  ASSERT_EQ(RunCli({"faces", U8(painting_dir / demo::kFaced), "--main", U8(images / "cedar.png"),
                    "--face", U8(demo_ / demo::kFacesDir / demo::kFacePicture)}),
            0);
  ExpectSaved(images / "cedar_exp.png", "cedar_exp.png from cedar_blush.png");

  // The whole demo folder exported, the pictures named through a names file in
  // Chinese: the same bytes as the tabs save.
  const fs::path names = out / base::PathFromUtf8("名字 's.json");
  std::ofstream(names, std::ios::binary) << "{\"aurora\": \"极光 's\", \"cedar\": \"雪松\"}";
  const fs::path exported = out / base::PathFromUtf8("导出");
  ASSERT_EQ(RunCli({"export", U8(demo_), "-o", U8(exported), "--names", U8(names)}), 0);
  const fs::path pictures = exported / demo::kPaintingDir;
  ExpectSaved(pictures / base::PathFromUtf8("极光 's (aurora)_group.png"), "aurora_group.png");
  ExpectSaved(pictures / "bramble_group.png", "bramble_group.png");
  for (int n = 1; n <= demo::kFaceCount; ++n) {
    const std::string face = "_exp_" + std::to_string(n) + ".png";
    ExpectSaved(pictures / base::PathFromUtf8("雪松 (cedar)" + face), "cedar" + face);
  }

  // Nothing went anywhere else: a name garbled on its way to the system would have
  // made a folder of its own beside the working folder or in it.
  std::set<std::string> beside = NamesIn(dir_.path());
  beside.erase("bin");  // the Linux launcher's stand-in for vren
  EXPECT_EQ(beside, std::set<std::string>{"立绘 测试's"});
  std::set<std::string> inside = NamesIn(work_);
  inside.erase("started.txt");  // the stand-in's note
  EXPECT_EQ(inside, (std::set<std::string>{"VRENConfigs.yml", "VRENWindow.ini", "cache", "demo",
                                           "另存 's", "输出 's"}));
}

// In Chinese, as the window starts.
INSTANTIATE_TEST_SUITE_P(Chinese, WalkthroughInChinese, ::testing::Values(ui::Language::kChinese),
                         [](const ::testing::TestParamInfo<ui::Language>& language) {
                           return std::string(ui::LanguageCode(language.param));
                         });

}  // namespace
