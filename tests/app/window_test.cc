// The main window and both tab panels, driven through their events.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "app/startup.h"
#include "app/work_frame.h"
#include "base/log_sink.h"
#include "base/path_text.h"
#include "demo/demo_data.h"
#include "face/paintingface_frame.h"
#include "painting/painting_frame.h"
#include "ui/colour_list_box.h"
#include "preview/placeholder.h"
#include "preview/preview_view.h"
#include "preview/release_preview.h"
#include "tests/support/test_support.h"
#include "tests/support/window_texts.h"
#include "tests/support/wx_test_support.h"
#include "ui/tab_layout.h"
#include "ui/texts.h"

namespace fs = std::filesystem;

namespace {

// Answers file dialogs in place of the user and remembers what was asked.
class ScriptedChooser : public testsupport::ScriptedDialogs {
 public:
  struct Ask {
    wxString message, defaultDir, wildcard;
  };
  // The request is recorded before the failure is thrown, so a test can count failed dialogs too.
  // An unset answer stands for a cancelled dialog.
  std::optional<wxString> ChooseFile(wxWindow*, const wxString& message, const wxString& defaultDir,
                                     const wxString& wildcard) override {
    asks.push_back({message, defaultDir, wildcard});
    if (fail) throw std::runtime_error("dialog failed");
    return answer;
  }
  std::optional<wxString> answer;
  bool fail = false;
  std::vector<Ask> asks;
};

// Records what would be started and starts nothing. As with the chooser, a call is recorded before
// the simulated failure, so repeated attempts can be counted.
class RecordingLauncher : public preview::Launcher {
 public:
  void Start(const std::string& program, const std::vector<std::string>& args) override {
    calls.push_back({program, args});
    if (fail) throw std::runtime_error("cannot start " + program + ": it is not on the search path");
  }
  std::vector<preview::FileManagerCall> calls;
  bool fail = false;
};

// The placeholder is built once for all tests.
const img::Image& Placeholder() {
  // If the font is missing, the exception leaves the static uninitialised, and the next call tries
  // again.
  static const img::Image image = [] {
    auto font = preview::FindPlaceholderFont();
    if (!font) throw std::runtime_error("no placeholder font installed");
    return preview::BuildPlaceholder(*font);
  }();
  return image;
}

using testsupport::Capture;
using testsupport::Settle;

// A main window on settings read from `settings`, in a scratch working folder.
class Window {
 public:
  // In a scratch folder, or in `workDir` when it is given.
  explicit Window(const std::string& settings, std::optional<fs::path> workDir = std::nullopt)
      : work(workDir ? *workDir : dir.path()) {
    std::ofstream(work / ui::kSettingsFileName) << settings;
    state = app::PrepareStartup(work);
    InitImgPre = preview::BitmapFromRgb(864, 540, state.InitImgData);
    frame =
        new app::WorkFrame(app::Shell{ui::TabEnv{*state.PaintingConfigs, *state.PaintingfaceConfigs,
                                                 state.InitImg, InitImgPre, chooser, launcher,
                                                 app::TabReader(readers, work, std::cerr)},
                                      state.configFile, work});
    painting = frame->PaintingPanel;
    face = frame->PaintingfacePanel;
  }
  ~Window() {
    if (frame && !closed) frame->Destroy();
    Settle();
  }
  void Click(wxWindow* button) {
    wxCommandEvent ev(wxEVT_BUTTON, button->GetId());
    ev.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ev);
  }
  void Close() {
    frame->Close(true);
    closed = true;
    Settle();
  }

  testsupport::TempDir dir;
  fs::path work;
  app::StartupState state;
  wxBitmap InitImgPre;
  ScriptedChooser chooser;
  RecordingLauncher launcher;
  bundle::Readers readers;
  app::WorkFrame* frame = nullptr;
  painting::PaintingFrame* painting = nullptr;
  face::PaintingfaceFrame* face = nullptr;
  bool closed = false;
};

// Each path is different, so a test can tell from the folder alone which setting a dialog or
// button used.
const char* const kSettings =
    "painting:\n"
    "  importFilesPath: /bundles\n"
    "  importPaintingPath: /pictures\n"
    "  wildCard: \"{name}*.png\"\n"
    "paintingface:\n"
    "  ApplyCorrection: yes\n"
    "  importFilesPath: /face-bundles\n"
    "  importFace2DPath: /faces\n"
    "  importFaceFilePath: /face-files\n"
    "  wildCard_2D: \"{name}*.png\"\n"
    "  wildCard_File: \"{name}*\"\n";

using testsupport::Str;

// Fixes the look of the frame before any action: title, window buttons, the place and colour of
// the notebook, and the order of the tabs with the painting tab in front.
TEST(MainWindow, FrameAndNotebook) {
  Window w(kSettings);
  EXPECT_EQ(Str(w.frame->GetTitle()), "操作面板");
  const long style = w.frame->GetWindowStyleFlag();
  EXPECT_TRUE(style & wxRESIZE_BORDER);
  EXPECT_TRUE(style & wxMAXIMIZE_BOX);
  EXPECT_TRUE(style & wxMINIMIZE_BOX);
  EXPECT_TRUE(style & wxCLOSE_BOX);
  EXPECT_EQ(w.frame->PanelBook->GetPosition(), wxPoint(17, 10));
  EXPECT_EQ(w.frame->PanelBook->GetBackgroundColour(), wxColour("#F0F0F0"));
  ASSERT_EQ(w.frame->PanelBook->GetPageCount(), 2u);
  EXPECT_EQ(Str(w.frame->PanelBook->GetPageText(0)), "立绘合并");
  EXPECT_EQ(Str(w.frame->PanelBook->GetPageText(1)), "差分接头");
  EXPECT_EQ(w.frame->PanelBook->GetPage(0), w.painting);
  EXPECT_EQ(w.frame->PanelBook->GetSelection(), 0);
}

// The client size of the preview page of each tab.
std::vector<wxSize> PreviewPages(Window& w) {
  return {w.painting->PreviewPanel->GetClientSize(), w.face->PreviewPanel->GetClientSize()};
}

TEST(MainWindow, ShowsTheWholePreviewAndFitsSmallScreens) {
  Window w(kSettings);
  w.frame->Show();
  Settle();
  // At its first size each preview page holds the whole 864 x 540 bitmap.
  for (const wxSize page : PreviewPages(w)) {
    EXPECT_GE(page.x, 864);
    EXPECT_GE(page.y, 540);
  }
  // The view learns its size when it is drawn, so this relies on the paint that Settle let
  // through. The width is exactly 864 when one side of the page has no room to spare: a 900 x 540
  // page gives 864 x 540, while 900 x 600 would give 900 wide.
  const preview::Fit at = w.painting->PreviewView->view().Placement();
  EXPECT_EQ(at.width, 864);
  EXPECT_EQ(at.height, 540);
  // Centred on the 1600 x 900 screen.
  const wxRect r = w.frame->GetScreenRect();
  // The tolerance of 40 pixels leaves room for window borders and for the placement by a window
  // manager.
  EXPECT_NEAR(r.x + r.width / 2, 800, 40);
  // It may be made small enough for a 1280 x 720 screen (with room for a panel),
  // and everything stays inside it: the buttons, the boxes and a smaller preview.
  // (720 less a panel of 40 and a title bar of 40; the menu bar is outside the
  // client area.)
  const wxSize least = w.frame->GetMinClientSize();
  EXPECT_LE(least.x, 1280);
  // The menu bar's height is added because the client size does not contain it; the sum has to
  // stay within 640 pixels.
  EXPECT_LE(least.y + w.frame->GetMenuBar()->GetBestSize().y, 720 - 40 - 40);
  w.frame->SetClientSize(least);
  Settle();
  const wxSize client = w.frame->GetClientSize();
  for (wxWindow* c : std::initializer_list<wxWindow*>{
           w.painting->SaveButton, w.painting->OpenFolderButton, w.painting->PreviewBook,
           w.painting->Sub_Painting, w.face->SaveButton, w.face->OpenFolderButton,
           w.face->PreviewBook}) {
    // These controls sit in nested panels, so their own positions are relative to different
    // parents. Going through screen coordinates brings them all into the frame's client area.
    const wxRect on_frame(w.frame->ScreenToClient(c->GetScreenPosition()), c->GetSize());
    if (!c->IsShownOnScreen()) continue;  // the face tab is behind the painting tab
    EXPECT_LE(on_frame.GetRight(), client.x) << Str(c->GetLabel());
    EXPECT_LE(on_frame.GetBottom(), client.y) << Str(c->GetLabel());
  }
  // The preview follows the window: the placeholder fitted to the smaller page.
  const wxSize page = w.painting->PreviewPanel->GetClientSize();
  EXPECT_LT(page.x, 864);
  // Called for its effect on the view, not for the bitmap: it passes the new panel size on, so the
  // placement below is current without waiting for a paint.
  w.painting->PreviewView->RenderFor(w.painting->PreviewImage);
  EXPECT_EQ(w.painting->PreviewView->view().Placement(),
            preview::FitInto(864, 540, page.x, page.y));
}

