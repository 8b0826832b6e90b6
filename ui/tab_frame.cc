/*
 * Builds the common part of a tab in steps and carries an import from the chosen path to the
 * callback for successful imports. The control pointers stay null until their Create step has run,
 * so CreateTaskBox must precede CreateLogBook, which must precede AddLogPages; binding and layout
 * need the controls to exist. LoadFile merely obtains a path, and ImportBundle then takes it
 * through the hooks of the derived tab. PreviewImage is read at each paint event, so a new picture
 * shows only once PreviewPanel is repainted.
 */
#include "ui/tab_frame.h"

#include <wx/utils.h>

#include "preview/placeholder.h"
#include "ui/file_drop.h"
#include "ui/handler_guard.h"
#include "ui/tab_layout.h"

namespace ui {

TabFrame::TabFrame(wxWindow* parent, const TabEnv& env, Kind kind)
    : wxPanel(parent),
      PaintingConfigs(env.PaintingConfigs),
      PaintingfaceConfigs(env.PaintingfaceConfigs),
      InitImg(env.InitImg),
      InitImgPre(env.InitImgPre),
      chooser_(env.chooser),
      launcher_(env.launcher),
      reader_(env.reader),
      merged_(env.merged),
      feedback_(this, env.chooser),
      kind_(kind),
      imported_(env.imported) {}

void TabFrame::CreateTaskBox() {
  Sub_TaskFile = new wxStaticBox(this, wxID_ANY, U8(Say(kind_.files_box)));
  LoadFileButton = new wxButton(Sub_TaskFile, wxID_ANY, wxEmptyString);
  TaskTitle = new wxStaticText(Sub_TaskFile, wxID_ANY, wxEmptyString);
  TaskLabel = new wxStaticText(Sub_TaskFile, wxID_ANY, wxEmptyString);
}

void TabFrame::CreateLogBook() {
  FileNoteBook = new wxNotebook(Sub_TaskFile, wxID_ANY, wxDefaultPosition, wxSize(357, 178));
  ProcessInfo = new wxTextCtrl(FileNoteBook, wxID_ANY, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE);
  // Until this assignment ProcessInfoLog holds a null control, so nothing may be logged before it.
  ProcessInfoLog = TextCtrlLog(ProcessInfo);
}

void TabFrame::AddLogPages(wxWindow* second, Text second_title) {
  FileNoteBook->SetMinSize(wxSize(-1, kTabNotebookMinHeight));
  // The log has to be added first, because AnalysisLog brings it forward as page 0.
  FileNoteBook->AddPage(ProcessInfo, U8(Say(Text::kLogPage)));
  FileNoteBook->AddPage(second, U8(Say(second_title)));
}

void TabFrame::CreateLowerBox() {
  Sub_Painting = new wxStaticBox(this, wxID_ANY, U8(Say(kind_.lower_box)));
}

void TabFrame::CreatePreviewAndButtons() {
  PreviewBook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(872, 570));
  PreviewPanel = new wxPanel(PreviewBook);
  PreviewPanel->SetBackgroundColour(wxColour("#FFFFFF"));
  PreviewView = std::make_unique<preview::PreviewCanvas>(PreviewPanel);
  // ShowZoom does nothing while the book has no page, so the callback can be set before AddPage.
  PreviewView->OnViewChanged([this] { ShowZoom(PreviewBook, *PreviewView); });
  PreviewImage = InitImgPre;
  PreviewBook->AddPage(PreviewPanel, U8(Say(Text::kPreviewPageZoom, {"100"})));
  PreviewPanel->Refresh();

  SaveButton = new wxButton(this, wxID_ANY, wxEmptyString);
  SaveButton->Disable();
  OpenFolderButton = new wxButton(this, wxID_ANY, wxEmptyString);
}

void TabFrame::BindCommonHandlers() {
  // Handling the erase event without skipping it keeps the default background erase from running
  // before a paint, which would flicker.
  PreviewPanel->Bind(wxEVT_ERASE_BACKGROUND,
                     [this](wxEraseEvent& e) { RunHandler("DoNothing", [&] { DoNothing(e); }); });
  PreviewPanel->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
    RunHandler("RefreshPreview", [&] { RefreshPreview(e); });
  });
  BindHandler(LoadFileButton, wxEVT_BUTTON, "LoadFile", Text::kFailImport, true,
              [this](wxCommandEvent& e) { LoadFile(e); });
  BindHandler(OpenFolderButton, wxEVT_BUTTON, "OpenFolder", Text::kFailFileManager, false,
              [this](wxCommandEvent& e) { OpenFolder(e); });
}

void TabFrame::LayOut(wxSizer* upper, wxSizer* lower) {
  LayOutTab(this, upper, lower, SaveButton, OpenFolderButton, PreviewBook, preview::kPreviewWidth,
            preview::kPreviewHeight);
}

base::LogSink& TabFrame::AnalysisLog() {
  // Merely asking for the log switches the page; writing to ProcessInfoLog directly leaves the
  // front page as it is.
  FileNoteBook->SetSelection(0);
  return ProcessInfoLog;
}

std::optional<wxString> TabFrame::ChooseFile(Text message,
                                             const std::optional<std::string>& folder,
                                             const wxString& filter) {
  return chooser_.ChooseFile(this, U8(Say(message)), FolderArg(folder),
                             filter.empty() ? filter : U8(LocalFilter(ToU8(filter))));
}

void TabFrame::LoadFile(wxCommandEvent&) {
  const std::optional<wxString> path = ChooseFile(Text::kDialogImport, ImportFolder(), "");
  if (path) ImportBundle(*path);
}

// The folder is stored before the checks, so even a refused or declined file changes the tab's
// import folder.
void TabFrame::ImportBundle(const wxString& path) {
  // The file is looked at before the user is asked to drop anything for it.
  RememberImportFolder(FolderOf(path));
  // AnalysisLog() is evaluated for an accepted file too, which brings the log page forward before
  // the analysis writes to it.
  if (!BundleFileAccepted(feedback_, AnalysisLog(), path, kind_.picture_hint)) return;
  if (!MayDropWork(FileNameOf(path))) return;
  wxBusyCursor busy;
  const std::string name = FileNameOf(path);
  const base::Result<void> imported = RunTask(
      TaskLabel, name, ProcessInfoLog, [&] { return Analyse(ToU8(path)); },
      [&](const base::Failure& failure) { ExplainFailedImport(name, failure); });
  // The second test is needed because calling an empty std::function throws.
  if (imported && imported_) imported_(ToU8(path));
}

void TabFrame::OpenFolder(wxCommandEvent&) {
  OpenFolderOrTell(launcher_, feedback_, AnalysisLog(), FileName, PaintingConfigs.paintingPath);
}

void TabFrame::RefreshPreview(wxPaintEvent&) { PreviewView->Paint(PreviewImage); }

void TabFrame::DoNothing(wxEraseEvent&) {}

std::optional<wxString> FirstBundle(const std::vector<wxString>& files) {
  // For a drop of picture, bundle, bundle the second file is returned and the third is ignored.
  for (const wxString& f : files) {
    if (!IsPictureFile(f)) return f;
  }
  return std::nullopt;
}

}  // namespace ui
