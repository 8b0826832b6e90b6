// Faces decoded from a face bundle.
#include <wx/utils.h>

#include <fstream>

#include "face/paintingface_frame.h"

namespace face {

int PaintingfaceFrame::LoadPaintingface_File(wxCommandEvent&) {
  const std::optional<wxString> path =
      chooser_.ChooseFile(this, ui::U8("导入差分表情文件"),
                          ui::FolderArg(PaintingfaceConfigs.faceFilePath), WildCard_FaceFile);
  if (!path) return 0;
  PaintingfaceConfigs.Update(std::nullopt, std::nullopt, ui::FolderOf(*path));
  InfoNotebook->SetSelection(0);
  return PaintingfaceTexture2D(ui::ToU8(*path));
}

void PaintingfaceFrame::AdoptFaces(face::FaceBundleState& state) {
  cacheTexture2DPath = state.cache_path;
  if (!state.replaced) return;
  FaceNameList = std::move(state.names);
  FaceList.clear();
  for (img::Image& f : state.faces) FaceList.push_back(img::FromImage(std::move(f)));
  state.faces.clear();
}

int PaintingfaceFrame::PaintingfaceTexture2D(const std::string& path) {
  wxBusyCursor busy;
  const face::FaceBundleRequest request{path, Texture2DPath, ABBasename, FaceScale()};
  face::FaceBundleState state;
  int rc = 0;
  try {
    rc = face::BuildFaces(request, FaceProcessInfoLog, state);
  } catch (...) {
    AdoptFaces(state);  // the faces built so far, as the steps reached them
    throw;
  }
  AdoptFaces(state);
  if (rc != 0) return -1;

  std::vector<wxString> items;
  for (const std::string& name : FaceNameList) items.push_back(ui::U8(name));
  FaceListBox->Set(items);
  FaceListBox->SetSelection(0);
  CheckList.at(1) = true;
  FaceProcessInfoLog.AppendText("\nDone!\n");
  return PasteFace();
}

img::Image PaintingfaceFrame::Texture2DFromResS(const std::string& pathId, std::istream& resS) {
  return face::TextureFromResS(cacheTexture2DPath, pathId, resS, FaceScale());
}

img::Image PaintingfaceFrame::Texture2DFromString(const std::string& pathId) {
  return face::TextureFromDump(cacheTexture2DPath, pathId, FaceScale());
}

}  // namespace face