TEST(MainWindow, RemembersItsSizeInItsOwnFileInTheWorkingFolder) {
  // The program names its working folder ".", as here: the size must be read back
  // from where it was written, beside VRENConfigs.yml, not from the home folder.
  testsupport::TempDir dir;
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  struct Back {
    fs::path to;
    ~Back() { fs::current_path(to); }
  } back{old_cwd};
  wxSize closed_at;
  {
    Window w(kSettings, fs::path("."));
    w.frame->Show();
    w.frame->SetClientSize(w.frame->GetMinClientSize() + wxSize(30, 20));
    Settle();
    closed_at = w.frame->GetClientSize();
    w.frame->ChooseLanguage(ui::Language::kChinese);  // remembered in the same file
    w.Close();
  }
  ASSERT_TRUE(fs::exists(dir.path() / "VRENWindow.ini"));
  {
    std::ifstream in(dir.path() / "VRENWindow.ini");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Language="), std::string::npos) << text.str();
  }
  {
    Window w(kSettings, fs::path("."));
    EXPECT_EQ(w.frame->GetClientSize(), closed_at);
    w.frame->Show();
    w.frame->SetClientSize(closed_at + wxSize(40, 10));
    Settle();
    closed_at = w.frame->GetClientSize();
    w.Close();
  }
  {
    Window w(kSettings, fs::path("."));
    EXPECT_EQ(w.frame->GetClientSize(), closed_at) << "the second close's size";
  }
  // The settings file keeps exactly its sections: the size is not among them.
  std::ifstream in(dir.path() / ui::kSettingsFileName);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("Width"), std::string::npos);
}

// The tabs read bundles with the tools unless the window's file says "builtin"; a
// value that names neither reader is told and the tools are used.
TEST(MainWindow, TheWindowFileChoosesTheTabsReader) {
  const bundle::Readers readers;
  struct Case {
    std::optional<std::string> file;  // VRENWindow.ini, none when absent
    const bundle::Reader* reader;
    bool told;
  };
  const Case cases[] = {
      {std::nullopt, &readers.tools, false},
      {"[WorkFrame]\nWidth=900\nHeight=700\n", &readers.tools, false},
      {"bundleReader=tools\n", &readers.tools, false},
      {"bundleReader=builtin\n[WorkFrame]\nWidth=900\nHeight=700\n", &readers.builtin, false},
      {"bundleReader=fast\n", &readers.tools, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.value_or("no file"));
    testsupport::TempDir dir;
    if (c.file) std::ofstream(dir.path() / "VRENWindow.ini") << *c.file;
    std::ostringstream err;
    EXPECT_EQ(&app::TabReader(readers, dir.path(), err), c.reader);
    EXPECT_EQ(err.str(), c.told ? "vren: VRENWindow.ini: bundleReader \"fast\" is neither builtin "
                                  "nor tools; the bundles are read with the tools\n"
                                : "");
  }
  // In the working folder named ".", as the program names it: the file there is read,
  // not one of the same name in the home folder.
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "VRENWindow.ini") << "bundleReader=builtin\n";
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  std::ostringstream err;
  const bundle::Reader* chosen = &app::TabReader(readers, ".", err);
  fs::current_path(old_cwd);
  EXPECT_EQ(chosen, &readers.builtin);
}

// Not on Windows: the stand-in WebExtract is a shell script.
#ifndef _WIN32
// The choice reaches the tabs: a WebExtract in the working folder that reads
// nothing fails the tools' import; the built-in reader does not run it.
TEST(MainWindow, BothTabsImportWithTheChosenReader) {
  testsupport::TempDir dir;
  const fs::path work = fs::canonical(dir.path());
  demo::WriteDemo(work / "demo");
  {
    std::ofstream tool(work / "WebExtract");
    tool << "#!/bin/sh\nexit 1\n";
  }
  fs::permissions(work / "WebExtract", fs::perms(0755));
  const fs::path old_cwd = fs::current_path();
  fs::current_path(work);  // the tools are found here, and the tabs keep ./cache here
  for (const bool builtin : {false, true}) {
    SCOPED_TRACE(builtin ? "builtin" : "tools");
    if (builtin) std::ofstream(work / "VRENWindow.ini") << "bundleReader=builtin\n";
    Window w(kSettings, work);
    w.chooser.answer = wxString((work / "demo/painting/aurora").string());
    w.Click(w.painting->LoadFileButton);
    const std::string painting_log = Str(w.painting->ProcessInfo->GetValue());
    w.chooser.answer = wxString((work / "demo/painting/cedar").string());
    w.Click(w.face->LoadFileButton);
    const std::string face_log = Str(w.face->ProcessInfo->GetValue());
    for (const std::string& log : {painting_log, face_log}) {
      EXPECT_EQ(log == "Unpacking AssetBundle...\n\nERROR: Can't read or not a Unity web file.\n",
                !builtin)
          << log;
    }
    EXPECT_EQ(painting_log.find("Done! Please load painting.") != std::string::npos, builtin)
        << painting_log;
    EXPECT_EQ(Str(w.face->StatusLabel->GetLabel()), builtin ? "不需要" : "N/A");
    EXPECT_FALSE(fs::exists(work / "demo/painting/aurora_data"));
    w.Close();
  }
  // Writing the window's size at close kept the choice.
  const bundle::Readers readers;
  std::ostringstream err;
  EXPECT_EQ(&app::TabReader(readers, work, err), &readers.builtin);
  fs::current_path(old_cwd);
}
#endif

