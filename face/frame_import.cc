// Importing a painting bundle for its face node (PaintingfaceFrame::Paintingface),
// and the face paste point with its corrections.
#include <wx/utils.h>

#include "base/data_error.h"
#include "face/paintingface_frame.h"

namespace face {

void PaintingfaceFrame::ExplainFailedImport(const std::string& file_name,
                                            const base::Failure& failure) {
  if (failure.code == base::Code::kNoFaceNode) {
    // The analysis has said it plainly in the log.
    ui::ExplainWrongBundle(feedback_, nullptr, ui::Text::kWrongNoFace, file_name);
  } else if (failure.code == base::Code::kWrongBundle) {
    ui::ExplainWrongBundle(feedback_, &ProcessInfoLog,
                           ui::WrongBundleText(failure.detail, file_name), file_name);
  }
}

base::Result<void> PaintingfaceFrame::Paintingface(const std::string& path) {
  InfoNotebook->SetSelection(0);
  FileNoteBook->SetSelection(0);
  // The current splicing stays whole while the analysis runs: the tab takes over the
  // new nodes only when it succeeds.
  base::Result<FaceAnalysis> analysis = AnalyseFace(reader_, path, ProcessInfoLog);
  if (!analysis) return tl::unexpected(std::move(analysis.error()));
  FaceJob job(std::move(*analysis), path);

  // Reset: nothing of the previous splicing is used from here on.
  ResetControls();
  Job.emplace(std::move(job));
  grouped_shown_ = Job->grouped();
  ShowStatus();
  ProcessInfoLog.AppendText("Calculating coordinates...\n");
  PastePoint();
  FileName = ExpFileName(PaintingConfigs.paintingPath.value_or(""), Job->ab_basename());
  const face::DialogFilters filters = face::MakeDialogFilters(
      Job->ab_basename(), PaintingConfigs.wildCard.value_or(""),
      PaintingfaceConfigs.wildCard2D.value_or(""), PaintingfaceConfigs.wildCardFile.value_or(""));
  WildCard_Painting = ui::U8(filters.painting);
  WildCard_Face2D = ui::U8(filters.face_2d);
  WildCard_FaceFile = ui::U8(filters.face_file);
  ProcessInfoLog.AppendText("\nDone! Please load painting & paintingface.");
  Sub_Painting->Enable();
  PaintingFromBundleButton->Enable();
  return {};
}

void PaintingfaceFrame::ResetControls() {
  // Setting controls from the program sends no events.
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
  PreviewImage = InitImgPre;
  PreviewPanel->Refresh();
}

face::Corrections PaintingfaceFrame::CurrentCorrections() const {
  return {CorrectCheckBox->GetValue(), GroupCorrectCB->GetValue(), ExtraCorrectCB->GetValue(),
          ExtraSpinX->GetValue(), ExtraSpinY->GetValue()};
}

void PaintingfaceFrame::PastePoint() { CurrentJob().Correct(CurrentCorrections()); }

void PaintingfaceFrame::ApplyCorrection(wxCommandEvent&) {
  wxBusyCursor busy;
  PastePoint();
  ExtraSpinX->Enable(ExtraCorrectCB->GetValue());
  ExtraSpinY->Enable(ExtraCorrectCB->GetValue());
  PasteFace();
}

}  // namespace face
