// Faces decoded from a face bundle.
#include <wx/utils.h>

#include <algorithm>
#include <fstream>

#include "face/paintingface_frame.h"

namespace face {

int PaintingfaceFrame::LoadPaintingface_File(wxCommandEvent&) {
  const std::optional<wxString> path =
      chooser_.ChooseFile(this, ui::U8(ui::Say(ui::Text::kDialogFaceFile)),
                          ui::FolderArg(PaintingfaceConfigs.faceFilePath),
                          ui::U8(ui::LocalFilter(ui::ToU8(WildCard_FaceFile))));
  if (!path) return 0;
  PaintingfaceConfigs.Update(std::nullopt, std::nullopt, ui::FolderOf(*path));
  InfoNotebook->SetSelection(0);
  return PaintingfaceTexture2D(ui::ToU8(*path));
}

namespace {

// Takes over what a face bundle import reaches, as it reaches it: the dump folder,
// the face names, and each face built (so the faces built before a failure stay).
class AdoptFaces final : public FaceImportObserver {
 public:
  explicit AdoptFaces(PaintingfaceFrame& frame) : frame_(frame) {}
  void DumpFolder(const std::string& folder) override { frame_.cacheTexture2DPath = folder; }
  void FaceNames(const std::vector<std::string>& names) override {
    frame_.FaceNameList = names;
    frame_.FaceList.clear();
    frame_.SkippedFaces.clear();
    replaced_ = true;
  }
  void FaceBuilt(img::Image face) override {
    frame_.FaceList.push_back(img::FromImage(std::move(face)));
  }
  void FaceSkipped(const std::string& name, const std::string& reason) override {
    frame_.FaceList.emplace_back();
    frame_.SkippedFaces[name] = reason;
  }
  // Whether the faces are now the bundle's (its names have replaced the old ones).
  bool replaced() const { return replaced_; }

 private:
  PaintingfaceFrame& frame_;
  bool replaced_ = false;
};

}  // namespace

int PaintingfaceFrame::PaintingfaceTexture2D(const std::string& path) {
  wxBusyCursor busy;
  const FaceBundleRequest request{path, Texture2DPath, ABBasename, FaceScale()};
  AdoptFaces adopt(*this);
  struct Adopted {  // set also when BuildFaces gives up or throws
    bool& flag;
    const AdoptFaces& adopt;
    ~Adopted() {
      if (adopt.replaced()) flag = true;
    }
  } adopted{bundle_faces_, adopt};
  // Given up or failed after the bundle's faces replaced the old ones: the list and
  // the preview show the faces built so far, as 保存 would write them.
  base::Result<FaceImport> import = FaceImport{};
  try {
    import = BuildFaces(reader_, request, FaceProcessInfoLog, adopt);
  } catch (...) {
    if (adopt.replaced()) ShowFacesBuilt();
    throw;
  }
  if (!import) {
    base::ReportFailure(FaceProcessInfoLog, import.error());
    if (adopt.replaced()) ShowFacesBuilt();
    return -1;
  }

  ListFaces();
  FaceListBox->SetSelection(0);
  // Saving needs one face that was built.
  if (import->skipped.size() < FaceNameList.size()) CheckList.at(1) = true;
  FaceProcessInfoLog.AppendText("\nDone!\n");
  return PasteFace();
}

void PaintingfaceFrame::ListFaces() {
  std::vector<wxString> items;
  for (const std::string& name : FaceNameList) items.push_back(ui::U8(name));
  FaceListBox->Set(items);
  for (size_t i = 0; i < FaceNameList.size(); ++i) {
    if (SkippedFaces.contains(FaceNameList[i])) {
      FaceListBox->SetItemForegroundColour(static_cast<unsigned>(i), wxColour("#BB0011"));
    }
  }
}

void PaintingfaceFrame::ShowFacesBuilt() {
  FaceNameList.resize(std::min(FaceNameList.size(), FaceList.size()));
  ListFaces();
  if (!FaceNameList.empty()) FaceListBox->SetSelection(0);
  CheckList.at(1) = FaceList.size() > SkippedFaces.size();
  if (CheckList.at(0)) PasteFace();
}

img::Image PaintingfaceFrame::Texture2DFromResS(const std::string& pathId, std::istream& resS) {
  return face::TextureFromResS(cacheTexture2DPath, pathId, resS, FaceScale());
}

img::Image PaintingfaceFrame::Texture2DFromString(const std::string& pathId) {
  return face::TextureFromDump(cacheTexture2DPath, pathId, FaceScale());
}

}  // namespace face