TEST(PaintingTab, ControlsBeforeAnyImport) {
  Window w(kSettings);
  w.frame->Show();
  Settle();
  painting::PaintingFrame& p = *w.painting;
  EXPECT_TRUE(p.LoadFileButton->IsEnabled());
  EXPECT_TRUE(p.OpenFolderButton->IsEnabled());
  EXPECT_FALSE(p.SaveButton->IsEnabled());
  EXPECT_FALSE(p.Sub_Painting->IsEnabled());
  EXPECT_FALSE(p.LoadPaintingButton->IsEnabled());
  EXPECT_FALSE(p.NeedsNameBox->IsEnabled());
  EXPECT_EQ(Str(p.LoadFileButton->GetLabel()), "导入文件");
  EXPECT_EQ(Str(p.LoadPaintingButton->GetLabel()), "添加立绘");
  EXPECT_EQ(Str(p.SaveButton->GetLabel()), "保存");
  EXPECT_EQ(Str(p.OpenFolderButton->GetLabel()), "打开文件夹");
  EXPECT_EQ(Str(p.TaskLabel->GetLabel()), "空闲中");
  EXPECT_EQ(Str(p.NameLabel->GetLabel()), "N/A");
  EXPECT_EQ(Str(p.Sub_Painting->GetLabel()), "立绘导入");
  EXPECT_TRUE(p.ProcessInfo->IsEmpty());
  EXPECT_EQ(p.DependenciesBox->GetCount(), 0u);
  EXPECT_EQ(p.NeedsNameBox->GetCount(), 0u);
  ASSERT_EQ(p.FileNoteBook->GetPageCount(), 2u);
  EXPECT_EQ(Str(p.FileNoteBook->GetPageText(0)), "处理日志");
  EXPECT_EQ(Str(p.FileNoteBook->GetPageText(1)), "依赖项列表");
  EXPECT_EQ(p.FileNoteBook->GetSelection(), 0);
  ASSERT_EQ(p.PreviewBook->GetPageCount(), 1u);
  EXPECT_EQ(Str(p.PreviewBook->GetPageText(0)), "预览 (100 %)");  // with the zoom
  EXPECT_EQ(p.PreviewPanel->GetBackgroundColour(), wxColour("#FFFFFF"));
  EXPECT_TRUE(p.PreviewImage.IsSameAs(w.InitImgPre));
  EXPECT_GE(p.SaveButton->GetSize().x, 186);
  EXPECT_GE(p.SaveButton->GetSize().y, 36);
  EXPECT_LT(p.SaveButton->GetPosition().x, p.OpenFolderButton->GetPosition().x);
  EXPECT_TRUE(p.ProcessInfo->HasFlag(wxTE_READONLY));
  EXPECT_TRUE(p.ProcessInfo->HasFlag(wxTE_MULTILINE));
}

TEST(FaceTab, ControlsBeforeAnyImport) {
  // Run for both values, so the check box is shown to follow the setting and not a fixed default.
  // The spellings On and off also cover the YAML forms of a boolean.
  for (const bool correction : {true, false}) {
    SCOPED_TRACE(correction);
    Window w(std::string("painting: {}\npaintingface:\n  ApplyCorrection: ") +
             (correction ? "On" : "off") + "\n");
    face::PaintingfaceFrame& f = *w.face;
    EXPECT_TRUE(f.LoadFileButton->IsEnabled());
    EXPECT_TRUE(f.OpenFolderButton->IsEnabled());
    EXPECT_FALSE(f.SaveButton->IsEnabled());
    EXPECT_EQ(f.CorrectCheckBox->GetValue(), correction);
    for (wxWindow* c : std::initializer_list<wxWindow*>{
             f.CorrectCheckBox, f.GroupCorrectCB, f.ExtraCorrectCB, f.ExtraSpinX, f.ExtraSpinY,
             f.Sub_Painting, f.LoadPaintingButton, f.LoadFaceFileButton, f.LoadFace2DButton,
             f.InfoNotebook, f.FaceListBox}) {
      EXPECT_FALSE(c->IsEnabled()) << Str(c->GetLabel());
    }
    // The two variant buttons are disabled on their own too, so enabling the box
    // leaves them unusable.
    EXPECT_FALSE(f.LoadFace2DButton->IsThisEnabled());
    EXPECT_FALSE(f.LoadFaceFileButton->IsThisEnabled());
    // The opposite case: this button is enabled in itself and is unusable above just because a
    // parent is disabled, so enabling the box is enough to make it work.
    EXPECT_TRUE(f.LoadPaintingButton->IsThisEnabled());
    EXPECT_FALSE(f.GroupCorrectCB->GetValue());
    EXPECT_FALSE(f.ExtraCorrectCB->GetValue());
    for (wxSpinCtrl* s : {f.ExtraSpinX, f.ExtraSpinY}) {
      EXPECT_EQ(s->GetValue(), 0);
      EXPECT_EQ(s->GetMin(), 0);
      EXPECT_EQ(s->GetMax(), 100);
    }
    EXPECT_EQ(Str(f.TaskLabel->GetLabel()), "空闲中");
    EXPECT_EQ(Str(f.StatusLabel->GetLabel()), "N/A");
    EXPECT_EQ(Str(f.LoadFaceFileButton->GetLabel()), "导入差分 - 文件");
    EXPECT_EQ(Str(f.LoadFace2DButton->GetLabel()), "导入差分 - 图片");
    EXPECT_EQ(Str(f.ExtraCorrectCB->GetLabel()), "额外补正:");
    ASSERT_EQ(f.FileNoteBook->GetPageCount(), 2u);
    EXPECT_EQ(Str(f.FileNoteBook->GetPageText(1)), "坐标微调");
    ASSERT_EQ(f.InfoNotebook->GetPageCount(), 2u);
    EXPECT_EQ(Str(f.InfoNotebook->GetPageText(0)), "处理日志");
    EXPECT_EQ(Str(f.InfoNotebook->GetPageText(1)), "差分列表");
    EXPECT_EQ(f.InfoNotebook->GetBackgroundColour(), wxColour("#FFFFFF"));
    ASSERT_EQ(f.PreviewBook->GetPageCount(), 1u);
    EXPECT_TRUE(f.PreviewImage.IsSameAs(w.InitImgPre));
  }
}

// The label of `parent`'s child whose label is `label`.
wxWindow* ChildLabelled(wxWindow* parent, const char* label) {
  // Looks at direct children alone and returns the first match, or null when no child has the
  // label.
  for (wxWindow* child : parent->GetChildren()) {
    if (Str(child->GetLabel()) == label) return child;
  }
  return nullptr;
}

TEST(FaceTab, CorrectionRowIsLaidOutWithoutOverlapAndClampsTypedNumbers) {
  Window w(kSettings);
  w.frame->Show();
  Settle();
  // The correction row is on the second page, which has to be in front before its layout is
  // measured.
  w.face->FileNoteBook->SetSelection(1);
  Settle();

  face::PaintingfaceFrame& f = *w.face;
  wxWindow* spin_panel = f.ExtraSpinX->GetParent();
  // Left to right: 额外补正: ( X , Y ), each clear of the next, on one row.
  const std::vector<wxWindow*> row = {f.ExtraCorrectCB, ChildLabelled(spin_panel, "("),
                                      f.ExtraSpinX, ChildLabelled(spin_panel, ","), f.ExtraSpinY,
                                      ChildLabelled(spin_panel, ")")};
  for (size_t i = 0; i + 1 < row.size(); ++i) {
    // ChildLabelled may have returned null for a missing label; the assertion stops the test
    // before the pointers are used.
    ASSERT_TRUE(row[i] && row[i + 1]);
    const wxRect a = row[i]->GetRect(), b = row[i + 1]->GetRect();
    EXPECT_LE(a.GetRight(), b.GetLeft()) << i;
    // Two controls share a row when their vertical spans overlap; their tops need not be equal,
    // since labels and spin controls differ in height.
    EXPECT_TRUE(a.GetTop() < b.GetBottom() && b.GetTop() < a.GetBottom()) << i;
  }
  EXPECT_LE(f.CorrectCheckBox->GetRect().GetBottom(), f.ExtraCorrectCB->GetRect().GetTop());
  for (wxSpinCtrl* s : {f.ExtraSpinX, f.ExtraSpinY}) {
    // A control smaller than its best size would cut off its number or its buttons.
    EXPECT_GE(s->GetSize().x, s->GetBestSize().x);
    EXPECT_GE(s->GetSize().y, s->GetBestSize().y);
    EXPECT_LE(s->GetRect().GetRight(), spin_panel->GetClientSize().x);
  }
  for (wxWindow* box : {f.CorrectCheckBox, f.GroupCorrectCB, f.ExtraCorrectCB}) {
    EXPECT_FALSE(box->GetToolTipText().empty()) << Str(box->GetLabel());
  }

  // A number typed outside the range is brought into it when Enter is pressed.
  f.ExtraSpinX->Enable();
  const struct {
    const char* typed;
    int value;
  } cases[] = {{"150", 100}, {"-5", 0}, {"42", 42}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Setting the text form stands for typing, so a number outside the range can be in the field
    // until Enter is handled.
    f.ExtraSpinX->SetValue(wxString(c.typed));
    wxCommandEvent enter(wxEVT_TEXT_ENTER, f.ExtraSpinX->GetId());
    enter.SetEventObject(f.ExtraSpinX);
    testing::internal::CaptureStderr();  // no analysis yet: the correction handler ends
    f.ExtraSpinX->GetEventHandler()->ProcessEvent(enter);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.ExtraSpinX->GetValue(), c.value);
    // Both the value and the visible text are compared: 150 must not stay on screen while the
    // control reports 100.
    EXPECT_EQ(Str(f.ExtraSpinX->GetTextValue()), std::to_string(c.value));
  }
}

