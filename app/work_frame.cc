#include "app/work_frame.h"

#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "app/command_line.h"
#include "app/startup.h"
#include "base/path_text.h"
#include "face/paintingface_frame.h"
#include "painting/painting_frame.h"
#include "preview/placeholder.h"
#include "ui/handler_guard.h"
#include "ui/tab_layout.h"

namespace app {

namespace {

constexpr int kOpenFolderId = wxID_HIGHEST + 1;
constexpr int kSaveMainPaintingId = wxID_HIGHEST + 2;

// The window's size and the tabs' bundle reader, remembered beside the settings in a
// file of its own (the
// settings file keeps exactly its two sections).
constexpr const char* kWindowFileName = "VRENWindow.ini";

struct WindowSize {
  wxSize client;
  bool maximized = false;
};

// The window's file for reading; nothing when there is none.
std::unique_ptr<wxFileConfig> OpenWindowFile(const std::filesystem::path& workDir) {
  const std::filesystem::path file = workDir / kWindowFileName;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return nullptr;
  return std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString(file.native()),
                                        wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
}

std::optional<WindowSize> ReadWindowSize(const std::filesystem::path& workDir) {
  const std::unique_ptr<wxFileConfig> config = OpenWindowFile(workDir);
  if (!config) return std::nullopt;
  long width = 0, height = 0;
  bool maximized = false;
  if (!config->Read("/WorkFrame/Width", &width) || !config->Read("/WorkFrame/Height", &height) ||
      width < 1 || height < 1) {
    return std::nullopt;
  }
  config->Read("/WorkFrame/Maximized", &maximized, false);
  return WindowSize{wxSize(static_cast<int>(width), static_cast<int>(height)), maximized};
}

void WriteWindowSize(const std::filesystem::path& workDir, const WindowSize& size) {
  wxFileConfig config(wxEmptyString, wxEmptyString,
                      wxString((workDir / kWindowFileName).native()), wxEmptyString,
                      wxCONFIG_USE_LOCAL_FILE);
  config.Write("/WorkFrame/Width", static_cast<long>(size.client.x));
  config.Write("/WorkFrame/Height", static_cast<long>(size.client.y));
  config.Write("/WorkFrame/Maximized", size.maximized);
  config.Flush();
}

// The room for the window's client area on the display it is on: the display's
// client area less the title bar and the menu bar.
wxSize RoomOnScreen(const wxFrame* frame) {
  const int index = wxDisplay::GetFromWindow(frame);
  const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index))
                          .GetClientArea();
  constexpr int kTitleBar = 40;
  const int menu = frame->GetMenuBar() ? frame->GetMenuBar()->GetBestSize().y : 0;
  return wxSize(area.width, std::max(area.height - kTitleBar - menu, 1));
}

}  // namespace

const bundle::Reader& TabReader(const bundle::Readers& readers, const std::filesystem::path& workDir,
                                std::ostream& err) {
  const std::unique_ptr<wxFileConfig> config = OpenWindowFile(workDir);
  wxString value;
  if (!config || !config->Read("/bundleReader", &value)) return readers.tools;
  const std::string name = ui::ToU8(value);
  if (const std::optional<bundle::ReaderChoice> choice = bundle::ReaderChoiceFromName(name)) {
    return readers.Get(*choice);
  }
  err << "vren: " << kWindowFileName << ": bundleReader \"" << name << "\" is neither "
      << bundle::kBuiltinName << " nor " << bundle::kToolsName
      << "; the bundles are read with the tools\n";
  return readers.tools;
}

