// The faces of a face bundle, decoded into the tab's job.
#include <wx/utils.h>

#include "face/paintingface_frame.h"

namespace face {

void PaintingfaceFrame::LoadPaintingface_File(wxCommandEvent&) {
  const std::optional<wxString> path =
      ChooseFile(ui::Text::kDialogFaceFile, PaintingfaceConfigs.faceFilePath, WildCard_FaceFile);
  if (!path) return;
  PaintingfaceConfigs.Update(std::nullopt, std::nullopt, ui::FolderOf(*path));
  InfoNotebook->SetSelection(0);
  PaintingfaceTexture2D(ui::ToU8(*path));
}

void PaintingfaceFrame::PaintingfaceTexture2D(const std::string& path) {
  wxBusyCursor busy;
  FaceJob& job = CurrentJob();
  const FaceBundleRequest request = job.BundleRequest(path);
  // The job takes the faces as they come. Given up or failed after the bundle's faces
  // replaced the old ones: the list and the preview show the faces built so far, as
  // 保存 would write them.
  const size_t before = job.face_changes();
  base::Result<FaceImport> import = FaceImport{};
  try {
    import = BuildFaces(reader_, request, FaceProcessInfoLog, job);
  } catch (...) {
    if (job.face_changes() != before) ShowFacesBuilt();
    throw;
  }
  if (!import) {
    base::ReportFailure(FaceProcessInfoLog, import.error());
    if (job.face_changes() != before) ShowFacesBuilt();
    return;
  }
  ListFaces();
  FaceListBox->SetSelection(0);
  FaceProcessInfoLog.AppendText("\nDone!\n");
  PasteFace();
}

void PaintingfaceFrame::ListFaces() {
  const FaceJob& job = CurrentJob();
  std::vector<wxString> items;
  for (const std::string& name : job.face_names()) items.push_back(ui::U8(name));
  FaceListBox->Set(items);
  for (size_t i = 0; i < job.face_names().size(); ++i) {
    if (job.skipped_faces().contains(job.face_names()[i])) {
      FaceListBox->SetItemForegroundColour(static_cast<unsigned>(i), wxColour("#BB0011"));
    }
  }
}

void PaintingfaceFrame::ShowFacesBuilt() {
  FaceJob& job = CurrentJob();
  job.KeepFacesBuilt();
  ListFaces();
  if (!job.face_names().empty()) FaceListBox->SetSelection(0);
  if (job.has_main_painting()) PasteFace();
}

}  // namespace face