#ifdef __WXGTK__
// The window test programs fail a test during which GTK prints a critical warning
// or a warning of its own (tests/support/wx_test_main.cc), such as the one for a spin control given less
// room than GTK's own minimum: the fault the correction row had.
TEST(Toolkit, ACriticalWarningOfGtkFailsTheTest) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "squeezed");
  auto* spin = new wxSpinCtrl(frame, wxID_ANY);
  frame->Show();
  Settle();
  testing::TestPartResultArray failures;
  {
    // Failures raised in this block are collected in the array and do not fail the test itself.
    // The reporter is restored at the end of the block, so the assertions after it count normally.
    testing::ScopedFakeTestPartResultReporter intercept(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    // Half the best width is less than GTK's own minimum, which provokes the critical message once
    // the layout runs. Settle therefore belongs inside the block too.
    spin->SetSize(wxSize(spin->GetBestSize().x / 2, -1));
    Settle();
  }
  frame->Destroy();
  ASSERT_GE(failures.size(), 1);
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("Gtk-CRITICAL"),
            std::string::npos);
}

// A warning of GTK fails the test as well, such as the one for a notebook drawn
// with a new tab before the toolkit has given that tab a size.
TEST(Toolkit, AWarningOfGtkFailsTheTest) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "unsized tab");
  auto* book = new wxNotebook(frame, wxID_ANY);
  book->AddPage(new wxPanel(book), "first");
  frame->Show();
  Settle();
  testing::TestPartResultArray failures;
  {
    testing::ScopedFakeTestPartResultReporter intercept(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    // The book is already on screen when the second page is added, and the forced update draws it
    // at once, before the new tab has been given a size.
    book->AddPage(new wxPanel(book), "second");
    frame->Update();
    Settle();
  }
  frame->Destroy();
  ASSERT_GE(failures.size(), 1);
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("Gtk-WARNING"),
            std::string::npos);
}
#endif

TEST(MainWindow, MenuBarActsOnTheTabInFront) {
  Window w(kSettings);
  wxMenuBar* bar = w.frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  const struct {
    int id;
    const char* shortcut;
  } items[] = {{wxID_OPEN, "Ctrl+O"},        {wxID_SAVE, "Ctrl+S"},  {wxID_SAVEAS, "Ctrl+Shift+S"},
               {wxID_EXIT, "Ctrl+Q"},        {wxID_ZOOM_FIT, "Ctrl+0"}, {wxID_ZOOM_100, "Ctrl+1"},
               {wxID_ABOUT, "F1"}};
  for (const auto& item : items) {
    wxMenuItem* found = bar->FindItem(item.id);
    ASSERT_NE(found, nullptr) << item.id;
    EXPECT_TRUE(Str(found->GetItemLabel()).ends_with(std::string("\t") + item.shortcut))
        << Str(found->GetItemLabel());
  }
  auto menu = [&](int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    w.frame->GetEventHandler()->ProcessEvent(e);
  };
  menu(wxID_OPEN);  // the painting tab's import dialog
  ASSERT_EQ(w.chooser.asks.size(), 1u);
  EXPECT_EQ(Str(w.chooser.asks[0].defaultDir), "/bundles");
  menu(wxID_SAVE);  // disabled before an import: nothing happens
  menu(wxID_SAVEAS);
  EXPECT_TRUE(w.chooser.saves_asked.empty());
  w.frame->PanelBook->SetSelection(1);
  menu(wxID_OPEN);  // now the face tab's
  ASSERT_EQ(w.chooser.asks.size(), 2u);
  EXPECT_EQ(Str(w.chooser.asks[1].defaultDir), "/face-bundles");
  const wxMenuItem* open_folder = nullptr;
  for (const wxMenuItem* item : bar->GetMenu(0)->GetMenuItems()) {
    if (Str(item->GetItemLabelText()) == "打开文件夹") open_folder = item;
  }
  ASSERT_NE(open_folder, nullptr);
  menu(open_folder->GetId());
  EXPECT_EQ(w.launcher.calls.size(), 1u);
  // The zoom of the preview in front.
  menu(wxID_ZOOM_100);
  EXPECT_FALSE(w.face->PreviewView->view().fitted());
  EXPECT_DOUBLE_EQ(w.face->PreviewView->view().zoom(), 1.0);
  EXPECT_TRUE(w.painting->PreviewView->view().fitted());
  menu(wxID_ZOOM_FIT);
  EXPECT_TRUE(w.face->PreviewView->view().fitted());
  // About names the version and where the guide is.
  const std::string about = w.frame->AboutText();
  EXPECT_NE(about.find("vren 1."), std::string::npos) << about;
#ifdef _WIN32
  EXPECT_NE(about.find(base::PathToUtf8(base::ProgramFolder() / "README-windows.txt")),
            std::string::npos)
      << about;
#else
  EXPECT_NE(about.find("docs/guide.md"), std::string::npos) << about;
#endif
}

// The chooser has no answer set, which counts as cancelling. Both dialogs must have been opened in
// the right folder, and afterwards the labels, logs and remembered folders are as before.
TEST(ImportDialog, CancelChangesNothing) {
  Window w(kSettings);
  w.Click(w.painting->LoadFileButton);
  w.Click(w.face->LoadFileButton);
  ASSERT_EQ(w.chooser.asks.size(), 2u);
  EXPECT_EQ(Str(w.chooser.asks[0].message), "导入文件");
  EXPECT_EQ(Str(w.chooser.asks[0].defaultDir), "/bundles");
  EXPECT_EQ(Str(w.chooser.asks[0].wildcard), "");
  EXPECT_EQ(Str(w.chooser.asks[1].defaultDir), "/face-bundles");
  EXPECT_EQ(Str(w.painting->TaskLabel->GetLabel()), "空闲中");
  EXPECT_EQ(Str(w.face->TaskLabel->GetLabel()), "空闲中");
  EXPECT_EQ(w.state.PaintingConfigs->filesPath, std::optional<std::string>("/bundles"));
  EXPECT_EQ(w.state.PaintingfaceConfigs->filesPath, std::optional<std::string>("/face-bundles"));
  EXPECT_TRUE(w.painting->ProcessInfo->IsEmpty());
  EXPECT_TRUE(w.face->ProcessInfo->IsEmpty());
}

