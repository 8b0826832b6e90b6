#include "painting/painting_frame.h"

#include "base/data_error.h"
#include "preview/open_folder.h"
#include "preview/placeholder.h"
#include "preview/preview_canvas.h"
#include "ui/tab_layout.h"
#include "ui/file_drop.h"
#include "ui/handler_guard.h"

namespace painting {

PaintingFrame::PaintingFrame(wxWindow* parent, const ui::TabEnv& env)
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
  Sub_TaskFile = new wxStaticBox(this, wxID_ANY, ui::U8(ui::Say(ui::Text::kBoxPaintingFiles)));
  LoadFileButton = new wxButton(Sub_TaskFile, wxID_ANY, wxEmptyString);
  TaskTitle = new wxStaticText(Sub_TaskFile, wxID_ANY, wxEmptyString);
  TaskLabel = new wxStaticText(Sub_TaskFile, wxID_ANY, wxEmptyString);
  FileNoteBook = new wxNotebook(Sub_TaskFile, wxID_ANY, wxDefaultPosition, wxSize(357, 178));
  ProcessInfo = new wxTextCtrl(FileNoteBook, wxID_ANY, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE);
  ProcessInfoLog = ui::TextCtrlLog(ProcessInfo);
  DependenciesBox = new ui::ColourListBox(FileNoteBook);
  FileNoteBook->SetMinSize(wxSize(-1, ui::kTabNotebookMinHeight));
  FileNoteBook->AddPage(ProcessInfo, ui::U8(ui::Say(ui::Text::kLogPage)));
  FileNoteBook->AddPage(DependenciesBox, ui::U8(ui::Say(ui::Text::kDependencyPage)));

  Sub_Painting = new wxStaticBox(this, wxID_ANY, ui::U8(ui::Say(ui::Text::kBoxLayers)));
  LoadPaintingButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  LoadFolderButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  FromBundlesButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  NameTitle = new wxStaticText(Sub_Painting, wxID_ANY, wxEmptyString);
  NameLabel = new wxStaticText(Sub_Painting, wxID_ANY, wxEmptyString);
  NeedsNameBox =
      new ui::ColourListBox(Sub_Painting, wxID_ANY, wxDefaultPosition, wxSize(349, 170));
  NeedsNameBox->SetMinSize(wxSize(-1, ui::kTabNotebookMinHeight));
  Sub_Painting->Disable();

