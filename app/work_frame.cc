#include "app/work_frame.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "app/batch_export_dialog.h"
#include "app/command_line.h"
#include "app/startup.h"
#include "base/path_text.h"
#include "face/paintingface_frame.h"
#include "painting/painting_frame.h"
#include "preview/placeholder.h"
#include "ui/file_drop.h"
#include "ui/handler_guard.h"
#include "ui/tab_layout.h"
#include "ui/texts.h"

namespace app {

namespace {

constexpr int kOpenFolderId = wxID_HIGHEST + 1;
constexpr int kSaveMainPaintingId = wxID_HIGHEST + 2;
constexpr int kCopyPictureId = wxID_HIGHEST + 3;
constexpr int kChineseId = wxID_HIGHEST + 4;
constexpr int kEnglishId = wxID_HIGHEST + 5;
constexpr int kBatchExportId = wxID_HIGHEST + 6;
constexpr int kRecentFirstId = wxID_HIGHEST + 10;  // and the next kRecentCount - 1

// The window's size and the tabs' bundle reader, remembered beside the settings in a
// file of its own (the
// settings file keeps exactly its two sections).
constexpr const char* kWindowFileName = "VRENWindow.ini";

struct WindowSize {
  wxSize client;
  bool maximized = false;
};

// The one file that holds the size and the reader, read and written: VRENWindow.ini
// in the working folder, made absolute, since wxFileConfig takes a relative name as
// one in the user's home folder (%APPDATA% on Windows).
std::filesystem::path WindowFile(const std::filesystem::path& workDir) {
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(workDir / kWindowFileName, ec);
  return ec ? workDir / kWindowFileName : file;
}

wxString WindowFileText(const std::filesystem::path& workDir) {
  return ui::U8(base::PathToUtf8(WindowFile(workDir)));
}

// The window's file for reading; nothing when there is none.
std::unique_ptr<wxFileConfig> OpenWindowFile(const std::filesystem::path& workDir) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(WindowFile(workDir), ec)) return nullptr;
  return std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, WindowFileText(workDir),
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
  wxFileConfig config(wxEmptyString, wxEmptyString, WindowFileText(workDir), wxEmptyString,
                      wxCONFIG_USE_LOCAL_FILE);
  config.Write("/WorkFrame/Width", static_cast<long>(size.client.x));
  config.Write("/WorkFrame/Height", static_cast<long>(size.client.y));
  config.Write("/WorkFrame/Maximized", size.maximized);
  config.Flush();
}

// The language and the recent bundles, kept in the same file as the size.
ui::Language ReadLanguage(const std::filesystem::path& workDir) {
  const std::unique_ptr<wxFileConfig> config = OpenWindowFile(workDir);
  wxString code;
  if (!config || !config->Read("/WorkFrame/Language", &code)) return ui::Language::kChinese;
  return ui::LanguageFromCode(ui::ToU8(code)).value_or(ui::Language::kChinese);
}

std::vector<std::string> ReadRecent(const std::filesystem::path& workDir) {
  std::vector<std::string> recent;
  const std::unique_ptr<wxFileConfig> config = OpenWindowFile(workDir);
  if (!config) return recent;
  for (size_t i = 0; i < WorkFrame::kRecentCount; ++i) {
    wxString path;
    if (config->Read(wxString::Format("/Recent/File%zu", i + 1), &path) && !path.empty()) {
      recent.push_back(ui::ToU8(path));
    }
  }
  return recent;
}