// The folder is remembered even though the import fails, and it is the file's parent folder, not
// the file. Each tab changes its own setting; the other tab's folder and the pictures folder stay.
TEST(ImportDialog, ChosenFileIsRememberedAndTheTaskLabelIdleAfterAFailure) {
  Window w(kSettings);
  // Chinese characters and a space in the path check that it survives the way from the dialog to
  // the settings as UTF-8.
  w.chooser.answer = wxString::FromUTF8("/data/立绘 bundles/char_a_tex");
  w.Click(w.painting->LoadFileButton);
  // The file cannot be read: no task is at work, and the log says why.
  EXPECT_EQ(Str(w.painting->TaskLabel->GetLabel()), "空闲中");
  EXPECT_NE(Str(w.painting->ProcessInfo->GetValue()).find("ERROR:"), std::string::npos);
  EXPECT_EQ(w.state.PaintingConfigs->filesPath, std::optional<std::string>("/data/立绘 bundles"));
  EXPECT_EQ(w.state.PaintingConfigs->paintingPath, std::optional<std::string>("/pictures"));
  EXPECT_EQ(w.state.PaintingfaceConfigs->filesPath, std::optional<std::string>("/face-bundles"));

  // The second page is chosen first, so finding page 0 at the end shows that the import brought
  // the log to the front.
  w.face->InfoNotebook->SetSelection(1);
  w.chooser.answer = wxString("/other/face_b");
  w.Click(w.face->LoadFileButton);
  EXPECT_EQ(Str(w.face->TaskLabel->GetLabel()), "空闲中");
  EXPECT_EQ(w.state.PaintingfaceConfigs->filesPath, std::optional<std::string>("/other"));
  EXPECT_EQ(w.state.PaintingConfigs->filesPath, std::optional<std::string>("/data/立绘 bundles"));
  EXPECT_EQ(w.face->InfoNotebook->GetSelection(), 0);
}

TEST(Handlers, AnErrorIsReportedInTheLogABoxAndOnStderrAndTheWindowStaysUsable) {
  Window w(kSettings);
  w.chooser.fail = true;
  w.painting->FileNoteBook->SetSelection(1);
  testing::internal::CaptureStderr();
  w.Click(w.painting->LoadFileButton);  // must not throw through the event loop
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("LoadFile"), std::string::npos);
  EXPECT_NE(err.find("dialog failed"), std::string::npos);
  EXPECT_EQ(Str(w.painting->ProcessInfo->GetValue()), "ERROR: Import failed: dialog failed");
  EXPECT_EQ(w.painting->FileNoteBook->GetSelection(), 0);
  // The box in the window's language; the log stays English.
  EXPECT_EQ(w.chooser.told, (std::vector<std::string>{"导入失败：\ndialog failed"}));
  w.chooser.fail = false;
  w.chooser.answer = wxString("/x/y");
  w.Click(w.painting->LoadFileButton);
  EXPECT_EQ(w.state.PaintingConfigs->filesPath, std::optional<std::string>("/x"));
}

TEST(LogSink, TabLogsTakeTextUnchanged) {
  Window w(kSettings);
  base::LogSink& log = w.painting->ProcessInfoLog;
  log.AppendText("Unpacking AssetBundle...\n");
  log.AppendText("\nERROR: 立绘");
  EXPECT_EQ(Str(w.painting->ProcessInfo->GetValue()), "Unpacking AssetBundle...\n\nERROR: 立绘");
  log.Clear();
  EXPECT_TRUE(w.painting->ProcessInfo->IsEmpty());
  w.face->FaceProcessInfoLog.AppendText("x");
  EXPECT_EQ(Str(w.face->FaceProcessInfo->GetValue()), "x");
  EXPECT_TRUE(w.face->ProcessInfo->IsEmpty());
}

TEST(OpenFolderButton, OpensPaintingFolderOrShowsTheOutputFile) {
  Window w(kSettings);
  // No output file is known yet, so both tabs open the pictures folder of the painting settings.
  w.Click(w.painting->OpenFolderButton);
  w.Click(w.face->OpenFolderButton);
  // The space, the ampersand and the percent sign have special meanings in shells or URLs, so they
  // show whether the path is passed on correctly.
  const fs::path out = w.dir.path() / "out dir & 100%";
  fs::create_directories(out);
  std::ofstream(out / "b_group.png") << "png";
  w.painting->FileName = (out / "b_group.png").string();
  // This file is never created. A recorded name whose file is absent has to fall back to the
  // pictures folder, which gives the fourth call below.
  w.face->FileName = (out / "missing_exp.png").string();
  w.Click(w.painting->OpenFolderButton);
  w.Click(w.face->OpenFolderButton);
  ASSERT_EQ(w.launcher.calls.size(), 4u);
  const preview::FileManagerCall painting_folder = preview::OpenFolderCall("/pictures");
  EXPECT_EQ(w.launcher.calls[0], painting_folder);
  EXPECT_EQ(w.launcher.calls[1], painting_folder);
  EXPECT_EQ(w.launcher.calls[2], preview::ShowFileCall((out / "b_group.png").string()));
  EXPECT_EQ(w.launcher.calls[3], painting_folder);
}

TEST(OpenFolderButton, AFileManagerThatCannotStartIsReportedInTheLog) {
  Window w(kSettings);
  w.launcher.fail = true;
  w.Click(w.face->OpenFolderButton);
  EXPECT_EQ(w.launcher.calls.size(), 2u);  // the folder, then once more
  EXPECT_EQ(Str(w.face->ProcessInfo->GetValue()),
            "ERROR: Cannot open the file manager: cannot start " +
                preview::OpenFolderCall("/pictures").program +
                ": it is not on the search path (open /pictures yourself)");
  // A box says so, with the folder in a field that can be copied.
  ASSERT_EQ(w.chooser.told.size(), 1u);
  EXPECT_EQ(w.chooser.told[0], ui::Say(ui::Text::kNoFileManager));
  EXPECT_EQ(w.chooser.paths_told, (std::vector<std::string>{"/pictures"}));
  // After a save, the saved file's folder.
  const fs::path out = w.dir.path() / "out";
  fs::create_directories(out);
  std::ofstream(out / "b_group.png") << "png";
  w.painting->FileName = (out / "b_group.png").string();
  w.Click(w.painting->OpenFolderButton);
  EXPECT_EQ(w.chooser.paths_told.back(), out.string());
  EXPECT_NE(Str(w.painting->ProcessInfo->GetValue()).find("(open " + out.string() + " yourself)"),
            std::string::npos);
}

TEST(CloseWindow, HalfLoadedLayersAreDroppedOnlyWhenTheUserSaysSo) {
  Window w(kSettings);
  painting::PaintingAnalysis a;
  a.rect_names = {"hero_0", "hair_2"};
  a.display_names = {"hero", "hair"};
  for (const std::string& key : a.rect_names) {
    a.raw_sizes[key] = a.stretch_sizes[key] = {base::Decimal(2), base::Decimal(2)};
    a.scales[key] = {base::Decimal(1), base::Decimal(1), base::Decimal(1)};
  }
  a.points["hair_2"] = {0, 0};
  a.cache.ab_basename = "hero";
  w.painting->ABBasename = "hero";
  w.painting->Layers.emplace(a);
  w.painting->Layers->Load(img::Create(2, 2));
  ASSERT_TRUE(w.painting->HalfLoaded());
  w.chooser.replies = {false};
  EXPECT_FALSE(w.frame->Close());  // refused: the window stays, nothing is written
  ASSERT_EQ(w.chooser.questions.size(), 1u);
  EXPECT_EQ(w.chooser.questions[0],
            "hero 的 2 个图层中已有 1 个有立绘，合并图片还不完整。\n仍要关闭窗口并放弃它们吗？");
  Settle();
  std::stringstream settings;
  settings << std::ifstream(w.dir.path() / ui::kSettingsFileName).rdbuf();
  EXPECT_NE(settings.str().find("ApplyCorrection: yes"), std::string::npos);  // not rewritten
  EXPECT_NE(wxTopLevelWindows.Find(w.frame), nullptr);  // not destroyed
  EXPECT_TRUE(w.frame->Close());  // the default reply: yes
  w.closed = true;
  Settle();
  EXPECT_EQ(w.chooser.questions.size(), 2u);
}

