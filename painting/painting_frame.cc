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
      feedback_(this, env.chooser) {
  auto* Sub_TaskFile = new wxStaticBox(this, wxID_ANY, ui::U8("文件处理"));
  LoadFileButton = new wxButton(Sub_TaskFile, wxID_ANY, ui::U8("导入文件"));
  auto* TaskTitle = new wxStaticText(Sub_TaskFile, wxID_ANY, ui::U8("当前任务:"));
  TaskLabel = new wxStaticText(Sub_TaskFile, wxID_ANY, ui::U8("空闲中"));
  FileNoteBook = new wxNotebook(Sub_TaskFile, wxID_ANY, wxDefaultPosition, wxSize(357, 178));
  ProcessInfo = new wxTextCtrl(FileNoteBook, wxID_ANY, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE);
  ProcessInfoLog = ui::TextCtrlLog(ProcessInfo);
  DependenciesBox = new preview::ColourListBox(FileNoteBook);
  FileNoteBook->SetMinSize(wxSize(-1, ui::kTabNotebookMinHeight));
  FileNoteBook->AddPage(ProcessInfo, ui::U8("处理日志"));
  FileNoteBook->AddPage(DependenciesBox, ui::U8("依赖项列表"));

  Sub_Painting = new wxStaticBox(this, wxID_ANY, ui::U8("立绘导入"));
  LoadPaintingButton = new wxButton(Sub_Painting, wxID_ANY, ui::U8("添加立绘"));
  LoadFolderButton = new wxButton(Sub_Painting, wxID_ANY, ui::U8("从文件夹添加"));
  LoadFolderButton->SetToolTip(
      ui::U8("Load every layer whose <layer name>.png lies in one folder"));
  FromBundlesButton = new wxButton(Sub_Painting, wxID_ANY, ui::U8("从贴图包导入"));
  auto* NameTitle = new wxStaticText(Sub_Painting, wxID_ANY, ui::U8("目标名称:"));
  NameLabel = new wxStaticText(Sub_Painting, wxID_ANY, "N/A");
  NeedsNameBox =
      new preview::ColourListBox(Sub_Painting, wxID_ANY, wxDefaultPosition, wxSize(349, 170));
  NeedsNameBox->SetMinSize(wxSize(-1, ui::kTabNotebookMinHeight));
  Sub_Painting->Disable();

  PreviewBook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(872, 570));
  PreviewPanel = new wxPanel(PreviewBook);
  PreviewPanel->SetBackgroundColour(wxColour("#FFFFFF"));
  PreviewView = std::make_unique<preview::PreviewCanvas>(PreviewPanel);
  PreviewImage = InitImgPre;
  PreviewBook->AddPage(PreviewPanel, "Preview");
  PreviewPanel->Refresh();

  SaveButton = new wxButton(this, wxID_ANY, ui::U8("保存"));
  SaveButton->Disable();
  OpenFolderButton = new wxButton(this, wxID_ANY, ui::U8("打开文件夹"));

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
  BindHandler(LoadFileButton, wxEVT_BUTTON, "LoadFile", "Import failed", true,
              [this](wxCommandEvent& e) { LoadFile(e); });
  BindHandler(LoadPaintingButton, wxEVT_BUTTON, "LoadPainting", "The picture cannot be used",
              true, [this](wxCommandEvent& e) { LoadPainting(e); });
  BindHandler(FromBundlesButton, wxEVT_BUTTON, "LoadFromBundles",
              "Loading from the texture bundles failed", true,
              [this](wxCommandEvent& e) { LoadFromBundles(e); });
  BindHandler(LoadFolderButton, wxEVT_BUTTON, "LoadLayerFolder", "Loading from the folder failed",
              true, [this](wxCommandEvent& e) { LoadLayerFolder(e); });
  BindHandler(NeedsNameBox, wxEVT_LISTBOX, "ShowSelectedName", "Selecting the layer failed", false,
              [this](wxCommandEvent&) { ShowSelectedName(); });
  BindHandler(SaveButton, wxEVT_BUTTON, "Saveto", "Save failed", true,
              [this](wxCommandEvent& e) { Saveto(e); });
  BindHandler(OpenFolderButton, wxEVT_BUTTON, "OpenFolder", "Cannot open the file manager", false,
              [this](wxCommandEvent& e) { OpenFolder(e); });

  // Dropped files: bundles are imported, pictures loaded as the layers they name.
  SetDropTarget(new ui::FileDrop([this](const std::vector<wxString>& files) {
    Guarded("DropFiles", "Dropped files cannot be used", true, [&] { DropFiles(files); });
  }));
}

template <class Body>
int PaintingFrame::Guarded(const char* name, const char* failed, bool box, Body&& body) {
  ui::RunReported(name, feedback_, [this]() -> bundle::LogSink& { return ShownLog(); }, failed,
                  box, std::forward<Body>(body));
  return 0;
}

template <class Event, class Body>
void PaintingFrame::BindHandler(wxWindow* source, const wxEventTypeTag<Event>& type,
                                const char* name, const char* failed, bool box, Body body) {
  ui::BindReported(source, type, name, feedback_,
                   [this]() -> bundle::LogSink& { return ShownLog(); }, failed, box, body);
}

int PaintingFrame::RunSaveAs() {
  return Guarded("RunSaveAs", "Save failed", true, [this] { SaveAs(); });
}

bundle::LogSink& PaintingFrame::ShownLog() {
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
    throw base::DataError("import a painting bundle first, then drop the pictures of its layers");
  }
  return LoadNamedPictures(pictures);
}

int PaintingFrame::LoadFile(wxCommandEvent&) {
  const std::optional<wxString> path = chooser_.ChooseFile(
      this, ui::U8("导入文件"), ui::FolderArg(PaintingConfigs.filesPath), wxEmptyString);
  if (!path) return 0;
  return ImportBundle(*path);
}

int PaintingFrame::ImportBundle(const wxString& path) {
  if (!MayDropLayers("Import " + ui::FileNameOf(path))) return 0;
  PaintingConfigs.Update(ui::FolderOf(path));
  return ui::RunTask(TaskLabel, ui::FileNameOf(path), [&] { return Painting(ui::ToU8(path)); });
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

bool PaintingFrame::MayDropLayers(const std::string& action) {
  if (!HalfLoaded()) return true;
  return feedback_.Ask(std::to_string(LoadedLayers()) + " of the " +
                       std::to_string(Layers->size()) + " layers of " + ABBasename +
                       " have a picture; the merged picture is not complete.\n" + action +
                       " and drop them?");
}

int PaintingFrame::RefreshPreview(wxPaintEvent&) {
  PreviewView->Paint(PreviewImage);
  return 0;
}

int PaintingFrame::OpenFolder(wxCommandEvent&) {
  preview::OpenFolder(launcher_, FileName, PaintingConfigs.paintingPath);
  return 0;
}

int PaintingFrame::DoNothing(wxEraseEvent&) { return 0; }

}  // namespace painting
