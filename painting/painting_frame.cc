#include "painting/painting_frame.h"

#include "preview/open_folder.h"
#include "preview/preview_canvas.h"
#include "ui/handler_guard.h"

namespace painting {

PaintingFrame::PaintingFrame(wxWindow* parent, const ui::TabEnv& env)
    : wxPanel(parent),
      PaintingConfigs(env.PaintingConfigs),
      PaintingfaceConfigs(env.PaintingfaceConfigs),
      InitImg(env.InitImg),
      InitImgPre(env.InitImgPre),
      chooser_(env.chooser),
      launcher_(env.launcher) {
  auto* Sub_TaskFile =
      new wxStaticBox(this, wxID_ANY, ui::U8("文件处理"), wxPoint(16, 10), wxSize(384, 255));
  LoadFileButton = new wxButton(Sub_TaskFile, wxID_ANY, ui::U8("导入文件"), wxPoint(16, 22));
  new wxStaticText(Sub_TaskFile, wxID_ANY, ui::U8("当前任务:"), wxPoint(112, 30));
  TaskLabel = new wxStaticText(Sub_TaskFile, wxID_ANY, ui::U8("空闲中"), wxPoint(170, 30));
  FileNoteBook = new wxNotebook(Sub_TaskFile, wxID_ANY, wxPoint(13, 62), wxSize(357, 178));
  ProcessInfo = new wxTextCtrl(FileNoteBook, wxID_ANY, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE | wxTE_NO_VSCROLL);
  ProcessInfoLog = ui::TextCtrlLog(ProcessInfo);
  DependenciesBox = new preview::ColourListBox(FileNoteBook);
  FileNoteBook->AddPage(ProcessInfo, ui::U8("处理日志"));
  FileNoteBook->AddPage(DependenciesBox, ui::U8("依赖项列表"));

  Sub_Painting =
      new wxStaticBox(this, wxID_ANY, ui::U8("立绘导入"), wxPoint(16, 273), wxSize(384, 255));
  LoadPaintingButton = new wxButton(Sub_Painting, wxID_ANY, ui::U8("添加立绘"), wxPoint(16, 22));
  new wxStaticText(Sub_Painting, wxID_ANY, ui::U8("目标名称:"), wxPoint(112, 30));
  NameLabel = new wxStaticText(Sub_Painting, wxID_ANY, "N/A", wxPoint(170, 30));
  NeedsNameBox =
      new preview::ColourListBox(Sub_Painting, wxID_ANY, wxPoint(17, 66), wxSize(349, 170));
  Sub_Painting->Disable();

  PreviewBook = new wxNotebook(this, wxID_ANY, wxPoint(416, 10), wxSize(872, 570));
  PreviewPanel = new wxPanel(PreviewBook);
  PreviewPanel->SetBackgroundColour(wxColour("#FFFFFF"));
  PreviewImage = InitImgPre;
  PreviewBook->AddPage(PreviewPanel, "Preview");
  PreviewPanel->Refresh();

  SaveButton = new wxButton(this, wxID_ANY, ui::U8("保存"), wxPoint(15, 544), wxSize(186, 36));
  SaveButton->Disable();
  OpenFolderButton =
      new wxButton(this, wxID_ANY, ui::U8("打开文件夹"), wxPoint(215, 544), wxSize(186, 36));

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
  preview::PaintPreview(PreviewPanel, PreviewImage);
  return 0;
}

int PaintingFrame::OpenFolder(wxCommandEvent&) {
  preview::OpenFolder(launcher_, FileName, PaintingConfigs.paintingPath);
  return 0;
}

int PaintingFrame::DoNothing(wxEraseEvent&) { return 0; }

}  // namespace painting