TEST(CloseWindow, EmptiesCacheFoldersAndRewritesSettings) {
  // Sections that the program does not use are placed before and after its own. They must survive
  // the rewrite in the same order, although their inline lists and maps come out in block form.
  Window w("top: [1, 2]\n" + std::string(kSettings) + "tail: {k: v}\n");
  const fs::path cache = w.dir.path() / "cache";
  fs::create_directories(cache / "painting" / "Main" / "x");
  std::ofstream(cache / "painting" / "Main" / "x" / "1.txt") << "dump";
  std::ofstream(cache / "plain.txt") << "stays";
  w.chooser.answer = wxString("/chosen/bundle");
  w.Click(w.painting->LoadFileButton);
  w.Close();
  EXPECT_TRUE(fs::exists(cache / "plain.txt"));
  EXPECT_FALSE(fs::exists(cache / "painting"));
  std::ifstream in(w.dir.path() / ui::kSettingsFileName);
  std::stringstream text;
  text << in.rdbuf();
  // The folder of the chosen file, /chosen, replaces /bundles, and yes becomes true; the remaining
  // values are unchanged.
  EXPECT_EQ(text.str(),
            "top:\n  - 1\n  - 2\n"
            "painting:\n  importFilesPath: /chosen\n  importPaintingPath: /pictures\n"
            "  wildCard: \"{name}*.png\"\n"
            "paintingface:\n  ApplyCorrection: true\n  importFilesPath: /face-bundles\n"
            "  importFace2DPath: /faces\n  importFaceFilePath: /face-files\n"
            "  wildCard_2D: \"{name}*.png\"\n  wildCard_File: \"{name}*\"\n"
            "tail:\n  k: v\n");
}

TEST(ColourListBox, ItemsColoursSelectionAndEvents) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(300, 200));
  auto* list = new ui::ColourListBox(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 150));
  frame->Show();
  list->Set({"a", "b"});
  list->Append(wxString::FromUTF8("很长的名字 that needs a horizontal scroll bar to be read"));
  EXPECT_EQ(list->GetCount(), 3u);
  EXPECT_EQ(Str(list->GetString(2)).substr(0, 3), "很");
  EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
  EXPECT_GT(list->GetColumnCount() * 8, 200u);  // wider than the list: scrolls sideways
  list->SetItemForegroundColour(1, wxColour(0, 0, 255));
  EXPECT_EQ(list->GetItemForegroundColour(1), wxColour(0, 0, 255));
  EXPECT_FALSE(list->GetItemForegroundColour(0).IsOk());

  std::vector<int> events;
  list->Bind(wxEVT_LISTBOX, [&](wxCommandEvent& e) { events.push_back(e.GetInt()); });
  list->SetSelection(2);  // from the program: no event
  EXPECT_EQ(list->GetSelection(), 2);
  EXPECT_TRUE(events.empty());
  Settle();
  // A click on the second row selects it and tells the handlers.
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetPosition(wxPoint(10, list->RowHeight() + 2));
  click.SetEventObject(list);
  list->ProcessWindowEvent(click);
  EXPECT_EQ(list->GetSelection(), 1);
  EXPECT_EQ(events, std::vector<int>{1});

  // The blue item is drawn blue. On a busy machine the server may draw the list a
  // little later: look again a few times.
  list->SetSelection(wxNOT_FOUND);
  bool blue = false;
  const int h = list->RowHeight();
  for (int attempt = 0; attempt < 50 && !blue; ++attempt) {
    list->Refresh();
    Settle();
    const wxImage rows = Capture(list);
    for (int y = h; y < 2 * h; ++y) {
      for (int x = 0; x < 40; ++x) {
        if (rows.GetBlue(x, y) > 150 && rows.GetRed(x, y) < 80 && rows.GetGreen(x, y) < 80)
          blue = true;
      }
    }
  }
  EXPECT_TRUE(blue);
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0u);
  EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
  frame->Destroy();
  Settle();
}

TEST(Placeholder, GreyTextOnOpaqueWhite) {
  const img::Image& p = Placeholder();
  ASSERT_EQ(p.width, 864);
  ASSERT_EQ(p.height, 540);
  // The bounds start inverted, so the first coloured pixel sets all four; without any text, right
  // and bottom would stay at -1.
  int left = p.width, top = p.height, right = -1, bottom = -1;
  int darkest = 255;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const img::Rgba c = p.At(x, y);
      ASSERT_EQ(c.a, 255);
      // Equal channels everywhere mean that the text was smoothed in grey, with no coloured
      // subpixel edges.
      ASSERT_TRUE(c.r == c.g && c.g == c.b);
      if (c.r != 255) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        darkest = std::min<int>(darkest, c.r);
      }
    }
  }
  EXPECT_EQ(darkest, 116);  // the text colour, where a glyph covers the pixel fully
  EXPECT_EQ(p.At(0, 0), (img::Rgba{255, 255, 255, 255}));
  EXPECT_EQ(p.At(863, 539), (img::Rgba{255, 255, 255, 255}));
  // Three lines of 54-pixel text whose block starts at (318, 193).
  EXPECT_GE(left, 318);
  EXPECT_LE(left, 330);
  EXPECT_GE(top, 193);
  EXPECT_LE(top, 215);
  // More than 108 pixels from top to bottom, which two lines of 54 cannot reach, so a third line
  // must be there.
  EXPECT_GT(bottom - top, 2 * 54);
  EXPECT_LT(bottom, 420);
  EXPECT_LT(right, 600);
}

TEST(Preview, BitmapKeepsAlphaAndPlaceholderHasNone) {
  // Left half opaque red, right half transparent; fitted to 864 x 432 at y = 54.
  img::Image half = img::Create(100, 50, {255, 0, 0, 255});
  for (int y = 0; y < 50; ++y)
    for (int x = 50; x < 100; ++x) half.Row(y)[x * 4 + 3] = 0;
  // 100 x 50 would be 1080 wide at full height, so it becomes 864 x 432 with 54 empty rows above
  // and below. Row 20 is therefore outside the picture and row 270 inside; column 850 is in its
  // transparent half.
  const wxImage fitted = preview::ReleasePreview(half).ConvertToImage();
  ASSERT_TRUE(fitted.HasAlpha());
  EXPECT_EQ(fitted.GetWidth(), 864);
  EXPECT_EQ(fitted.GetHeight(), 540);
  EXPECT_EQ(fitted.GetAlpha(10, 20), 0);  // above the picture
  EXPECT_EQ(fitted.GetAlpha(10, 270), 255);
  EXPECT_EQ(fitted.GetRed(10, 270), 255);
  EXPECT_EQ(fitted.GetAlpha(850, 270), 0);

  const auto rgb = img::ToRgb(Placeholder());
  const wxImage pre = preview::BitmapFromRgb(864, 540, rgb).ConvertToImage();
  EXPECT_FALSE(pre.HasAlpha());
  // Every byte must come back unchanged from the bitmap, so the conversion may neither reorder the
  // channels nor alter a colour.
  EXPECT_EQ(std::vector<uint8_t>(pre.GetData(), pre.GetData() + rgb.size()), rgb);
}

