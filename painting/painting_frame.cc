#include "painting/painting_frame.h"

#include "preview/open_folder.h"
#include "preview/placeholder.h"
#include "preview/preview_canvas.h"
#include "ui/tab_layout.h"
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
      merged_(env.merged) {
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
  wxBoxSizer* layerRow = ui::BoxRow({LoadPaintingButton, NameTitle, NameLabel});
  layerRow->AddStretchSpacer();
  layerRow->Add(FromBundlesButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  lower->Add(layerRow, 0, wxEXPAND | wxALL, 8);
  lower->Add(NeedsNameBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  ui::LayOutTab(this, upper, lower, SaveButton, OpenFolderButton, PreviewBook,
                preview::kPreviewWidth, preview::kPreviewHeight);

  PreviewPanel->Bind(wxEVT_ERASE_BACKGROUND, [this](wxEraseEvent& e) {
    ui::RunHandler("DoNothing", [&] { DoNothing(e); });
  });
  PreviewPanel->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
    ui::RunHandler("RefreshPreview", [&] { RefreshPreview(e); });
  });
  LoadFileButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    ui::RunHandler("LoadFile", [&] { LoadFile(e); });
  });
  LoadPaintingButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    ui::RunHandler("LoadPainting", [&] { LoadPainting(e); });
  });
  FromBundlesButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    ui::RunHandler("LoadFromBundles", [&] { LoadFromBundles(e); });
  });
  NeedsNameBox->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    ui::RunHandler("ShowSelectedName", [&] { ShowSelectedName(); });
  });
  SaveButton->Bind(wxEVT_BUTTON,
                   [this](wxCommandEvent& e) { ui::RunHandler("Saveto", [&] { Saveto(e); }); });
  OpenFolderButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    ui::RunHandler("OpenFolder", [&] { OpenFolder(e); });
  });
}

int PaintingFrame::LoadFile(wxCommandEvent&) {
  const std::optional<wxString> path = chooser_.ChooseFile(
      this, ui::U8("导入文件"), ui::FolderArg(PaintingConfigs.filesPath), wxEmptyString);
  if (!path) return 0;
  TaskLabel->SetLabel(ui::U8(ui::FileNameOf(*path)));
  PaintingConfigs.Update(ui::FolderOf(*path));
  return Painting(ui::ToU8(*path));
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