  PreviewBook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(872, 570));
  PreviewPanel = new wxPanel(PreviewBook);
  PreviewPanel->SetBackgroundColour(wxColour("#FFFFFF"));
  PreviewView = std::make_unique<preview::PreviewCanvas>(PreviewPanel);
  PreviewView->OnViewChanged([this] { ui::ShowZoom(PreviewBook, *PreviewView); });
  PreviewImage = InitImgPre;
  PreviewBook->AddPage(PreviewPanel, ui::U8(ui::Say(ui::Text::kPreviewPageZoom, {"100"})));
  PreviewPanel->Refresh();

  SaveButton = new wxButton(this, wxID_ANY, wxEmptyString);
  SaveButton->Disable();
  OpenFolderButton = new wxButton(this, wxID_ANY, wxEmptyString);
  ApplyTexts();

  wxStaticBoxSizer* upper = ui::BoxSizer(Sub_TaskFile);
  upper->Add(ui::BoxRow({LoadFileButton, TaskTitle, TaskLabel}), 0, wxALL, 8);
  upper->Add(FileNoteBook, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  wxStaticBoxSizer* lower = ui::BoxSizer(Sub_Painting);
  {
    // The three ways to load layers in a row, the current layer's name below.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {LoadPaintingButton, LoadFolderButton, FromBundlesButton}) {
      buttons->Add(button, 1, wxEXPAND | (button == LoadPaintingButton ? 0 : wxLEFT), 8);
    }
    lower->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    lower->Add(ui::BoxRow({NameTitle, NameLabel}), 0, wxALL, 8);
  }
  lower->Add(NeedsNameBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  ui::LayOutTab(this, upper, lower, SaveButton, OpenFolderButton, PreviewBook,
                preview::kPreviewWidth, preview::kPreviewHeight);

  PreviewPanel->Bind(wxEVT_ERASE_BACKGROUND, [this](wxEraseEvent& e) {
    ui::RunHandler("DoNothing", [&] { DoNothing(e); });
  });
  PreviewPanel->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
    ui::RunHandler("RefreshPreview", [&] { RefreshPreview(e); });
  });
  using ui::Text;
  BindHandler(LoadFileButton, wxEVT_BUTTON, "LoadFile", Text::kFailImport, true,
              [this](wxCommandEvent& e) { LoadFile(e); });
  BindHandler(LoadPaintingButton, wxEVT_BUTTON, "LoadPainting", Text::kFailPicture, true,
              [this](wxCommandEvent& e) { LoadPainting(e); });
  BindHandler(FromBundlesButton, wxEVT_BUTTON, "LoadFromBundles", Text::kFailFromBundles, true,
              [this](wxCommandEvent& e) { LoadFromBundles(e); });
  BindHandler(LoadFolderButton, wxEVT_BUTTON, "LoadLayerFolder", Text::kFailFolder, true,
              [this](wxCommandEvent& e) { LoadLayerFolder(e); });
  BindHandler(NeedsNameBox, wxEVT_LISTBOX, "ShowSelectedName", Text::kFailSelectLayer, false,
              [this](wxCommandEvent&) { ShowSelectedName(); });
  BindHandler(SaveButton, wxEVT_BUTTON, "Saveto", Text::kFailSave, true,
              [this](wxCommandEvent& e) { Saveto(e); });
  BindHandler(OpenFolderButton, wxEVT_BUTTON, "OpenFolder", Text::kFailFileManager, false,
              [this](wxCommandEvent& e) { OpenFolder(e); });

  // Dropped files: bundles are imported, pictures loaded as the layers they name; a
  // folder goes to the main window's batch export.
  SetDropTarget(new ui::FileDrop(this, [this](const std::vector<wxString>& files) {
    Guarded("DropFiles", ui::Text::kFailDrop, true, [&] { DropFiles(files); });
  }));
}

void PaintingFrame::ApplyTexts() {
  using ui::Say;
  using ui::Text;
  auto set = [](wxWindow* w, Text key) { w->SetLabel(ui::U8(Say(key))); };
  set(Sub_TaskFile, Text::kBoxPaintingFiles);
  set(LoadFileButton, Text::kImportButton);
  set(TaskTitle, Text::kCurrentTask);
  ui::RelabelIdle(TaskLabel);  // a file name stays
  FileNoteBook->SetPageText(0, ui::U8(Say(Text::kLogPage)));
  FileNoteBook->SetPageText(1, ui::U8(Say(Text::kDependencyPage)));
  set(Sub_Painting, Text::kBoxLayers);
  set(LoadPaintingButton, Text::kAddPainting);
  set(LoadFolderButton, Text::kAddFromFolder);
  LoadFolderButton->SetToolTip(ui::U8(Say(Text::kTipAddFromFolder)));
  set(FromBundlesButton, Text::kFromBundles);
  FromBundlesButton->SetToolTip(ui::U8(Say(Text::kTipFromBundles)));
  set(NameTitle, Text::kTargetName);
  if (!Layers) set(NameLabel, Text::kNotAvailable);
  ui::ShowZoom(PreviewBook, *PreviewView);
  set(SaveButton, Text::kSaveButton);
  set(OpenFolderButton, Text::kOpenFolderButton);
  Layout();
}

template <class Body>
int PaintingFrame::Guarded(const char* name, ui::Text failed, bool box, Body&& body) {
  ui::RunReported(name, feedback_, [this]() -> base::LogSink& { return ShownLog(); }, failed,
                  box, std::forward<Body>(body));
  return 0;
}

