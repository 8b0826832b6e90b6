/*
 * Builds the painting tab, connects its controls to the layer loading and saving methods, and
 * decides when the user is asked before work is dropped. The constructor creates the controls
 * first, since the texts, the layout and the handlers all use them. Button clicks, list selections
 * and drops run through BindHandler or Guarded, each with its own failure text. The questions rest
 * on two things: which layers have an image, and saved_, which tells whether the latest merge was
 * written.
 */
#include "painting/painting_frame.h"

#include "base/data_error.h"
#include "ui/file_drop.h"
#include "ui/tab_layout.h"

namespace painting {

PaintingFrame::PaintingFrame(wxWindow* parent, const ui::TabEnv& env)
    : ui::TabFrame(parent, env,
                   {ui::Text::kBoxPaintingFiles, ui::Text::kBoxLayers,
                    ui::Text::kPictureHintPainting}) {
  CreateControls();
  ApplyTexts();
  LayOutBoxes();
  BindHandlers();
}

void PaintingFrame::CreateControls() {
  CreateTaskBox();
  CreateLogBook();
  // The list is a child of FileNoteBook, so the log book has to be there first.
  DependenciesBox = new ui::ColourListBox(FileNoteBook);
  AddLogPages(DependenciesBox, ui::Text::kDependencyPage);

  CreateLowerBox();
  // Labels stay empty here because ApplyTexts fills them in, both at construction and whenever it
  // is called again.
  LoadPaintingButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  LoadFolderButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  FromBundlesButton = new wxButton(Sub_Painting, wxID_ANY, wxEmptyString);
  NameTitle = new wxStaticText(Sub_Painting, wxID_ANY, wxEmptyString);
  NameLabel = new wxStaticText(Sub_Painting, wxID_ANY, wxEmptyString);
  NeedsNameBox =
      new ui::ColourListBox(Sub_Painting, wxID_ANY, wxDefaultPosition, wxSize(349, 170));
  // Only the height has a minimum; -1 leaves the width to the sizer.
  NeedsNameBox->SetMinSize(wxSize(-1, ui::kTabNotebookMinHeight));
  // Stays disabled until ActivePainting enables it after an import. DropFiles reads this state to
  // tell whether pictures can be taken.
  Sub_Painting->Disable();

  CreatePreviewAndButtons();
}

void PaintingFrame::LayOutBoxes() {
  wxStaticBoxSizer* upper = ui::BoxSizer(Sub_TaskFile);
  upper->Add(ui::BoxRow({LoadFileButton, TaskTitle, TaskLabel}), 0, wxALL, 8);
  upper->Add(FileNoteBook, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  wxStaticBoxSizer* lower = ui::BoxSizer(Sub_Painting);
  // The three ways to load layers in a row, the current layer's name below.
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  for (wxButton* button : {LoadPaintingButton, LoadFolderButton, FromBundlesButton}) {
    // Proportion 1 lets the three buttons share the width. The border of 8 is on the left of the
    // second and third only, so it acts as the gap between neighbours.
    buttons->Add(button, 1, wxEXPAND | (button == LoadPaintingButton ? 0 : wxLEFT), 8);
  }
  lower->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
  lower->Add(ui::BoxRow({NameTitle, NameLabel}), 0, wxALL, 8);
  lower->Add(NeedsNameBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  LayOut(upper, lower);
}

void PaintingFrame::BindHandlers() {
  using ui::Text;
  BindCommonHandlers();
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

  // Dropped files: bundles are imported, pictures loaded as the layers they name; a
  // folder goes to the main window's batch export.
  SetDropTarget(new ui::FileDrop(this, [this](const std::vector<wxString>& files) {
    // A drop does not arrive through BindHandler, so it gets its name and failure text from
    // Guarded instead.
    Guarded("DropFiles", ui::Text::kFailDrop, true, [&] { DropFiles(files); });
  }));
}

// Sets the texts of the tab from the text table. It can run again with a painting loaded, since
// labels that show data rather than fixed text are left alone.
void PaintingFrame::ApplyTexts() {
  using ui::Say;
  using ui::Text;
  auto set = [](wxWindow* w, Text key) { w->SetLabel(ui::U8(Say(key))); };
  set(Sub_TaskFile, Text::kBoxPaintingFiles);
  set(LoadFileButton, Text::kImportButton);
  set(TaskTitle, Text::kCurrentTask);
  ui::RelabelIdle(TaskLabel);  // a file name stays
  // The page numbers follow the order in which the pages were added: the log is 0, the dependency
  // list 1, which a failed import also selects by number.
  FileNoteBook->SetPageText(0, ui::U8(Say(Text::kLogPage)));
  FileNoteBook->SetPageText(1, ui::U8(Say(Text::kDependencyPage)));
  set(Sub_Painting, Text::kBoxLayers);
  set(LoadPaintingButton, Text::kAddPainting);
  set(LoadFolderButton, Text::kAddFromFolder);
  LoadFolderButton->SetToolTip(ui::U8(Say(Text::kTipAddFromFolder)));
  set(FromBundlesButton, Text::kFromBundles);
  FromBundlesButton->SetToolTip(ui::U8(Say(Text::kTipFromBundles)));
  set(NameTitle, Text::kTargetName);
  // Once a painting is loaded, this label holds the selected layer's name, which must not be
  // overwritten.
  if (!Layers) set(NameLabel, Text::kNotAvailable);
  ui::ShowZoom(PreviewBook, *PreviewView);
  set(SaveButton, Text::kSaveButton);
  set(OpenFolderButton, Text::kOpenFolderButton);
  // New texts may differ in width, so the sizers have to place the controls again.
  Layout();
}

void PaintingFrame::RunSaveAs() {
  Guarded("RunSaveAs", ui::Text::kFailSave, true, [this] { SaveAs(); });
}

void PaintingFrame::DropFiles(const std::vector<wxString>& files) {
  // A bundle takes precedence: the first one is imported and the other dropped files, pictures
  // included, are ignored.
  if (const std::optional<wxString> bundle = ui::FirstBundle(files)) {
    ImportBundle(*bundle);
    return;
  }
  // Before an import there are no layer names to match the pictures with.
  if (!Sub_Painting->IsEnabled()) {
    throw base::DataError(ui::English(ui::Text::kDropLayersFirst));
  }
  LoadNamedPictures(files);
}

size_t PaintingFrame::LoadedLayers() const {
  size_t loaded = 0;
  // Testing Layers in the condition gives 0 before the first import.
  for (size_t i = 0; Layers && i < Layers->size(); ++i) loaded += Layers->image(i) ? 1 : 0;
  return loaded;
}

bool PaintingFrame::HalfLoaded() const {
  const size_t loaded = LoadedLayers();
  // The first test also guards the second: a count above 0 means that Layers is set. Of four
  // layers, one to three loaded count as half loaded; none means nothing to lose, and four is the
  // case of UnsavedMerge.
  return loaded > 0 && loaded < Layers->size();
}

bool PaintingFrame::UnsavedMerge() const { return Layers && Layers->complete() && !saved_; }

// Whether the present work may be given up, for an import when `importing` is set, else for
// closing. At most one question is asked, since a half loaded painting has an empty layer and an
// unsaved merge has none. With no layer loaded, or the merge saved, the answer is true without
// asking.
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
  // An analysed painting is enough here; unlike SaveAs, this does not require every layer to have
  // a picture.
  if (!Layers) return std::nullopt;
  return GroupedPainting;
}

}  // namespace painting