WorkFrame::WorkFrame(const Shell& shell)
    : wxFrame(nullptr, wxID_ANY, ui::U8("操作面板")), shell_(shell) {
  auto* FramePanel = new wxPanel(this);
  PanelBook = new wxNotebook(FramePanel, wxID_ANY, wxDefaultPosition, wxSize(1311, 625));
  PanelBook->SetBackgroundColour(wxColour("#F0F0F0"));
  PaintingPanel = new painting::PaintingFrame(PanelBook, shell_.env);
  PaintingfacePanel = new face::PaintingfaceFrame(PanelBook, shell_.env);
  PanelBook->AddPage(PaintingPanel, ui::U8("立绘合并"));
  PanelBook->AddPage(PaintingfacePanel, ui::U8("差分接头"));

  PanelBook->SetMinSize(wxDefaultSize);  // the pages decide
  BuildMenuBar();

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddSpacer(10);
  sizer->Add(PanelBook, 1, wxEXPAND | wxLEFT | wxRIGHT, 17);
  sizer->AddSpacer(10);
  FramePanel->SetSizer(sizer);
  // The natural size shows each preview page at 864 x 540; the window may then be
  // made smaller, down to what fits a 1280 x 720 screen, the preview giving way.
  const wxSize natural = sizer->ComputeFittingClientSize(FramePanel);
  ui::AllowPreviewToShrink(PaintingPanel->PreviewBook);
  ui::AllowPreviewToShrink(PaintingfacePanel->PreviewBook);
  const wxSize least = sizer->ComputeFittingClientSize(FramePanel);
  SetMinClientSize(least);
  const std::optional<WindowSize> remembered = ReadWindowSize(shell_.workDir);
  const wxSize room = RoomOnScreen(this);
  wxSize size = remembered ? remembered->client : natural;
  size.x = std::max(std::min(size.x, room.x), least.x);
  size.y = std::max(std::min(size.y, room.y), least.y);
  SetClientSize(size);
  Layout();
  Centre();
  if (remembered && remembered->maximized) Maximize();
  if (!remembered) {
    // The toolkit knows the height of a notebook's tabs only once it is on the
    // screen (on GTK they are taller than estimated): the first time the window is
    // idle on the screen, it grows by what the preview page still lacks.
    Bind(wxEVT_IDLE, &WorkFrame::GrowToShowWholePreview, this);
  }

  Bind(wxEVT_CLOSE_WINDOW,
       [this](wxCloseEvent& e) { ui::RunHandler("OnClose", [&] { OnClose(e); }); });
}

void WorkFrame::BuildMenuBar() {
  auto* file = new wxMenu;
  file->Append(wxID_OPEN, ui::U8("导入文件...\tCtrl+O"));
  file->Append(wxID_SAVE, ui::U8("保存\tCtrl+S"));
  file->Append(wxID_SAVEAS, ui::U8("另存为...\tCtrl+Shift+S"));
  file->Append(kSaveMainPaintingId, ui::U8("保存主立绘"));
  file->Append(kOpenFolderId, ui::U8("打开文件夹\tCtrl+Shift+O"));
  file->AppendSeparator();
  file->Append(wxID_EXIT, ui::U8("退出\tCtrl+Q"));
  auto* view = new wxMenu;
  view->Append(wxID_ZOOM_FIT, ui::U8("适合窗口\tCtrl+0"));
  view->Append(wxID_ZOOM_100, ui::U8("实际大小 (100 %)\tCtrl+1"));
  view->Append(wxID_ZOOM_IN, ui::U8("放大\tCtrl+="));
  view->Append(wxID_ZOOM_OUT, ui::U8("缩小\tCtrl+-"));
  auto* help = new wxMenu;
  help->Append(wxID_ABOUT, ui::U8("关于\tF1"));
  auto* bar = new wxMenuBar;
  bar->Append(file, ui::U8("文件(&F)"));
  bar->Append(view, ui::U8("视图(&V)"));
  bar->Append(help, ui::U8("帮助(&H)"));
  SetMenuBar(bar);

  auto on = [this](int id, const char* name, auto action) {
    Bind(wxEVT_MENU, [name, action](wxCommandEvent&) { ui::RunHandler(name, action); }, id);
  };
  on(wxID_OPEN, "Open", [this] { PressInCurrentTab(&TabButtons::open); });
  on(wxID_SAVE, "Save", [this] { PressInCurrentTab(&TabButtons::save); });
  on(wxID_SAVEAS, "SaveAs", [this] { RunSaveAs(); });
  on(kSaveMainPaintingId, "SaveMainPainting", [this] {
    // The face tab's main painting, whichever tab is in front.
    PaintingfacePanel->RunSaveMainPainting();
  });
  on(kOpenFolderId, "OpenFolder", [this] { PressInCurrentTab(&TabButtons::folder); });
  on(wxID_EXIT, "Quit", [this] { Close(); });
  on(wxID_ZOOM_FIT, "ZoomToFit", [this] { CurrentPreview().ZoomToFit(); });
  on(wxID_ZOOM_100, "ZoomActualSize", [this] { CurrentPreview().ZoomActualSize(); });
  on(wxID_ZOOM_IN, "ZoomIn", [this] { CurrentPreview().ZoomBy(1.25); });
  on(wxID_ZOOM_OUT, "ZoomOut", [this] { CurrentPreview().ZoomBy(1 / 1.25); });
  on(wxID_ABOUT, "About", [this] {
    wxMessageBox(ui::U8(AboutText()), ui::U8("关于 vren"), wxOK | wxICON_INFORMATION, this);
  });
}