TEST(Screenshots, BothTabsShowThePlaceholder) {
  Window w(kSettings);
  w.frame->Show();
  w.frame->Raise();
  Settle();
  for (int page : {0, 1}) {
    w.frame->PanelBook->SetSelection(page);
    w.frame->Update();
    Settle();
    // The display server draws on its own time, so a pause between two rounds of event handling
    // lets the newly selected page appear before it is captured.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Settle();
    wxWindow* canvas = page == 0 ? w.painting->PreviewPanel : w.face->PreviewPanel;
    // The preview canvas shows the placeholder: white around grey text. On a busy
    // machine the server may show the page a little later: look again a few times.
    wxImage preview;
    int grey = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
      preview = Capture(canvas);
      grey = 0;
      // Counts dark pixels in the area where the placeholder's text lies, starting at its corner
      // (318, 193).
      for (int y = 193; y < 400; ++y)
        for (int x = 318; x < 560; ++x)
          if (preview.GetRed(x, y) < 200) ++grey;
      if (preview.GetRed(5, 5) == 255 && grey > 500) break;
      // Asks for a fresh paint before the next capture; the loop gives up after 50 attempts.
      canvas->Refresh();
      Settle();
    }
    // Checked again after the loop, since it also ends when no capture ever showed the
    // placeholder.
    EXPECT_EQ(preview.GetRed(5, 5), 255) << "page " << page;
    EXPECT_GT(grey, 500) << "page " << page;
    const wxImage shot = Capture(w.frame);
    const fs::path out = testsupport::BinDir() / (page == 0 ? "painting-tab.png" : "face-tab.png");
    EXPECT_TRUE(testsupport::SaveShot(shot, out));
  }
  // The correction page of the face tab, for a look at the spin controls.
  w.face->FileNoteBook->SetSelection(1);
  Settle();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Settle();
  EXPECT_TRUE(testsupport::SaveShot(Capture(w.frame),
                                    testsupport::BinDir() / "face-tab-corrections.png"));
}

// The menu item of `frame`'s menu bar whose text (without its shortcut) is `label`.
wxMenuItem* MenuItem(wxFrame* frame, const std::string& label) {
  wxMenuBar* bar = frame->GetMenuBar();
  std::vector<wxMenu*> menus;
  for (size_t m = 0; m < bar->GetMenuCount(); ++m) menus.push_back(bar->GetMenu(m));
  while (!menus.empty()) {
    wxMenu* menu = menus.back();
    menus.pop_back();
    for (wxMenuItem* item : menu->GetMenuItems()) {
      if (item->GetSubMenu()) menus.push_back(item->GetSubMenu());
      if (Str(item->GetItemLabelText()) == label) return item;
    }
  }
  return nullptr;
}

void ChooseMenu(Window& w, wxMenuItem* item) {
  ASSERT_NE(item, nullptr);
  wxCommandEvent e(wxEVT_MENU, item->GetId());
  w.frame->GetEventHandler()->ProcessEvent(e);
}

// Both tabs, each in front in turn: only texts of the table in `language`.
void ExpectWindowInOneLanguage(Window& w, ui::Language language) {
  for (int page : {0, 1}) {
    SCOPED_TRACE(page);
    w.frame->PanelBook->SetSelection(page);
    Settle();
    testsupport::ExpectOneLanguage(
        testsupport::ShownTexts(w.frame, {w.painting->TaskLabel, w.painting->NameLabel,
                                          w.face->TaskLabel},
                                {w.painting->PreviewBook}),
        language);
  }
}

TEST(Language, TheMenuSwitchesEveryTextAndTheChoiceIsKeptBesideTheSize) {
  testsupport::TempDir dir;
  {
    Window w(kSettings, dir.path());
    w.frame->Show();
    Settle();
    ExpectWindowInOneLanguage(w, ui::Language::kChinese);
    wxMenuItem* english = MenuItem(w.frame, "English");
    ASSERT_NE(english, nullptr);
    EXPECT_TRUE(MenuItem(w.frame, "中文")->IsChecked());
    ChooseMenu(w, english);
    Settle();
    EXPECT_EQ(Str(w.frame->GetTitle()), "Control panel");
    EXPECT_EQ(Str(w.painting->LoadFileButton->GetLabel()), "Import file");
    EXPECT_EQ(Str(w.face->TaskLabel->GetLabel()), "Idle");
    EXPECT_EQ(Str(w.face->ExtraCorrectCB->GetToolTipText()),
              ui::Say(ui::Text::kTipExtraCorrection, ui::Language::kEnglish));
    EXPECT_TRUE(MenuItem(w.frame, "English")->IsChecked());
    ExpectWindowInOneLanguage(w, ui::Language::kEnglish);
    // In English too the window can be made small enough for a 1280 x 720 screen,
    // and the preview page keeps its least size there.
    const wxSize least = w.frame->GetMinClientSize();
    EXPECT_LE(least.x, 1280);
    EXPECT_LE(least.y + w.frame->GetMenuBar()->GetBestSize().y, 720 - 40 - 40);
    w.frame->SetClientSize(least);
    Settle();
    for (wxWindow* page : {w.painting->PreviewPanel, w.face->PreviewPanel}) {
      if (!page->IsShownOnScreen()) continue;
      EXPECT_GE(page->GetClientSize().x, ui::kMinPreviewPageWidth - 8);
    }
    // The question boxes follow.
    w.chooser.answer = wxString("/x/y");
    w.chooser.fail = true;
    testing::internal::CaptureStderr();
    w.Click(w.face->LoadFileButton);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.chooser.told.back(), "Import failed: dialog failed");
    // And back.
    ChooseMenu(w, MenuItem(w.frame, "中文"));
    EXPECT_EQ(Str(w.painting->LoadFileButton->GetLabel()), "导入文件");
    ChooseMenu(w, MenuItem(w.frame, "English"));
    w.Close();
  }
  // Kept in the window's own file, not in the settings file.
  std::stringstream window, settings;
  window << std::ifstream(dir.path() / "VRENWindow.ini").rdbuf();
  settings << std::ifstream(dir.path() / ui::kSettingsFileName).rdbuf();
  EXPECT_NE(window.str().find("Language=en"), std::string::npos) << window.str();
  EXPECT_EQ(settings.str().find("Language"), std::string::npos) << settings.str();
  {
    Window w(kSettings, dir.path());
    EXPECT_EQ(ui::CurrentLanguage(), ui::Language::kEnglish);
    EXPECT_EQ(Str(w.painting->SaveButton->GetLabel()), "Save");
    EXPECT_EQ(Str(w.frame->PanelBook->GetPageText(1)), "Face splicing");
  }
  // A window file that names no language it knows: Chinese.
  std::ofstream(dir.path() / "VRENWindow.ini") << "[WorkFrame]\nLanguage=fr\n";
  Window w(kSettings, dir.path());
  EXPECT_EQ(ui::CurrentLanguage(), ui::Language::kChinese);
}

// A window on the demo data, in a scratch folder that is the working folder.
class DemoWindow {
 public:
  DemoWindow() {
    old_ = fs::current_path();
    demo::WriteDemo(dir_.path() / "demo");
    fs::current_path(dir_.path());
    testsupport::PrependPath(testsupport::BinDir());
    const fs::path images = dir_.path() / "demo" / demo::kImagesDir;
    w_.emplace("painting:\n  importFilesPath: x\n  importPaintingPath: '" + images.string() +
                   "'\n  wildCard: \"{name}*.png\"\npaintingface:\n  ApplyCorrection: true\n",
               dir_.path());
  }
  ~DemoWindow() {
    w_.reset();
    fs::current_path(old_);
  }
  Window& w() { return *w_; }
  fs::path Bundle(const char* name) { return dir_.path() / "demo" / demo::kPaintingDir / name; }

 private:
  testsupport::TempDir dir_;
  fs::path old_;
  std::optional<Window> w_;
};

