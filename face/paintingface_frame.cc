#include "face/paintingface_frame.h"

#include "preview/open_folder.h"
#include "preview/preview_canvas.h"
#include "ui/handler_guard.h"

namespace face {

PaintingfaceFrame::PaintingfaceFrame(wxWindow* parent, const ui::TabEnv& env)
    : wxPanel(parent),
      PaintingConfigs(env.PaintingConfigs),
      PaintingfaceConfigs(env.PaintingfaceConfigs),
      InitImg(env.InitImg),
      InitImgPre(env.InitImgPre),
      chooser_(env.chooser),
      launcher_(env.launcher) {
  auto* Sub_TaskFile =
      new wxStaticBox(this, wxID_ANY, ui::U8("文件分析/计算"), wxPoint(16, 10), wxSize(384, 255));
  LoadFileButton = new wxButton(Sub_TaskFile, wxID_ANY, ui::U8("导入文件"), wxPoint(16, 22));
  new wxStaticText(Sub_TaskFile, wxID_ANY, ui::U8("当前任务:"), wxPoint(112, 19));
  TaskLabel = new wxStaticText(Sub_TaskFile, wxID_ANY, ui::U8("空闲中"), wxPoint(170, 19));
  new wxStaticText(Sub_TaskFile, wxID_ANY, ui::U8("需要合并:"), wxPoint(112, 40));
  StatusLabel = new wxStaticText(Sub_TaskFile, wxID_ANY, "N/A", wxPoint(170, 40));
  FileNoteBook = new wxNotebook(Sub_TaskFile, wxID_ANY, wxPoint(13, 62), wxSize(357, 178));
  ProcessInfo = new wxTextCtrl(FileNoteBook, wxID_ANY, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE | wxTE_NO_VSCROLL);
  ProcessInfoLog = ui::TextCtrlLog(ProcessInfo);
  auto* SpinPanel = new wxPanel(FileNoteBook);
  CorrectCheckBox = new wxCheckBox(SpinPanel, wxID_ANY, ui::U8("一般补正"), wxPoint(12, 12));
  CorrectCheckBox->SetValue(PaintingfaceConfigs.IsCorrection.value_or(false));
  CorrectCheckBox->Disable();
  GroupCorrectCB = new wxCheckBox(SpinPanel, wxID_ANY, ui::U8("合并补正"), wxPoint(96, 12));
  GroupCorrectCB->Disable();
  ExtraCorrectCB = new wxCheckBox(SpinPanel, wxID_ANY, ui::U8("额外补正:"), wxPoint(12, 40));
  ExtraCorrectCB->Disable();
  ExtraSpinX = new wxSpinCtrl(SpinPanel, wxID_ANY, wxEmptyString, wxPoint(100, 38), wxSize(62, 22),
                              wxTE_PROCESS_ENTER, 0, 100, 0);
  ExtraSpinX->Disable();
  ExtraSpinY = new wxSpinCtrl(SpinPanel, wxID_ANY, wxEmptyString, wxPoint(176, 38), wxSize(62, 22),
                              wxTE_PROCESS_ENTER, 0, 100, 0);
  ExtraSpinY->Disable();
  new wxStaticText(SpinPanel, wxID_ANY, "(", wxPoint(88, 40));
  new wxStaticText(SpinPanel, wxID_ANY, ",", wxPoint(166, 40));
  new wxStaticText(SpinPanel, wxID_ANY, ")", wxPoint(246, 40));
  FileNoteBook->AddPage(ProcessInfo, ui::U8("处理日志"));
  FileNoteBook->AddPage(SpinPanel, ui::U8("坐标微调"));

  Sub_Painting =
      new wxStaticBox(this, wxID_ANY, ui::U8("差分表情导入"), wxPoint(16, 273), wxSize(384, 255));
  LoadPaintingButton =
      new wxButton(Sub_Painting, wxID_ANY, ui::U8("导入主立绘"), wxPoint(16, 22), wxSize(109, 30));
  LoadFaceFileButton = new wxButton(Sub_Painting, wxID_ANY, ui::U8("导入差分 - 文件"),
                                    wxPoint(137, 22), wxSize(109, 30));
  LoadFace2DButton = new wxButton(Sub_Painting, wxID_ANY, ui::U8("导入差分 - 图片"),
                                  wxPoint(258, 22), wxSize(109, 30));
  InfoNotebook = new wxNotebook(Sub_Painting, wxID_ANY, wxPoint(13, 66), wxSize(357, 174));
  InfoNotebook->SetBackgroundColour(wxColour("#FFFFFF"));
  FaceProcessInfo = new wxTextCtrl(InfoNotebook, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE | wxTE_NO_VSCROLL);
  FaceProcessInfoLog = ui::TextCtrlLog(FaceProcessInfo);
  FaceListBox = new preview::ColourListBox(InfoNotebook);
  InfoNotebook->AddPage(FaceProcessInfo, ui::U8("处理日志"));
  InfoNotebook->AddPage(FaceListBox, ui::U8("差分列表"));
  LoadFace2DButton->Disable();
  LoadFaceFileButton->Disable();
  Sub_Painting->Disable();

  PreviewBook = new wxNotebook(this, wxID_ANY, wxPoint(416, 10), wxSize(872, 570));
  PreviewPanel = new wxPanel(PreviewBook);
  PreviewPanel->SetBackgroundColour(wxColour("#FFFFFF"));
  PreviewBook->AddPage(PreviewPanel, "Preview");
  PreviewImage = InitImgPre;
  PreviewPanel->Refresh();

  SaveButton = new wxButton(this, wxID_ANY, ui::U8("保存"), wxPoint(15, 544), wxSize(186, 36));
  SaveButton->Disable();
  OpenFolderButton =
      new wxButton(this, wxID_ANY, ui::U8("打开文件夹"), wxPoint(215, 544), wxSize(186, 36));

  auto correction = [this](wxCommandEvent& e) {
    ui::RunHandler("ApplyCorrection", [&] { ApplyCorrection(e); });
  };
  PreviewPanel->Bind(wxEVT_ERASE_BACKGROUND, [this](wxEraseEvent& e) {
    ui::RunHandler("DoNothing", [&] { DoNothing(e); });
  });
  PreviewPanel->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
    ui::RunHandler("RefreshPreview", [&] { RefreshPreview(e); });
  });
  LoadFileButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    ui::RunHandler("LoadFile", [&] { LoadFile(e); });
  });
  CorrectCheckBox->Bind(wxEVT_CHECKBOX, correction);
  GroupCorrectCB->Bind(wxEVT_CHECKBOX, correction);
  ExtraCorrectCB->Bind(wxEVT_CHECKBOX, correction);
  LoadPaintingButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    ui::RunHandler("LoadPainting", [&] { LoadPainting(e); });
  });
  LoadFaceFileButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    ui::RunHandler("LoadPaintingface_File", [&] { LoadPaintingface_File(e); });
  });
  LoadFace2DButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    ui::RunHandler("LoadPaintingface_2D", [&] { LoadPaintingface_2D(e); });
  });
  FaceListBox->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    ui::RunHandler("SwitchPreview", [&] { SwitchPreview(); });
  });
  SaveButton->Bind(wxEVT_BUTTON,
                   [this](wxCommandEvent& e) { ui::RunHandler("SaveTo", [&] { SaveTo(e); }); });
  OpenFolderButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    ui::RunHandler("OpenFolder", [&] { OpenFolder(e); });
  });
  // Value changes and Enter of the spin controls travel up to the panel.
  Bind(wxEVT_TEXT_ENTER, correction);
  Bind(wxEVT_SPINCTRL,
       [this](wxSpinEvent& e) { ui::RunHandler("ApplyCorrection", [&] { ApplyCorrection(e); }); });
}

int PaintingfaceFrame::LoadFile(wxCommandEvent&) {
  const std::optional<wxString> path = chooser_.ChooseFile(
      this, ui::U8("导入文件"), ui::FolderArg(PaintingfaceConfigs.filesPath), wxEmptyString);
  if (!path) return 0;
  TaskLabel->SetLabel(ui::U8(ui::FileNameOf(*path)));
  PaintingfaceConfigs.Update(ui::FolderOf(*path));
  InfoNotebook->SetSelection(0);
  return Paintingface(ui::ToU8(*path));
}

int PaintingfaceFrame::OpenFolder(wxCommandEvent&) {
  preview::OpenFolder(launcher_, FileName, PaintingConfigs.paintingPath);
  return 0;
}

int PaintingfaceFrame::RefreshPreview(wxPaintEvent&) {
  preview::PaintPreview(PreviewPanel, PreviewImage);
  return 0;
}

int PaintingfaceFrame::DoNothing(wxEraseEvent&) { return 0; }

}  // namespace face