WorkFrame::TabButtons WorkFrame::CurrentTabButtons() const {
  if (PanelBook->GetSelection() == 1) {
    return {PaintingfacePanel->LoadFileButton, PaintingfacePanel->SaveButton,
            PaintingfacePanel->OpenFolderButton};
  }
  return {PaintingPanel->LoadFileButton, PaintingPanel->SaveButton,
          PaintingPanel->OpenFolderButton};
}

void WorkFrame::PressInCurrentTab(wxButton* TabButtons::*which) {
  wxButton* button = CurrentTabButtons().*which;
  if (!button->IsEnabled()) return;  // as the button itself: nothing while disabled
  wxCommandEvent press(wxEVT_BUTTON, button->GetId());
  press.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(press);
}

void WorkFrame::RunSaveAs() {
  // As 保存: nothing while the tab's save button is disabled.
  if (!CurrentTabButtons().save->IsEnabled()) return;
  if (PanelBook->GetSelection() == 1) {
    PaintingfacePanel->RunSaveAs();
  } else {
    PaintingPanel->RunSaveAs();
  }
}

preview::PreviewCanvas& WorkFrame::CurrentPreview() {
  if (PanelBook->GetSelection() == 1) return *PaintingfacePanel->PreviewView;
  return *PaintingPanel->PreviewView;
}

std::string WorkFrame::AboutText() const {
  std::string text = "vren " + Version() +
                     "\n\nPainting merge and face splicing for Unity painting bundles.\n\n";
  if (const auto readme = ReadmeFile(base::ProgramFolder())) {
    text += "The guide: " + readme->string() + "\n";
  }
  text += "vren --help lists the command-line options.";
  return text;
}

void WorkFrame::GrowToShowWholePreview(wxIdleEvent& event) {
  event.Skip();
  wxWindow* page = PaintingPanel->PreviewPanel;
  if (!page->IsShownOnScreen() || page->GetClientSize().x <= 1) return;
  Unbind(wxEVT_IDLE, &WorkFrame::GrowToShowWholePreview, this);
  if (IsMaximized() || IsFullScreen()) return;
  const wxSize have = page->GetClientSize();
  const wxSize lack(std::max(preview::kPreviewWidth - have.x, 0),
                    std::max(preview::kPreviewHeight - have.y, 0));
  if (lack == wxSize(0, 0)) return;
  const wxSize room = RoomOnScreen(this);
  const wxSize client = GetClientSize();
  SetClientSize(wxSize(std::min(client.x + lack.x, std::max(room.x, client.x)),
                       std::min(client.y + lack.y, std::max(room.y, client.y))));
  Centre();
}

int WorkFrame::OnClose(wxCloseEvent& event) {
  // Half-loaded layers are dropped only when the user says so.
  if (event.CanVeto() && !PaintingPanel->MayDropLayers("Close the window")) {
    event.Veto();
    return 0;
  }
  // The size goes first, while the window is there to be measured; a failure
  // there does not keep the close steps from running.
  ui::RunHandler("OnClose", [&] {
    if (IsIconized()) return;
    WindowSize size{GetClientSize(), IsMaximized()};
    if (size.maximized) {
      // The size to come back to from the maximised window is the one known before.
      const std::optional<WindowSize> before = ReadWindowSize(shell_.workDir);
      if (before) size.client = before->client;
    }
    WriteWindowSize(shell_.workDir, size);
  });
  // The toolkit deletes the window once this handler has returned; the steps
  // below run first.
  Destroy();
  RunCloseSteps(shell_.workDir, shell_.configFile, shell_.env.PaintingConfigs,
                shell_.env.PaintingfaceConfigs);
  return 0;
}

}  // namespace app