void WriteChoices(const std::filesystem::path& workDir, ui::Language language,
                  const std::vector<std::string>& recent) {
  wxFileConfig config(wxEmptyString, wxEmptyString, WindowFileText(workDir), wxEmptyString,
                      wxCONFIG_USE_LOCAL_FILE);
  config.Write("/WorkFrame/Language", wxString(ui::LanguageCode(language)));
  config.DeleteGroup("/Recent");
  for (size_t i = 0; i < recent.size(); ++i) {
    config.Write(wxString::Format("/Recent/File%zu", i + 1), ui::U8(recent[i]));
  }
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

std::map<std::string, std::string> ExportNames(const std::filesystem::path& workDir,
                                               std::ostream& err) {
  const std::unique_ptr<wxFileConfig> config = OpenWindowFile(workDir);
  wxString value;
  if (!config || !config->Read("/exportNames", &value) || value.empty()) return {};
  const std::filesystem::path file = workDir / base::PathFromUtf8(ui::ToU8(value));
  try {
    return batch::ReadNamesFile(base::PathToUtf8(file));
  } catch (const std::exception& e) {
    err << "vren: " << kWindowFileName << ": exportNames: " << e.what()
        << "; the pictures keep the bundles' names\n";
    return {};
  }
}

WorkFrame::WorkFrame(const Shell& shell) : shell_(shell) {
  ui::SetLanguage(ReadLanguage(shell_.workDir));
  recent_ = ReadRecent(shell_.workDir);
  shell_.env.imported = [this](const std::string& path) { RememberBundle(path); };
  Create(nullptr, wxID_ANY, ui::U8(ui::Say(ui::Text::kWindowTitle)));
  auto* FramePanel = new wxPanel(this);
  frame_panel_ = FramePanel;
  PanelBook = new wxNotebook(FramePanel, wxID_ANY, wxDefaultPosition, wxSize(1311, 625));
  PanelBook->SetBackgroundColour(wxColour("#F0F0F0"));
  PaintingPanel = new painting::PaintingFrame(PanelBook, shell_.env);
  PaintingfacePanel = new face::PaintingfaceFrame(PanelBook, shell_.env);
  PanelBook->AddPage(PaintingPanel, ui::U8(ui::Say(ui::Text::kTabPainting)));
  PanelBook->AddPage(PaintingfacePanel, ui::U8(ui::Say(ui::Text::kTabFace)));

  PanelBook->SetMinSize(wxDefaultSize);  // the pages decide
  BuildMenuBar();
  BindMenus();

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

  // A folder dropped on a tab, or around them, is a batch export's source.
  FramePanel->SetDropTarget(new ui::FileDrop(FramePanel, [](const std::vector<wxString>&) {}));
  Bind(ui::EVT_FOLDER_DROPPED, [this](wxCommandEvent& e) {
    ui::RunHandler("DropFolder", [&] { ShowBatchExport(ui::ToU8(e.GetString())); });
  });

  Bind(wxEVT_CLOSE_WINDOW,
       [this](wxCloseEvent& e) { ui::RunHandler("OnClose", [&] { OnClose(e); }); });
}

void WorkFrame::BuildMenuBar() {
  using ui::Say;
  using ui::Text;
  auto item = [](Text key, const char* shortcut = "") {
    return ui::U8(Say(key) + (*shortcut ? std::string("\t") + shortcut : std::string()));
  };
  auto* file = new wxMenu;
  file->Append(wxID_OPEN, item(Text::kMenuImport, "Ctrl+O"));
  auto* recent = new wxMenu;
  for (size_t i = 0; i < recent_.size(); ++i) {
    recent->Append(kRecentFirstId + static_cast<int>(i),
                   ui::U8(std::to_string(i + 1) + "  " + recent_[i]));
  }
  if (recent_.empty()) recent->Append(kRecentFirstId, item(Text::kMenuRecentNone))->Enable(false);
  file->AppendSubMenu(recent, item(Text::kMenuRecent));
  file->Append(wxID_SAVE, item(Text::kMenuSave, "Ctrl+S"));
  file->Append(wxID_SAVEAS, item(Text::kMenuSaveAs, "Ctrl+Shift+S"));
  file->Append(kSaveMainPaintingId, item(Text::kMenuSaveMainPainting));
  file->Append(kOpenFolderId, item(Text::kMenuOpenFolder, "Ctrl+Shift+O"));
  file->AppendSeparator();
  file->Append(kBatchExportId, item(Text::kMenuBatchExport, "Ctrl+E"));
  file->AppendSeparator();
  file->Append(wxID_EXIT, item(Text::kMenuQuit, "Ctrl+Q"));
  auto* edit = new wxMenu;
  edit->Append(kCopyPictureId, item(Text::kMenuCopy, "Ctrl+C"));
  auto* view = new wxMenu;
  view->Append(wxID_ZOOM_FIT, item(Text::kMenuFit, "Ctrl+0"));
  view->Append(wxID_ZOOM_100, item(Text::kMenuActualSize, "Ctrl+1"));
  view->Append(wxID_ZOOM_IN, item(Text::kMenuZoomIn, "Ctrl+="));
  view->Append(wxID_ZOOM_OUT, item(Text::kMenuZoomOut, "Ctrl+-"));
  // Each language by its own name, so that it is found whatever is shown.
  auto* language = new wxMenu;
  language->AppendRadioItem(kChineseId, ui::U8(ui::LanguageName(ui::Language::kChinese)));
  language->AppendRadioItem(kEnglishId, ui::U8(ui::LanguageName(ui::Language::kEnglish)));
  language->Check(ui::CurrentLanguage() == ui::Language::kEnglish ? kEnglishId : kChineseId, true);
  auto* help = new wxMenu;
  help->Append(wxID_ABOUT, item(Text::kMenuAbout, "F1"));
  auto* bar = new wxMenuBar;
  bar->Append(file, item(Text::kMenuFile));
  bar->Append(edit, item(Text::kMenuEdit));
  bar->Append(view, item(Text::kMenuView));
  bar->Append(language, item(Text::kMenuLanguage));
  bar->Append(help, item(Text::kMenuHelp));
  wxMenuBar* old = GetMenuBar();
  SetMenuBar(bar);
  delete old;
}

void WorkFrame::BindMenus() {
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
  // 保存主立绘 is enabled while the face tab has a main painting.
  Bind(
      wxEVT_UPDATE_UI,
      [this](wxUpdateUIEvent& e) { e.Enable(PaintingfacePanel->HasMainPainting()); },
      kSaveMainPaintingId);
  on(kBatchExportId, "BatchExport", [this] { ShowBatchExport(); });
  on(kOpenFolderId, "OpenFolder", [this] { PressInCurrentTab(&TabButtons::folder); });
  on(wxID_EXIT, "Quit", [this] { Close(); });
  on(kCopyPictureId, "CopyPicture", [this] { CopyPicture(); });
  on(wxID_ZOOM_FIT, "ZoomToFit", [this] { CurrentPreview().ZoomToFit(); });
  on(wxID_ZOOM_100, "ZoomActualSize", [this] { CurrentPreview().ZoomActualSize(); });
  on(wxID_ZOOM_IN, "ZoomIn", [this] { CurrentPreview().ZoomBy(1.25); });
  on(wxID_ZOOM_OUT, "ZoomOut", [this] { CurrentPreview().ZoomBy(1 / 1.25); });
  on(kChineseId, "Language", [this] { ChooseLanguage(ui::Language::kChinese); });
  on(kEnglishId, "Language", [this] { ChooseLanguage(ui::Language::kEnglish); });
  for (size_t i = 0; i < kRecentCount; ++i) {
    on(kRecentFirstId + static_cast<int>(i), "OpenRecent", [this, i] { OpenRecent(i); });
  }
  on(wxID_ABOUT, "About", [this] {
    wxMessageDialog about(this, ui::U8(AboutText()), ui::U8(ui::Say(ui::Text::kAboutTitle)),
                          wxOK | wxICON_INFORMATION);
    about.SetOKLabel(ui::U8(ui::Say(ui::Text::kOk)));
    about.ShowModal();
  });
}

void WorkFrame::ChooseLanguage(ui::Language language) {
  ui::SetLanguage(language);
  ApplyTexts();
  WriteChoices(shell_.workDir, ui::CurrentLanguage(), recent_);
}

void WorkFrame::ApplyTexts() {
  SetTitle(ui::U8(ui::Say(ui::Text::kWindowTitle)));
  PanelBook->SetPageText(0, ui::U8(ui::Say(ui::Text::kTabPainting)));
  PanelBook->SetPageText(1, ui::U8(ui::Say(ui::Text::kTabFace)));
  PaintingPanel->ApplyTexts();
  PaintingfacePanel->ApplyTexts();
  if (batch_export_) batch_export_->ApplyTexts();
  BuildMenuBar();
  // The texts of the other language take another room: the least size follows.
  const wxSize least = frame_panel_->GetSizer()->ComputeFittingClientSize(frame_panel_);
  SetMinClientSize(least);
  const wxSize client = GetClientSize();
  if (client.x < least.x || client.y < least.y) {
    SetClientSize(wxSize(std::max(client.x, least.x), std::max(client.y, least.y)));
  }
  Layout();
}

void WorkFrame::RememberBundle(const std::string& path) {
  std::erase(recent_, path);
  recent_.insert(recent_.begin(), path);
  if (recent_.size() > kRecentCount) recent_.resize(kRecentCount);
  WriteChoices(shell_.workDir, ui::CurrentLanguage(), recent_);
  // The menu is rebuilt once the import's handler has returned.
  CallAfter([this] { BuildMenuBar(); });
}

void WorkFrame::OpenRecent(size_t i) {
  if (i >= recent_.size()) return;
  const wxString path = ui::U8(recent_[i]);
  if (PanelBook->GetSelection() == 1) {
    PaintingfacePanel->ImportBundle(path);
  } else {
    PaintingPanel->ImportBundle(path);
  }
}

void WorkFrame::CopyPicture() {
  // Ctrl+C in a log or a text field copies its selected text, as everywhere.
  if (auto* text = dynamic_cast<wxTextCtrl*>(FindFocus()); text && text->CanCopy()) {
    text->Copy();
    return;
  }
  const std::optional<img::Image> picture = PanelBook->GetSelection() == 1
                                                ? PaintingfacePanel->CurrentPicture()
                                                : PaintingPanel->CurrentPicture();
  if (!picture) {
    shell_.env.chooser.Tell(this, ui::U8(ui::Say(ui::Text::kDialogTitle)),
                            ui::U8(ui::Say(ui::Text::kNothingToCopy)));
    return;
  }
  if (!wxTheClipboard->Open()) {
    shell_.env.chooser.Tell(this, ui::U8(ui::Say(ui::Text::kDialogTitle)),
                            ui::U8(ui::Say(ui::Text::kClipboardBusy)));
    return;
  }
  wxTheClipboard->SetData(new wxBitmapDataObject(preview::BitmapFromRgba(*picture)));
  wxTheClipboard->Close();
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

BatchExportDialog& WorkFrame::ShowBatchExport(const std::optional<std::string>& folder) {
  if (!batch_export_) batch_export_ = new BatchExportDialog(this, shell_.env, shell_.workDir);
  if (folder) batch_export_->SetSource(*folder);
  batch_export_->Show();
  batch_export_->Raise();
  return *batch_export_;
}

preview::PreviewCanvas& WorkFrame::CurrentPreview() {
  if (PanelBook->GetSelection() == 1) return *PaintingfacePanel->PreviewView;
  return *PaintingPanel->PreviewView;
}

std::string WorkFrame::AboutText() const {
  std::string text = ui::Say(ui::Text::kAboutSummary, {Version()}) + "\n\n";
  if (const auto guide = GuideFile(base::ProgramFolder())) {
    text += ui::Say(ui::Text::kAboutGuide, {base::PathToUtf8(*guide)}) + "\n\n";
  }
  text += ui::Say(ui::Text::kAboutCommandLine);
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
  // Unsaved work of either tab is dropped only when the user says so.
  if (event.CanVeto() &&
      (!PaintingPanel->MayDropWork(std::nullopt) || !PaintingfacePanel->MayDropWork(std::nullopt))) {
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
