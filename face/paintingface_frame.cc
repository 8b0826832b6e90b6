#include "face/paintingface_frame.h"

#include <wx/sizer.h>

#include "base/data_error.h"
#include "preview/open_folder.h"
#include "preview/placeholder.h"
#include "preview/preview_canvas.h"
#include "ui/spin_text.h"
#include "ui/tab_layout.h"
#include "ui/file_drop.h"
#include "ui/handler_guard.h"

namespace face {

PaintingfaceFrame::PaintingfaceFrame(wxWindow* parent, const ui::TabEnv& env)
    : wxPanel(parent),
      PaintingConfigs(env.PaintingConfigs),
      PaintingfaceConfigs(env.PaintingfaceConfigs),
      InitImg(env.InitImg),
      InitImgPre(env.InitImgPre),
      chooser_(env.chooser),
      launcher_(env.launcher),
      reader_(env.reader),
      merged_(env.merged),
      imported_(env.imported),
      feedback_(this, env.chooser) {
  // The texts are set by ApplyTexts, in the window's language (boxes and pages get
  // theirs at once: GTK sizes a box or tab by its first title).
  Sub_TaskFile = new wxStaticBox(this, wxID_ANY, ui::U8(ui::Say(ui::Text::kBoxFaceFiles)));
  LoadFileButton = new wxButton(Sub_TaskFile, wxID_ANY, wxEmptyString);
  TaskTitle = new wxStaticText(Sub_TaskFile, wxID_ANY, wxEmptyString);
  TaskLabel = new wxStaticText(Sub_TaskFile, wxID_ANY, wxEmptyString);
  StatusTitle = new wxStaticText(Sub_TaskFile, wxID_ANY, wxEmptyString);
  StatusLabel = new wxStaticText(Sub_TaskFile, wxID_ANY, wxEmptyString);
  PaintingFromBundleButton = new wxButton(Sub_TaskFile, wxID_ANY, wxEmptyString);
  PaintingFromBundleButton->Disable();
  FileNoteBook = new wxNotebook(Sub_TaskFile, wxID_ANY, wxDefaultPosition, wxSize(357, 178));
  ProcessInfo = new wxTextCtrl(FileNoteBook, wxID_ANY, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE);
  ProcessInfoLog = ui::TextCtrlLog(ProcessInfo);
  auto* SpinPanel = new wxPanel(FileNoteBook);
  CorrectCheckBox = new wxCheckBox(SpinPanel, wxID_ANY, wxEmptyString);
  CorrectCheckBox->SetValue(PaintingfaceConfigs.IsCorrection.value_or(false));
  CorrectCheckBox->Disable();
  GroupCorrectCB = new wxCheckBox(SpinPanel, wxID_ANY, wxEmptyString);
  GroupCorrectCB->Disable();
  ExtraCorrectCB = new wxCheckBox(SpinPanel, wxID_ANY, wxEmptyString);
  ExtraCorrectCB->Disable();
  // The spin controls take the toolkit's best size, so their buttons are whole.
  ExtraSpinX = new wxSpinCtrl(SpinPanel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                              wxDefaultSize, wxTE_PROCESS_ENTER, 0, 100, 0);
  ExtraSpinX->Disable();
  ExtraSpinY = new wxSpinCtrl(SpinPanel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                              wxDefaultSize, wxTE_PROCESS_ENTER, 0, 100, 0);
  ExtraSpinY->Disable();
  for (wxSpinCtrl* spin : {ExtraSpinX, ExtraSpinY}) {
    // Room for five digits and a sign beside whole +/- buttons.
    spin->SetInitialSize(spin->GetSizeFromTextSize(spin->GetTextExtent("-0000").x));
  }
  auto* BracketL = new wxStaticText(SpinPanel, wxID_ANY, "(");
  auto* Comma = new wxStaticText(SpinPanel, wxID_ANY, ",");
  auto* BracketR = new wxStaticText(SpinPanel, wxID_ANY, ")");
  {
    // The row of the extra correction reads: 额外补正: ( X , Y )
    auto* checks = new wxBoxSizer(wxHORIZONTAL);
    checks->Add(CorrectCheckBox, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    checks->Add(GroupCorrectCB, 0, wxALIGN_CENTER_VERTICAL);
    auto* extra = new wxBoxSizer(wxHORIZONTAL);
    extra->Add(ExtraCorrectCB, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    extra->Add(BracketL, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    extra->Add(ExtraSpinX, 0, wxALIGN_CENTER_VERTICAL);
    extra->Add(Comma, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    extra->Add(ExtraSpinY, 0, wxALIGN_CENTER_VERTICAL);
    extra->Add(BracketR, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    rows->Add(checks, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    rows->Add(extra, 0, wxALL, 12);
    ui::SetPageRows(SpinPanel, rows);
  }
  FileNoteBook->SetMinSize(wxSize(-1, ui::kTabNotebookMinHeight));
  FileNoteBook->AddPage(ProcessInfo, ui::U8(ui::Say(ui::Text::kLogPage)));
  FileNoteBook->AddPage(SpinPanel, ui::U8(ui::Say(ui::Text::kCorrectionPage)));

  Sub_Painting = new wxStaticBox(this, wxID_ANY, ui::U8(ui::Say(ui::Text::kBoxFaces)));
  LoadPaintingButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  LoadFaceFileButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  LoadFace2DButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  InfoNotebook = new wxNotebook(Sub_Painting, wxID_ANY, wxDefaultPosition, wxSize(357, 174));
  InfoNotebook->SetMinSize(wxSize(-1, ui::kTabNotebookMinHeight));
  InfoNotebook->SetBackgroundColour(wxColour("#FFFFFF"));
  FaceProcessInfo = new wxTextCtrl(InfoNotebook, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE);
  FaceProcessInfoLog = ui::TextCtrlLog(FaceProcessInfo);
  FaceListBox = new ui::ColourListBox(InfoNotebook);
  InfoNotebook->AddPage(FaceProcessInfo, ui::U8(ui::Say(ui::Text::kLogPage)));
  InfoNotebook->AddPage(FaceListBox, ui::U8(ui::Say(ui::Text::kFaceListPage)));
  LoadFace2DButton->Disable();
  LoadFaceFileButton->Disable();
  Sub_Painting->Disable();

  PreviewBook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(872, 570));
  PreviewPanel = new wxPanel(PreviewBook);
  PreviewPanel->SetBackgroundColour(wxColour("#FFFFFF"));
  PreviewView = std::make_unique<preview::PreviewCanvas>(PreviewPanel);
  PreviewView->OnViewChanged([this] { ui::ShowZoom(PreviewBook, *PreviewView); });
  PreviewBook->AddPage(PreviewPanel, ui::U8(ui::Say(ui::Text::kPreviewPageZoom, {"100"})));
  PreviewImage = InitImgPre;
  PreviewPanel->Refresh();

  SaveButton = new wxButton(this, wxID_ANY, wxEmptyString);
  SaveButton->Disable();
  OpenFolderButton = new wxButton(this, wxID_ANY, wxEmptyString);
  SaveAllButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  SaveAllButton->Disable();
  ApplyTexts();

  wxStaticBoxSizer* upper = ui::BoxSizer(Sub_TaskFile);
  {
    auto* labels = new wxFlexGridSizer(2, wxSize(8, 4));
    for (wxWindow* label : {TaskTitle, TaskLabel, StatusTitle, StatusLabel}) labels->Add(label);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(LoadFileButton, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(labels, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    row->AddStretchSpacer();
    row->Add(PaintingFromBundleButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    upper->Add(row, 0, wxEXPAND | wxALL, 8);
  }
  upper->Add(FileNoteBook, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  wxStaticBoxSizer* lower = ui::BoxSizer(Sub_Painting);
  {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {LoadPaintingButton, LoadFaceFileButton, LoadFace2DButton}) {
      row->Add(button, 1, wxEXPAND | (button == LoadPaintingButton ? 0 : wxLEFT), 8);
    }
    lower->Add(row, 0, wxEXPAND | wxALL, 8);
    auto* save_all = new wxBoxSizer(wxHORIZONTAL);
    save_all->AddStretchSpacer();
    save_all->Add(SaveAllButton, 0);
    lower->Add(save_all, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  }
  lower->Add(InfoNotebook, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  ui::LayOutTab(this, upper, lower, SaveButton, OpenFolderButton, PreviewBook,
                preview::kPreviewWidth, preview::kPreviewHeight);

  auto face_log = [this]() -> base::LogSink& { return FaceLog(); };
  auto analysis_log = [this]() -> base::LogSink& { return AnalysisLog(); };
  auto correction = [this, face_log](wxCommandEvent& e) {
    ui::RunReported("ApplyCorrection", feedback_, face_log, ui::Text::kFailCorrection, false,
                    [&] { ApplyCorrection(e); });
  };
  PreviewPanel->Bind(wxEVT_ERASE_BACKGROUND, [this](wxEraseEvent& e) {
    ui::RunHandler("DoNothing", [&] { DoNothing(e); });
  });
  PreviewPanel->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
    ui::RunHandler("RefreshPreview", [&] { RefreshPreview(e); });
  });
  ui::BindReported(LoadFileButton, wxEVT_BUTTON, "LoadFile", feedback_, analysis_log,
                   ui::Text::kFailImport, true, [this](wxCommandEvent& e) { LoadFile(e); });
  CorrectCheckBox->Bind(wxEVT_CHECKBOX, correction);
  GroupCorrectCB->Bind(wxEVT_CHECKBOX, correction);
  ExtraCorrectCB->Bind(wxEVT_CHECKBOX, correction);
  ui::BindReported(LoadPaintingButton, wxEVT_BUTTON, "LoadPainting", feedback_, face_log,
                   ui::Text::kFailMainPainting, true,
                   [this](wxCommandEvent& e) { LoadPainting(e); });
  ui::BindReported(PaintingFromBundleButton, wxEVT_BUTTON, "LoadPaintingFromBundle", feedback_,
                   face_log, ui::Text::kFailMainPainting, true,
                   [this](wxCommandEvent& e) { LoadPaintingFromBundle(e); });
  ui::BindReported(LoadFaceFileButton, wxEVT_BUTTON, "LoadPaintingface_File", feedback_, face_log,
                   ui::Text::kFailFaceBundle, true,
                   [this](wxCommandEvent& e) { LoadPaintingface_File(e); });
  ui::BindReported(LoadFace2DButton, wxEVT_BUTTON, "LoadPaintingface_2D", feedback_, face_log,
                   ui::Text::kFailFaceImage, true,
                   [this](wxCommandEvent& e) { LoadPaintingface_2D(e); });
  ui::BindReported(FaceListBox, wxEVT_LISTBOX, "SwitchPreview", feedback_, face_log,
                   ui::Text::kFailShowFace, false, [this](wxCommandEvent&) { SwitchPreview(); });
  ui::BindReported(SaveButton, wxEVT_BUTTON, "SaveTo", feedback_, face_log, ui::Text::kFailSave, true,
                   [this](wxCommandEvent& e) { SaveTo(e); });
  ui::BindReported(SaveAllButton, wxEVT_BUTTON, "SaveAllFaces", feedback_, face_log,
                   ui::Text::kFailSave, true, [this](wxCommandEvent& e) { SaveAllFaces(e); });
  ui::BindReported(OpenFolderButton, wxEVT_BUTTON, "OpenFolder", feedback_, analysis_log,
                   ui::Text::kFailFileManager, false,
                   [this](wxCommandEvent& e) { OpenFolder(e); });
  // Value changes and Enter of the spin controls travel up to the panel. A number
  // typed outside a spin control's range is brought into it first, when Enter is
  // pressed or the control loses the focus.
  Bind(wxEVT_TEXT_ENTER, [correction](wxCommandEvent& e) {
    if (auto* spin = dynamic_cast<wxSpinCtrl*>(e.GetEventObject())) ui::ClampSpinText(spin);
    correction(e);
  });
  for (wxSpinCtrl* spin : {ExtraSpinX, ExtraSpinY}) {
    spin->Bind(wxEVT_KILL_FOCUS, [spin](wxFocusEvent& e) {
      ui::ClampSpinText(spin);
      e.Skip();
    });
  }
  Bind(wxEVT_SPINCTRL, [this, face_log](wxSpinEvent& e) {
    ui::RunReported("ApplyCorrection", feedback_, face_log, ui::Text::kFailCorrection, false,
                    [&] { ApplyCorrection(e); });
  });

  // Dropped files: bundles are imported; a picture on the preview is the main
  // painting; a folder goes to the main window's batch export.
  auto drop = [this, analysis_log](bool on_preview) {
    return new ui::FileDrop(on_preview ? static_cast<wxWindow*>(PreviewPanel) : this,
                            [this, analysis_log, on_preview](const std::vector<wxString>& files) {
      ui::RunReported("DropFiles", feedback_, analysis_log, ui::Text::kFailDrop, true,
                      [&] { DropFiles(files, on_preview); });
    });
  };
  SetDropTarget(drop(false));
  PreviewPanel->SetDropTarget(drop(true));
}

base::LogSink& PaintingfaceFrame::FaceLog() {
  InfoNotebook->SetSelection(0);
  return FaceProcessInfoLog;
}

base::LogSink& PaintingfaceFrame::AnalysisLog() {
  FileNoteBook->SetSelection(0);
  return ProcessInfoLog;
}

int PaintingfaceFrame::DropFiles(const std::vector<wxString>& files, bool on_preview) {
  for (const wxString& f : files) {
    if (!ui::IsPictureFile(f)) return ImportBundle(f);  // the first bundle among them
  }
  if (files.empty()) return 0;
  if (!on_preview) {
    throw base::DataError(ui::English(ui::Text::kDropMainOnPreview));
  }
  if (!Sub_Painting->IsEnabled()) {
    throw base::DataError(ui::English(ui::Text::kDropBundleFirst));
  }
  return LoadMainPainting(files.front());
}

int PaintingfaceFrame::LoadFile(wxCommandEvent&) {
  const std::optional<wxString> path = chooser_.ChooseFile(
      this, ui::U8(ui::Say(ui::Text::kDialogImport)), ui::FolderArg(PaintingfaceConfigs.filesPath),
      wxEmptyString);
  if (!path) return 0;
  return ImportBundle(*path);
}

int PaintingfaceFrame::ImportBundle(const wxString& path) {
  // The file is looked at before the user is asked to drop anything for it.
  PaintingfaceConfigs.Update(ui::FolderOf(path));
  if (!ui::BundleFileAccepted(feedback_, AnalysisLog(), path, ui::Text::kPictureHintFace)) {
    return -1;
  }
  if (!MayDropWork(ui::FileNameOf(path))) return 0;
  InfoNotebook->SetSelection(0);
  const int result =
      ui::RunTask(TaskLabel, ui::FileNameOf(path), [&] { return Paintingface(ui::ToU8(path)); });
  if (result == 0 && imported_) imported_(ui::ToU8(path));
  return result;
}

int PaintingfaceFrame::OpenFolder(wxCommandEvent&) {
  ui::OpenFolderOrTell(launcher_, feedback_, AnalysisLog(), FileName,
                       PaintingConfigs.paintingPath);
  return 0;
}

bool PaintingfaceFrame::UnsavedFaces() const { return SaveButton->IsEnabled() && !saved_; }

bool PaintingfaceFrame::MayDropWork(const std::optional<std::string>& importing) {
  if (!UnsavedFaces()) return true;
  return feedback_.Ask(importing
                           ? ui::Say(ui::Text::kAskImportUnsavedFaces, {ABBasename, *importing})
                           : ui::Say(ui::Text::kAskCloseUnsavedFaces, {ABBasename}));
}

std::optional<img::Image> PaintingfaceFrame::CurrentPicture() const {
  if (!CheckList.empty() && CheckList[0]) return PaintingWithFace;
  return std::nullopt;
}

void PaintingfaceFrame::ShowStatus() {
  using ui::Text;
  if (!grouped_shown_) {
    StatusLabel->SetForegroundColour(wxColour("#000000"));
    StatusLabel->SetLabel(ui::U8(ui::Say(Text::kNotAvailable)));
  } else if (*grouped_shown_) {
    StatusLabel->SetForegroundColour(wxColour("#BB0011"));
    StatusLabel->SetLabel(ui::U8(ui::Say(Text::kNeeded)));
  } else {
    StatusLabel->SetForegroundColour(wxColour("#248C18"));
    StatusLabel->SetLabel(ui::U8(ui::Say(Text::kNotNeeded)));
  }
}

void PaintingfaceFrame::ApplyTexts() {
  using ui::Say;
  using ui::Text;
  auto set = [](wxWindow* w, Text key) { w->SetLabel(ui::U8(Say(key))); };
  auto tip = [](wxWindow* w, Text key) { w->SetToolTip(ui::U8(Say(key))); };
  set(Sub_TaskFile, Text::kBoxFaceFiles);
  set(LoadFileButton, Text::kImportButton);
  set(TaskTitle, Text::kCurrentTask);
  ui::RelabelIdle(TaskLabel);  // a file name stays
  set(StatusTitle, Text::kNeedsMerging);
  ShowStatus();
  set(PaintingFromBundleButton, Text::kMainFromBundle);
  tip(PaintingFromBundleButton, Text::kTipMainFromBundle);
  set(CorrectCheckBox, Text::kGeneralCorrection);
  tip(CorrectCheckBox, Text::kTipGeneralCorrection);
  set(GroupCorrectCB, Text::kMergeCorrection);
  tip(GroupCorrectCB, Text::kTipMergeCorrection);
  set(ExtraCorrectCB, Text::kExtraCorrection);
  tip(ExtraCorrectCB, Text::kTipExtraCorrection);
  FileNoteBook->SetPageText(0, ui::U8(Say(Text::kLogPage)));
  FileNoteBook->SetPageText(1, ui::U8(Say(Text::kCorrectionPage)));
  set(Sub_Painting, Text::kBoxFaces);
  set(LoadPaintingButton, Text::kImportMain);
  set(LoadFaceFileButton, Text::kImportFaceFile);
  set(LoadFace2DButton, Text::kImportFacePicture);
  InfoNotebook->SetPageText(0, ui::U8(Say(Text::kLogPage)));
  InfoNotebook->SetPageText(1, ui::U8(Say(Text::kFaceListPage)));
  ui::ShowZoom(PreviewBook, *PreviewView);
  set(SaveButton, Text::kSaveButton);
  set(SaveAllButton, Text::kSaveAll);
  tip(SaveAllButton, Text::kTipSaveAll);
  set(OpenFolderButton, Text::kOpenFolderButton);
  ui::RefitPage(ExtraSpinX->GetParent(), this);
  Layout();
}

int PaintingfaceFrame::RefreshPreview(wxPaintEvent&) {
  PreviewView->Paint(PreviewImage);
  return 0;
}

int PaintingfaceFrame::DoNothing(wxEraseEvent&) { return 0; }

}  // namespace face
