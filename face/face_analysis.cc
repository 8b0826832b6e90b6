// The analysis of a painting bundle for its face node, and the face paste point.
#include <wx/utils.h>

#include "base/data_error.h"
#include "face/paintingface_frame.h"

namespace face {

namespace {

// The current splicing stays whole while the analysis runs: the tab takes over the
// new nodes only when it succeeds.
class KeepCurrent final : public FaceAnalysisObserver {
 public:
  // Does nothing, because Paintingface does its own reset once AnalyseFace has returned a result.
  void BuildingNodes() override {}
};

}  // namespace

// Returns 0 with the new nodes in place, or -1 before the reset begins, so that after a failure
// the earlier nodes, faces and compositions can still be used.
int PaintingfaceFrame::Paintingface(const std::string& path) {
  wxBusyCursor busy;
  FileNoteBook->SetSelection(0);
  KeepCurrent keep;
  base::Result<FaceAnalysis> analysis = AnalyseFace(reader_, path, ProcessInfoLog, keep);
  if (!analysis) {
    const base::Failure& failure = analysis.error();
    base::ReportFailure(ProcessInfoLog, failure);
    const std::string name = ui::FileNameOf(ui::U8(path));
    if (failure.code == base::Code::kNoFaceNode) {
      // The analysis has said it plainly in the log.
      ui::ExplainWrongBundle(feedback_, nullptr, ui::Text::kWrongNoFace, name);
    } else if (failure.code == base::Code::kWrongBundle) {
      ui::ExplainWrongBundle(feedback_, &ProcessInfoLog, ui::WrongBundleText(failure.detail, name),
                             name);
    }
    return -1;
  }

  // Reset: nothing of the previous splicing is used from here on. Setting controls
  // from the program sends no events.
  grouped_shown_.reset();
  ShowStatus();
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
  SaveButton->Disable();
  SaveAllButton->Disable();
  bundle_faces_ = false;
  saved_ = false;
  // RectList holds plain pointers to the nodes owned by MainRect and FaceRect. It is emptied
  // before those are replaced and refilled from the new ones below; a pointer kept across the
  // replacement could refer to a freed node.
  RectList.clear();
  FaceList.clear();
  FaceNameList.clear();
  SkippedFaces.clear();
  PaintingWithFaceList.clear();
  FaceNamePaintingDict.clear();
  PreviewImage = InitImgPre;
  PreviewPanel->Refresh();

  FaceAnalysis& a = *analysis;
  ABBasename = a.cache.ab_basename;
  BundlePath = path;
  Grouped = a.grouped;
  TextAssetPath = a.cache.dumps_root;
  Texture2DPath = a.cache.other_root;
  cacheTextAssetPath = a.cache.dumps;
  MainRect = std::move(a.main);
  FaceRect = std::move(a.face);
  grouped_shown_ = a.grouped;
  ShowStatus();
  RectList = {MainRect.get(), FaceRect.get()};
  ProcessInfoLog.AppendText("Calculating coordinates...\n");
  // Needs both new nodes and the correction controls as reset above, since it reads them through
  // CurrentCorrections. Run any earlier, it would mix the previous painting's nodes or offsets
  // into the new paste point.
  PastePoint();
  // Two entries, both false: UseMainPainting sets entry 0, loading a face sets entry 1, and
  // PasteFace enables saving once both are true.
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

// Stores the position without touching the compositions, so a caller that already has pictures
// must run PasteFace afterwards. Throws base::DataError before the first analysis.
int PaintingfaceFrame::PastePoint() {
  if (!MainRect || !FaceRect) throw base::DataError("no face node has been analysed");
  const face::Point p = face::FacePastePoint(*MainRect, *FaceRect, CurrentCorrections());
  FacePastePoint = {p.x, p.y};
  return 0;
}

// The paste point is recomputed first because PasteFace composes at the stored FacePastePoint; in
// the other order the preview would lag one change behind. The offset fields can be edited while
// the extra correction is ticked.
int PaintingfaceFrame::ApplyCorrection(wxCommandEvent&) {
  wxBusyCursor busy;
  PastePoint();
  ExtraSpinX->Enable(ExtraCorrectCB->GetValue());
  ExtraSpinY->Enable(ExtraCorrectCB->GetValue());
  return PasteFace();
}

}  // namespace face