template <class Event, class Body>
void PaintingFrame::BindHandler(wxWindow* source, const wxEventTypeTag<Event>& type,
                                const char* name, ui::Text failed, bool box, Body body) {
  ui::BindReported(source, type, name, feedback_,
                   [this]() -> base::LogSink& { return ShownLog(); }, failed, box, body);
}

int PaintingFrame::RunSaveAs() {
  return Guarded("RunSaveAs", ui::Text::kFailSave, true, [this] { SaveAs(); });
}

base::LogSink& PaintingFrame::ShownLog() {
  FileNoteBook->SetSelection(0);
  return ProcessInfoLog;
}

int PaintingFrame::DropFiles(const std::vector<wxString>& files) {
  std::vector<wxString> pictures;
  for (const wxString& f : files) {
    if (!ui::IsPictureFile(f)) return ImportBundle(f);  // the first bundle among them
    pictures.push_back(f);
  }
  if (!Sub_Painting->IsEnabled()) {
    throw base::DataError(ui::English(ui::Text::kDropLayersFirst));
  }
  return LoadNamedPictures(pictures);
}

int PaintingFrame::LoadFile(wxCommandEvent&) {
  const std::optional<wxString> path = chooser_.ChooseFile(
      this, ui::U8(ui::Say(ui::Text::kDialogImport)), ui::FolderArg(PaintingConfigs.filesPath),
      wxEmptyString);
  if (!path) return 0;
  return ImportBundle(*path);
}

int PaintingFrame::ImportBundle(const wxString& path) {
  // The file is looked at before the user is asked to drop anything for it.
  PaintingConfigs.Update(ui::FolderOf(path));
  if (!ui::BundleFileAccepted(feedback_, ShownLog(), path, ui::Text::kPictureHintPainting)) {
    return -1;
  }
  if (!MayDropWork(ui::FileNameOf(path))) return 0;
  const int result =
      ui::RunTask(TaskLabel, ui::FileNameOf(path), [&] { return Painting(ui::ToU8(path)); });
  if (result == 0 && imported_) imported_(ui::ToU8(path));
  return result;
}

size_t PaintingFrame::LoadedLayers() const {
  size_t loaded = 0;
  for (size_t i = 0; Layers && i < Layers->size(); ++i) loaded += Layers->image(i) ? 1 : 0;
  return loaded;
}

bool PaintingFrame::HalfLoaded() const {
  const size_t loaded = LoadedLayers();
  return loaded > 0 && loaded < Layers->size();
}

bool PaintingFrame::UnsavedMerge() const { return Layers && Layers->complete() && !saved_; }

bool PaintingFrame::MayDropWork(const std::optional<std::string>& importing) {
  using ui::Text;
  if (HalfLoaded()) {
    const std::string loaded = std::to_string(LoadedLayers());
    const std::string all = std::to_string(Layers->size());
    return feedback_.Ask(
        importing ? ui::Say(Text::kAskImportHalfLoaded, {ABBasename, loaded, all, *importing})
                  : ui::Say(Text::kAskCloseHalfLoaded, {ABBasename, loaded, all}));
  }
  if (UnsavedMerge()) {
    return feedback_.Ask(importing
                             ? ui::Say(Text::kAskImportUnsavedMerge, {ABBasename, *importing})
                             : ui::Say(Text::kAskCloseUnsavedMerge, {ABBasename}));
  }
  return true;
}

std::optional<img::Image> PaintingFrame::CurrentPicture() const {
  if (!Layers) return std::nullopt;
  return GroupedPainting;
}

int PaintingFrame::RefreshPreview(wxPaintEvent&) {
  PreviewView->Paint(PreviewImage);
  return 0;
}

int PaintingFrame::OpenFolder(wxCommandEvent&) {
  ui::OpenFolderOrTell(launcher_, feedback_, ShownLog(), FileName, PaintingConfigs.paintingPath);
  return 0;
}

int PaintingFrame::DoNothing(wxEraseEvent&) { return 0; }

}  // namespace painting
