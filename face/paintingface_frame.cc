/*
 * Builds the tab where faces are pasted onto a main painting, and connects its controls to the
 * handlers. Work goes through stages that unlock one another: importing a bundle creates Job and
 * enables the lower box, a main painting enables the corrections and the face buttons, and faces
 * enable saving. Handlers reach the shared state through CurrentJob, which throws while there is
 * no job, and they run inside reporting wrappers that are given a log and a failure text. The
 * enabled state of controls is itself used as state, for instance to tell whether there are faces
 * to save.
 */
#include "face/paintingface_frame.h"

#include <wx/sizer.h>

#include "base/data_error.h"
#include "ui/file_drop.h"
#include "ui/spin_text.h"
#include "ui/tab_layout.h"

namespace face {

// The order matters: controls are created with empty labels, ApplyTexts fills them in, and the
// layout and the bindings then use the finished controls. SaveAllButton needs Sub_Painting as its
// parent, so it comes after CreateFaceControls, and it must exist before ApplyTexts labels it.
PaintingfaceFrame::PaintingfaceFrame(wxWindow* parent, const ui::TabEnv& env)
    : ui::TabFrame(parent, env,
                   {ui::Text::kBoxFaceFiles, ui::Text::kBoxFaces, ui::Text::kPictureHintFace}) {
  CreateTaskControls();
  CreateFaceControls();
  CreatePreviewAndButtons();
  SaveAllButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  SaveAllButton->Disable();
  ApplyTexts();
  LayOutBoxes();
  BindHandlers();
}

void PaintingfaceFrame::CreateTaskControls() {
  CreateTaskBox();
  StatusTitle = new wxStaticText(Sub_TaskFile, wxID_ANY, wxEmptyString);
  StatusLabel = new wxStaticText(Sub_TaskFile, wxID_ANY, wxEmptyString);
  PaintingFromBundleButton = new wxButton(Sub_TaskFile, wxID_ANY, wxEmptyString);
  // This button sits in the upper box, so disabling Sub_Painting does not cover it; a successful
  // import enables it separately.
  PaintingFromBundleButton->Disable();
  CreateLogBook();
  // The correction page is created as a child of FileNoteBook, so the notebook must exist by now.
  // It becomes page 1, after the log, and other code selects it by that number.
  AddLogPages(CreateCorrectionPage(), ui::Text::kCorrectionPage);
}

// Everything on this page starts disabled, because a correction means nothing before a main
// painting is loaded. UseMainPainting enables the check boxes, and ApplyCorrection lets the spin
// controls follow the extra one. The general correction alone takes its starting value from the
// settings, here and again in ResetControls.
wxWindow* PaintingfaceFrame::CreateCorrectionPage() {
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
  // The range 0 to 100 is a placeholder until UseMainPainting sets the one that fits the picture.
  // wxTE_PROCESS_ENTER is needed for the Enter handler in BindHandlers to be called.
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
  return SpinPanel;
}

void PaintingfaceFrame::CreateFaceControls() {
  CreateLowerBox();
  LoadPaintingButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  LoadFaceFileButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  LoadFace2DButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  InfoNotebook = new wxNotebook(Sub_Painting, wxID_ANY, wxDefaultPosition, wxSize(357, 174));
  InfoNotebook->SetMinSize(wxSize(-1, ui::kTabNotebookMinHeight));
  InfoNotebook->SetBackgroundColour(wxColour("#FFFFFF"));
  FaceProcessInfo = new wxTextCtrl(InfoNotebook, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE);
  // The log writes into the text control, so it can be set up only once that control exists.
  FaceProcessInfoLog = ui::TextCtrlLog(FaceProcessInfo);
  FaceListBox = new ui::ColourListBox(InfoNotebook);
  // Pages are addressed by number elsewhere: FaceLog selects 0 and PasteFace selects 1. Changing
  // the order of these two calls would show the wrong page.
  InfoNotebook->AddPage(FaceProcessInfo, ui::U8(ui::Say(ui::Text::kLogPage)));
  InfoNotebook->AddPage(FaceListBox, ui::U8(ui::Say(ui::Text::kFaceListPage)));
  // Disabled one by one although the whole box is disabled below: an import enables the box, and
  // these two must still wait for a main painting. LoadPaintingButton has no such lock, so it is
  // the next step open to the user.
  LoadFace2DButton->Disable();
  LoadFaceFileButton->Disable();
  Sub_Painting->Disable();
}

void PaintingfaceFrame::LayOutBoxes() {
  wxStaticBoxSizer* upper = ui::BoxSizer(Sub_TaskFile);
  auto* labels = new wxFlexGridSizer(2, wxSize(8, 4));
  // The grid has two columns and fills row by row, so this order puts each title beside its value:
  // task above, status below.
  for (wxWindow* label : {TaskTitle, TaskLabel, StatusTitle, StatusLabel}) labels->Add(label);
  auto* task = new wxBoxSizer(wxHORIZONTAL);
  task->Add(LoadFileButton, 0, wxALIGN_CENTER_VERTICAL);
  task->Add(labels, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  task->AddStretchSpacer();
  task->Add(PaintingFromBundleButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  upper->Add(task, 0, wxEXPAND | wxALL, 8);
  upper->Add(FileNoteBook, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

  wxStaticBoxSizer* lower = ui::BoxSizer(Sub_Painting);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  for (wxButton* button : {LoadPaintingButton, LoadFaceFileButton, LoadFace2DButton}) {
    // The border width applies just to the sides named in the flags, so the first button gets no
    // gap and the others get 8 pixels on their left. Equal proportions share the row's width
    // evenly.
    buttons->Add(button, 1, wxEXPAND | (button == LoadPaintingButton ? 0 : wxLEFT), 8);
  }
  lower->Add(buttons, 0, wxEXPAND | wxALL, 8);
  auto* save_all = new wxBoxSizer(wxHORIZONTAL);
  save_all->AddStretchSpacer();
  save_all->Add(SaveAllButton, 0);
  lower->Add(save_all, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  // Proportion 1 gives the notebook the spare height of the box, while the button rows keep
  // theirs.
  lower->Add(InfoNotebook, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  LayOut(upper, lower);
}

// Connects the events to the handlers through the reporting wrappers. The lambdas that are bound
// hold their captures by value, since they outlive this function.
void PaintingfaceFrame::BindHandlers() {
  using ui::Text;
  auto face_log = [this]() -> base::LogSink& { return FaceLog(); };
  auto correction = [this, face_log](wxCommandEvent& e) {
    ui::RunReported("ApplyCorrection", feedback_, face_log, Text::kFailCorrection, false,
                    [&] { ApplyCorrection(e); });
  };
  BindCommonHandlers();
  // One handler serves all three boxes, because ApplyCorrection reads every correction control
  // afresh and need not know which one changed.
  CorrectCheckBox->Bind(wxEVT_CHECKBOX, correction);
  GroupCorrectCB->Bind(wxEVT_CHECKBOX, correction);
  ExtraCorrectCB->Bind(wxEVT_CHECKBOX, correction);
  // The handlers of the lower box report to the face log.
  const auto bind = [this, face_log](wxWindow* source, const wxEventTypeTag<wxCommandEvent>& type,
                                     const char* name, Text failed, bool box, auto body) {
    ui::BindReported(source, type, name, feedback_, face_log, failed, box, body);
  };
  bind(LoadPaintingButton, wxEVT_BUTTON, "LoadPainting", Text::kFailMainPainting, true,
       [this](wxCommandEvent& e) { LoadPainting(e); });
  bind(PaintingFromBundleButton, wxEVT_BUTTON, "LoadPaintingFromBundle", Text::kFailMainPainting,
       true, [this](wxCommandEvent& e) { LoadPaintingFromBundle(e); });
  bind(LoadFaceFileButton, wxEVT_BUTTON, "LoadPaintingface_File", Text::kFailFaceBundle, true,
       [this](wxCommandEvent& e) { LoadPaintingface_File(e); });
  bind(LoadFace2DButton, wxEVT_BUTTON, "LoadPaintingface_2D", Text::kFailFaceImage, true,
       [this](wxCommandEvent& e) { LoadPaintingface_2D(e); });
  bind(FaceListBox, wxEVT_LISTBOX, "SwitchPreview", Text::kFailShowFace, false,
       [this](wxCommandEvent&) { SwitchPreview(); });
  bind(SaveButton, wxEVT_BUTTON, "SaveTo", Text::kFailSave, true,
       [this](wxCommandEvent& e) { SaveTo(e); });
  bind(SaveAllButton, wxEVT_BUTTON, "SaveAllFaces", Text::kFailSave, true,
       [this](wxCommandEvent& e) { SaveAllFaces(e); });
  // Value changes and Enter of the spin controls travel up to the panel. A number
  // typed outside a spin control's range is brought into it first, when Enter is
  // pressed or the control loses the focus.
  Bind(wxEVT_TEXT_ENTER, [correction](wxCommandEvent& e) {
    // Text controls other than the spin controls can send this event up too; for them the cast
    // gives null and there is nothing to clamp. Clamping comes before the correction so that the
    // value read is within range.
    if (auto* spin = dynamic_cast<wxSpinCtrl*>(e.GetEventObject())) ui::ClampSpinText(spin);
    correction(e);
  });
  for (wxSpinCtrl* spin : {ExtraSpinX, ExtraSpinY}) {
    // Focus events do not travel up to the parent window, so each spin control needs its own
    // binding, unlike Enter and value changes.
    spin->Bind(wxEVT_KILL_FOCUS, [spin](wxFocusEvent& e) {
      ui::ClampSpinText(spin);
      // Without Skip the control's own focus handling would not run.
      e.Skip();
    });
  }
  Bind(wxEVT_SPINCTRL, [this, face_log](wxSpinEvent& e) {
    // wxSpinEvent derives from wxCommandEvent, so ApplyCorrection can take it as it is.
    ui::RunReported("ApplyCorrection", feedback_, face_log, Text::kFailCorrection, false,
                    [&] { ApplyCorrection(e); });
  });

  // Dropped files: bundles are imported; a picture on the preview is the main
  // painting; a folder goes to the main window's batch export.
  auto drop = [this](bool on_preview) {
    // SetDropTarget takes ownership of the object, so each window gets a new one and nothing here
    // deletes it.
    return new ui::FileDrop(on_preview ? static_cast<wxWindow*>(PreviewPanel) : this,
                            [this, on_preview](const std::vector<wxString>& files) {
                              Guarded("DropFiles", ui::Text::kFailDrop, true,
                                      [&] { DropFiles(files, on_preview); });
                            });
  };
  SetDropTarget(drop(false));
  PreviewPanel->SetDropTarget(drop(true));
}

// Brings the log page to the front as well as returning the log. Code that should leave the
// visible page alone writes to FaceProcessInfoLog directly.
base::LogSink& PaintingfaceFrame::FaceLog() {
  InfoNotebook->SetSelection(0);
  return FaceProcessInfoLog;
}

// The reference points into Job and must not be kept across an import, which replaces the job.
face::FaceJob& PaintingfaceFrame::CurrentJob() {
  if (!Job) throw base::DataError("no face node has been analysed");
  return *Job;
}

// A bundle anywhere among the files wins, wherever it was dropped, and the rest are ignored: a
// picture dropped together with a bundle just imports the bundle. Without a bundle the first file
// is taken as the main painting, which must land on the preview.
void PaintingfaceFrame::DropFiles(const std::vector<wxString>& files, bool on_preview) {
  if (const std::optional<wxString> bundle = ui::FirstBundle(files)) {
    ImportBundle(*bundle);
    return;
  }
  if (files.empty()) return;
  if (!on_preview) {
    throw base::DataError(ui::English(ui::Text::kDropMainOnPreview));
  }
  // Sub_Painting is enabled at the end of a successful import, so this tells the user to import a
  // bundle before CurrentJob would throw its more general message.
  if (!Sub_Painting->IsEnabled()) {
    throw base::DataError(ui::English(ui::Text::kDropBundleFirst));
  }
  LoadMainPainting(files.front());
}

// PasteFace enables SaveButton once painting and faces are both there, and ResetControls disables
// it, so a disabled button means nothing to lose. With the button enabled, the faces count as
// unsaved until job.Saved() has been called.
bool PaintingfaceFrame::UnsavedFaces() const {
  return SaveButton->IsEnabled() && !(Job && Job->saved());
}

// Returns true when the work may be dropped, asking just when there are unsaved faces. A given
// name means that bundle is about to replace the work; no name means the tab is closing, which has
// its own question.
bool PaintingfaceFrame::MayDropWork(const std::optional<std::string>& importing) {
  if (!UnsavedFaces()) return true;
  // Job is used unchecked here, relying on PasteFace having had a job when it enabled SaveButton.
  const std::string& bundle = Job->ab_basename();
  return feedback_.Ask(importing ? ui::Say(ui::Text::kAskImportUnsavedFaces, {bundle, *importing})
                                 : ui::Say(ui::Text::kAskCloseUnsavedFaces, {bundle}));
}

// The check is needed because ResetControls does not clear PaintingWithFace, which may still hold
// the previous job's picture after a new import.
std::optional<img::Image> PaintingfaceFrame::CurrentPicture() const {
  if (HasMainPainting()) return PaintingWithFace;
  return std::nullopt;
}

// grouped_shown_ has three states: empty while no result is shown, true when the layers need
// merging, false when they do not. Text and colour are both derived from it, so ApplyTexts can
// redraw the label without a new analysis.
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

// Sets the texts by key on controls that already exist and leaves their state alone, so it can be
// run again. The page numbers below rely on both notebooks having their two pages.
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
  // New labels can change the width the correction page needs, so it is refitted before the whole
  // tab is laid out. The panel is not kept in a member and is reached as the spin control's
  // parent.
  ui::RefitPage(ExtraSpinX->GetParent(), this);
  Layout();
}

}  // namespace face