TEST(RecentBundles, TheLastFiveImportedAreOfferedAndKept) {
  DemoWindow demo;
  Window& w = demo.w();
  EXPECT_TRUE(w.frame->RecentBundles().empty());
  EXPECT_NE(MenuItem(w.frame, "(无)"), nullptr);
  for (const char* name : {demo::kPaint, demo::kLayered}) {
    w.chooser.answer = wxString::FromUTF8(demo.Bundle(name).string());
    w.Click(w.painting->LoadFileButton);
    ASSERT_TRUE(w.painting->Sub_Painting->IsEnabled()) << Str(w.painting->ProcessInfo->GetValue());
  }
  // A failed import is not among them.
  w.chooser.answer = wxString::FromUTF8((demo.Bundle(demo::kLayered).string() + "_tex"));
  w.Click(w.painting->LoadFileButton);
  Settle();
  EXPECT_EQ(w.frame->RecentBundles(), (std::vector<std::string>{demo.Bundle(demo::kLayered).string(),
                                                                 demo.Bundle(demo::kPaint).string()}));
  // The menu lists them, the last first; choosing one imports it in the tab in front.
  ASSERT_NE(MenuItem(w.frame, "1  " + demo.Bundle(demo::kLayered).string()), nullptr);
  ChooseMenu(w, MenuItem(w.frame, "2  " + demo.Bundle(demo::kPaint).string()));
  EXPECT_EQ(Str(w.painting->TaskLabel->GetLabel()), demo::kPaint);
  Settle();
  EXPECT_EQ(w.frame->RecentBundles().front(), demo.Bundle(demo::kPaint).string());
  // In the face tab, in front, the face tab imports it.
  w.frame->PanelBook->SetSelection(1);
  ChooseMenu(w, MenuItem(w.frame, "2  " + demo.Bundle(demo::kLayered).string()));
  EXPECT_EQ(w.face->ProcessInfo->GetValue().Contains("Useless Unity web file"), true);
  // Kept for the next start, in the window's own file; at most five.
  w.Close();
  const std::vector<std::string> kept = {demo.Bundle(demo::kPaint).string(),
                                         demo.Bundle(demo::kLayered).string()};
  {
    Window next(kSettings, w.work);
    EXPECT_EQ(next.frame->RecentBundles(), kept);
  }
  std::stringstream settings;
  settings << std::ifstream(w.work / ui::kSettingsFileName).rdbuf();
  EXPECT_EQ(settings.str().find("Recent"), std::string::npos);
  {
    std::ofstream ini(w.work / "VRENWindow.ini");
    ini << "[Recent]\n";
    for (int i = 1; i <= 7; ++i) ini << "File" << i << "=/b/" << i << "\n";
  }
  Window again(kSettings, w.work);
  EXPECT_EQ(again.frame->RecentBundles().size(), app::WorkFrame::kRecentCount);
}

TEST(EditMenu, CopyPicturePutsThePictureOnTheClipboardWithAlpha) {
  DemoWindow demo;
  Window& w = demo.w();
  w.frame->Show();
  wxMenuItem* copy = MenuItem(w.frame, "复制图片");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(Str(copy->GetItemLabel()).ends_with("\tCtrl+C"));
  ChooseMenu(w, copy);  // nothing to copy yet: said so
  ASSERT_EQ(w.chooser.told.size(), 1u);
  EXPECT_EQ(w.chooser.told[0], ui::Say(ui::Text::kNothingToCopy));

  w.chooser.answer = wxString::FromUTF8(demo.Bundle(demo::kLayered).string());
  w.Click(w.painting->LoadFileButton);
  w.Click(w.painting->FromBundlesButton);
  ASSERT_TRUE(w.painting->SaveButton->IsEnabled()) << Str(w.painting->ProcessInfo->GetValue());
  ChooseMenu(w, copy);
  EXPECT_EQ(w.chooser.told.size(), 1u);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxBitmapDataObject data;
  const bool got = wxTheClipboard->GetData(data);
  wxTheClipboard->Close();
  ASSERT_TRUE(got);
  const wxImage image = data.GetBitmap().ConvertToImage();
  const img::Image& merged = w.painting->GroupedPainting;
  ASSERT_EQ(image.GetWidth(), merged.width);
  ASSERT_EQ(image.GetHeight(), merged.height);
  ASSERT_TRUE(image.HasAlpha());
  // A transparent margin corner and an opaque pixel of the base layer.
  EXPECT_EQ(image.GetAlpha(0, merged.height - 1), merged.At(0, merged.height - 1).a);
  const img::Rgba base = merged.At(merged.width / 2, merged.height / 2);
  EXPECT_EQ(image.GetAlpha(merged.width / 2, merged.height / 2), base.a);
  EXPECT_EQ(image.GetRed(merged.width / 2, merged.height / 2), base.r);
}

TEST(Preview, TheZoomIsShownOnThePreviewPage) {
  Window w(kSettings);
  w.frame->Show();
  Settle();
  auto title = [&] { return Str(w.painting->PreviewBook->GetPageText(0)); };
  auto menu = [&](int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    w.frame->GetEventHandler()->ProcessEvent(e);
    w.painting->PreviewPanel->Update();
    Settle();
  };
  menu(wxID_ZOOM_100);
  EXPECT_EQ(title(), "预览 (100 %)");
  menu(wxID_ZOOM_IN);
  EXPECT_EQ(title(), "预览 (125 %)");
  menu(wxID_ZOOM_FIT);  // fitted to the page as it is
  const preview::Fit fit = w.painting->PreviewView->view().Placement();
  EXPECT_EQ(title(), "预览 (" + std::to_string(std::lround(fit.width * 100.0 / 864)) + " %)");
}

TEST(CloseWindow, UnsavedWorkOfEitherTabIsDroppedOnlyWhenTheUserSaysSo) {
  DemoWindow demo;
  Window& w = demo.w();
  w.chooser.answer = wxString::FromUTF8(demo.Bundle(demo::kLayered).string());
  w.Click(w.painting->LoadFileButton);
  w.Click(w.painting->FromBundlesButton);
  ASSERT_TRUE(w.painting->UnsavedMerge());
  w.chooser.replies = {false};
  EXPECT_FALSE(w.frame->Close());
  ASSERT_EQ(w.chooser.questions.size(), 1u);
  EXPECT_EQ(w.chooser.questions[0], "aurora 的合并图片还没有保存。\n仍要关闭窗口并放弃它吗？");
  w.Click(w.painting->SaveButton);
  EXPECT_FALSE(w.painting->UnsavedMerge());

  // The face tab's work, changed after its last save.
  w.chooser.answer = wxString::FromUTF8(demo.Bundle(demo::kFaced).string());
  w.Click(w.face->LoadFileButton);
  w.Click(w.face->PaintingFromBundleButton);
  w.chooser.answer = wxString::FromUTF8(
      (demo.Bundle(demo::kFaced).parent_path().parent_path() / demo::kFaceBundleDir / demo::kFaced)
          .string());
  w.Click(w.face->LoadFaceFileButton);
  ASSERT_TRUE(w.face->SaveButton->IsEnabled()) << Str(w.face->FaceProcessInfo->GetValue());
  const size_t asked = w.chooser.questions.size();
  w.chooser.replies = {false};
  EXPECT_FALSE(w.frame->Close());
  ASSERT_EQ(w.chooser.questions.size(), asked + 1);
  EXPECT_EQ(w.chooser.questions.back(),
            "cedar 的差分接头自上次保存后有改动，还没有保存。\n仍要关闭窗口并放弃它吗？");
  w.Click(w.face->SaveButton);
  EXPECT_TRUE(w.frame->Close());  // nothing left to lose: no question
  w.closed = true;
  EXPECT_EQ(w.chooser.questions.size(), asked + 1);
}

}  // namespace

