// The analysis of a painting bundle for its face node, and the face paste point.
#include <wx/utils.h>

#include "base/data_error.h"
#include "face/paintingface_frame.h"

namespace face {

namespace {

// Drops the tab's nodes and faces once the analysis starts building nodes.
class DropFaces final : public FaceAnalysisObserver {
 public:
  explicit DropFaces(PaintingfaceFrame& frame) : frame_(frame) {}
  void BuildingNodes() override {
    frame_.RectList.clear();
    frame_.FaceList.clear();
    frame_.SkippedFaces.clear();
  }

 private:
  PaintingfaceFrame& frame_;
};

}  // namespace

int PaintingfaceFrame::Paintingface(const std::string& path) {
  wxBusyCursor busy;
  // Reset: nothing of the previous splicing can be used until this one succeeds.
  // Setting controls from the program sends no events.
  StatusLabel->SetForegroundColour(wxColour("#000000"));
  StatusLabel->SetLabel("N/A");
  FileNoteBook->SetSelection(0);
  CorrectCheckBox->SetValue(PaintingfaceConfigs.IsCorrection.value_or(false));
  CorrectCheckBox->Disable();
  GroupCorrectCB->SetValue(false);
  GroupCorrectCB->Disable();
  ExtraCorrectCB->SetValue(false);
  ExtraCorrectCB->Disable();
  ExtraSpinX->SetValue(0);
  ExtraSpinX->Disable();
  ExtraSpinY->SetValue(0);
  ExtraSpinY->Disable();
  LoadFace2DButton->Disable();
  LoadFaceFileButton->Disable();
  FaceProcessInfo->Clear();
  FaceListBox->Clear();
  InfoNotebook->SetSelection(0);
  Sub_Painting->Disable();
  PaintingFromBundleButton->Disable();
  SaveButton->Disable();
  SaveAllButton->Disable();
  bundle_faces_ = false;
  PreviewImage = InitImgPre;
  PreviewPanel->Refresh();
  PreviewPanel->Update();

  DropFaces drop_faces(*this);
  std::optional<FaceAnalysis> analysis = AnalyseFace(reader_, path, ProcessInfoLog, drop_faces);
  if (!analysis) return -1;

  FaceAnalysis& a = *analysis;
  ABBasename = a.cache.ab_basename;
  BundlePath = path;
  Grouped = a.grouped;
  TextAssetPath = a.cache.dumps_root;
  Texture2DPath = a.cache.other_root;
  cacheTextAssetPath = a.cache.dumps;
  MainRect = std::move(a.main);
  FaceRect = std::move(a.face);
  if (a.grouped) {
    StatusLabel->SetForegroundColour(wxColour("#BB0011"));
    StatusLabel->SetLabel(ui::U8("需要"));
  } else {
    StatusLabel->SetForegroundColour(wxColour("#248C18"));
    StatusLabel->SetLabel(ui::U8("不需要"));
  }
  RectList = {MainRect.get(), FaceRect.get()};
  ProcessInfoLog.AppendText("Calculating coordinates...\n");
  PastePoint();
  CheckList.assign(RectList.size(), false);
  FileName = ExpFileName(PaintingConfigs.paintingPath.value_or(""), ABBasename);
  const face::DialogFilters filters = face::MakeDialogFilters(
      ABBasename, PaintingConfigs.wildCard.value_or(""),
      PaintingfaceConfigs.wildCard2D.value_or(""), PaintingfaceConfigs.wildCardFile.value_or(""));
  WildCard_Painting = ui::U8(filters.painting);
  WildCard_Face2D = ui::U8(filters.face_2d);
  WildCard_FaceFile = ui::U8(filters.face_file);
  ProcessInfoLog.AppendText("\nDone! Please load painting & paintingface.");
  Sub_Painting->Enable();
  PaintingFromBundleButton->Enable();
  return 0;
}

face::Corrections PaintingfaceFrame::CurrentCorrections() const {
  return {CorrectCheckBox->GetValue(), GroupCorrectCB->GetValue(), ExtraCorrectCB->GetValue(),
          ExtraSpinX->GetValue(), ExtraSpinY->GetValue()};
}

int PaintingfaceFrame::PastePoint() {
  if (!MainRect || !FaceRect) throw base::DataError("no face node has been analysed");
  const face::Point p = face::FacePastePoint(*MainRect, *FaceRect, CurrentCorrections());
  FacePastePoint = {p.x, p.y};
  return 0;
}

int PaintingfaceFrame::ApplyCorrection(wxCommandEvent&) {
  wxBusyCursor busy;
  PastePoint();
  ExtraSpinX->Enable(ExtraCorrectCB->GetValue());
  ExtraSpinY->Enable(ExtraCorrectCB->GetValue());
  return PasteFace();
}

}  // namespace face
