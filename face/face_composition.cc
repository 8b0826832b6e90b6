// Loading the main painting and face images, composing and saving.
#include <wx/utils.h>

#include <algorithm>

#include "base/data_error.h"
#include "base/join_path.h"
#include "base/log_sink.h"
#include "base/path_text.h"
#include "face/core/face_compose.h"
#include "face/core/main_painting.h"
#include "face/paintingface_frame.h"
#include "layout/rect_transform.h"
#include "preview/release_preview.h"
#include "ui/spin_text.h"
#include "ui/tab_layout.h"

namespace face {

namespace {

// A value clamped to the int range (spin ranges; a canvas that large is refused when
// it is made).
int ClampedInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// Takes components 0 and 1 of the node's LocalScale as the horizontal and vertical factor. Throws
// base::DataError when there is no face node yet.
face::FaceScale PaintingfaceFrame::FaceScale() const {
  if (!FaceRect) throw base::DataError("no face node has been analysed");
  const layout::Vec& scale = FaceRect->LocalScale.get();
  return {layout::Component(scale, 0, "LocalScale"), layout::Component(scale, 1, "LocalScale")};
}

int PaintingfaceFrame::LoadPainting(wxCommandEvent&) {
  const std::optional<wxString> path = chooser_.ChooseFile(
      this, ui::U8(ui::Say(ui::Text::kDialogPainting)), ui::FolderArg(PaintingConfigs.paintingPath),
      ui::U8(ui::LocalFilter(ui::ToU8(WildCard_Painting))));
  if (!path) return 0;
  return LoadMainPainting(*path);
}

// Returns -1 when the picture's size is not accepted; the earlier main painting, its compositions
// and the output name are then unchanged, because they are replaced only after that check.
int PaintingfaceFrame::LoadMainPainting(const wxString& path) {
  wxBusyCursor busy;
  if (!MainRect) throw base::DataError("no main node has been analysed");
  const img::Picture picture = img::LoadPicture(base::PathFromUtf8(ui::ToU8(path)));
  const layout::Vec& size = MainRect->Size.get();
  if (!ui::SizeAccepted(feedback_, FaceProcessInfoLog, ui::FileNameOf(path),
                        ui::Text::kTargetMainNode, ABBasename, picture.width, picture.height,
                        layout::WholePixels(layout::Component(size, 0, "Size")),
                        layout::WholePixels(layout::Component(size, 1, "Size")))) {
    return -1;
  }
  UseMainPainting(picture);
  PaintingConfigs.Update(std::nullopt, ui::FolderOf(path));
  // Built after Update has been given the picture's folder, since the output name is derived from
  // paintingPath.
  FileName = ExpFileName(PaintingConfigs.paintingPath.value_or(""), ABBasename);
  return PasteFace();
}

// Takes the main painting from the bundle itself: a grouped painting uses the picture merged in
// the painting tab, any other is searched for among its texture bundles. The output name stays the
// one set earlier, as no picture folder was chosen here.
int PaintingfaceFrame::LoadPaintingFromBundle(wxCommandEvent&) {
  wxBusyCursor busy;
  if (!MainRect) throw base::DataError("no main node has been analysed");
  std::optional<img::Image> picture;
  if (Grouped) {
    // Layers are merged in the painting tab; its merged picture of this bundle.
    if (merged_ && merged_->bundle == ABBasename && merged_->picture) {
      picture = merged_->picture;
      ProcessInfoLog.AppendLine("Loaded the main painting from the painting tab (the merged "
                                "picture of " + ABBasename + "): " +
                                std::to_string(picture->width) + "x" +
                                std::to_string(picture->height));
    } else {
      ProcessInfoLog.AppendLine("ERROR: " + ABBasename +
                                " needs merging: load every layer of it in the painting tab "
                                "first.");
    }
  } else {
    picture = MainPaintingFromTextures(reader_, BundlePath, cacheTextAssetPath, *MainRect,
                                       Texture2DPath, ProcessInfoLog);
  }
  // Nothing of the splicing has changed at this point, so an earlier main painting stays in use.
  if (!picture) {
    FileNoteBook->SetSelection(0);
    return -1;
  }
  // Passes 0 x 0 where LoadMainPainting passes the main node's size.
  if (!ui::SizeAccepted(feedback_, ProcessInfoLog, ui::English(ui::Text::kPictureOfMainPainting),
                        ui::Text::kTargetMainNode, ABBasename, picture->width, picture->height, 0,
                        0)) {
    return -1;
  }
  UseMainPainting(img::FromImage(std::move(*picture)));
  return PasteFace();
}

// The common end of both ways to load a main painting. It changes the canvas and the controls but
// composes nothing, so both callers go on to PasteFace. It relies on Paintingface having run,
// which sets the nodes, the paste point and the two entries of CheckList.
void PaintingfaceFrame::UseMainPainting(const img::Picture& picture) {
  MainPainting = face::MainPaintingCanvas(picture, *MainRect);
  CheckList.at(0) = true;
  CorrectCheckBox->Enable();
  GroupCorrectCB->Enable();
  // The extra correction may move the face's corner anywhere over the image itself.
  const auto [px, py] = FacePastePoint;
  // The range is the picture's extent seen from the paste point: with px = 300 and a width of 1000
  // the offset may run from -300 to 700, which puts the corner between 0 and 1000. The 64-bit
  // arithmetic keeps the subtraction from overflowing before ClampedInt limits it.
  const bool wider_x = ui::SetSpinRange(ExtraSpinX, ClampedInt(0 - int64_t{px}),
                                        ClampedInt(picture.width - int64_t{px}));
  const bool wider_y = ui::SetSpinRange(ExtraSpinY, ClampedInt(0 - int64_t{py}),
                                        ClampedInt(picture.height - int64_t{py}));
  if (wider_x || wider_y) ui::RefitPage(ExtraSpinX->GetParent(), this);
  ExtraCorrectCB->Enable();
  LoadFace2DButton->Enable();
  LoadFaceFileButton->Enable();
  FileNoteBook->SetSelection(1);
}

int PaintingfaceFrame::LoadPaintingface_2D(wxCommandEvent&) {
  const std::optional<wxString> path = chooser_.ChooseFile(
      this, ui::U8(ui::Say(ui::Text::kDialogFacePicture)),
      ui::FolderArg(PaintingfaceConfigs.face2DPath),
      ui::U8(ui::LocalFilter(ui::ToU8(WildCard_Face2D))));
  if (!path) return 0;
  // Asks first only when the present faces came from a face bundle, where one picture would
  // replace a whole list; a single earlier picture is replaced without a question.
  if (bundle_faces_ && !FaceList.empty() &&
      !feedback_.Ask(ui::Say(ui::Text::kAskReplaceFaces,
                             {std::to_string(FaceList.size()), ui::FileNameOf(*path)}))) {
    return 0;
  }
  wxBusyCursor busy;
  // Read and questioned before the faces it replaces are dropped.
  const img::Picture picture = img::LoadPicture(base::PathFromUtf8(ui::ToU8(*path)));
  const face::FaceScale scale = FaceScale();
  const layout::Vec& node = FaceRect->Size.get();
  if (!ui::SizeAccepted(feedback_, FaceProcessInfoLog, ui::FileNameOf(*path),
                        ui::Text::kTargetFaceNode, ABBasename, picture.width, picture.height,
                        layout::WholePixels(layout::Component(node, 0, "Size")),
                        layout::WholePixels(layout::Component(node, 1, "Size")))) {
    return -1;
  }
  FaceList.clear();
  FaceNameList.clear();
  SkippedFaces.clear();
  bundle_faces_ = false;
  img::Picture face_image = face::FaceFromPicture(
      picture, face::ScaledLength(picture.width, scale.x), face::ScaledLength(picture.height, scale.y));
  PaintingfaceConfigs.Update(std::nullopt, ui::FolderOf(*path));
  FaceList.push_back(std::move(face_image));
  FaceNameList = {ui::FileNameOf(*path)};
  // The list box must hold the new name and have it selected before PasteFace runs, which throws
  // when faces exist but the selection matches no composition.
  FaceListBox->Set({ui::U8(FaceNameList.front())});
  FaceListBox->SetSelection(0);
  FaceProcessInfoLog.Clear();
  CheckList.at(1) = true;
  return PasteFace();
}

// Rebuilds all compositions from the current main painting, faces and paste point, then refreshes
// the preview. It has to follow a change to any of these three, or the preview and the saved files
// would show the old state.
int PaintingfaceFrame::PasteFace() {
  PaintingWithFaceList =
      face::ComposeFaces(MainPainting, FaceList, {FacePastePoint.first, FacePastePoint.second});
  // The compositions by name are those of this run only: 保存 takes what is shown.
  FaceNamePaintingDict.clear();
  if (FaceList.empty()) {
    // The main painting is stored bottom row first, so it is flipped to be shown and saved
    // upright.
    PaintingWithFace = img::FlipTopBottom(MainPainting);
  } else {
    // Stops at the shorter list, so that a name without a composition gets no entry. When a name
    // occurs twice, the later composition replaces the earlier one.
    for (size_t i = 0; i < std::min(FaceNameList.size(), PaintingWithFaceList.size()); ++i) {
      FaceNamePaintingDict[FaceNameList[i]] = PaintingWithFaceList[i];
    }
    // The selection is an index here, whereas SwitchPreview looks up by name, so the list box has
    // to keep the order of FaceList.
    const int selected = FaceListBox->GetSelection();
    if (selected < 0 || static_cast<size_t>(selected) >= PaintingWithFaceList.size()) {
      throw base::DataError("the selected face has no composition");
    }
    PaintingWithFace = PaintingWithFaceList[static_cast<size_t>(selected)].Render();
    InfoNotebook->SetSelection(1);
  }
  // The size test comes first because the list may not have its two entries yet, and indexing it
  // then would be undefined behaviour. With just one of the two pictures loaded the save buttons
  // keep their state.
  if (CheckList.size() == 2 && CheckList[0] && CheckList[1]) {
    SaveButton->Enable();
    SaveAllButton->Enable();
  }
  // The compositions are new, so an earlier save no longer covers them.
  saved_ = false;
  PreviewImage = PreviewView->Show(PaintingWithFace);
  PreviewPanel->Refresh();
  return 0;
}

// Renders the selected face again from its stored composition into PaintingWithFace, the picture
// that SaveTo and SaveAs write. It does not compose, so it shows the state of the last PasteFace.
// Throws base::DataError when the selected name has no composition, which includes an empty
// selection unless a face bears that name.
int PaintingfaceFrame::SwitchPreview() {
  const wxString selected = FaceListBox->GetStringSelection();
  const auto it = FaceNamePaintingDict.find(ui::ToU8(selected));
  if (it == FaceNamePaintingDict.end()) {
    throw base::DataError("no composition for the face \"" + ui::ToU8(selected) + "\"");
  }
  // A face that was skipped shows the main painting alone, and why in the face log.
  PaintingWithFace = it->second.Render();
  PreviewImage = PreviewView->Show(PaintingWithFace);
  PreviewPanel->Refresh();
  if (const auto skipped = SkippedFaces.find(it->first); skipped != SkippedFaces.end()) {
    FaceLog().AppendLine("Face " + skipped->first + " was skipped: " + skipped->second);
  }
  return 0;
}

int PaintingfaceFrame::SaveTo(wxCommandEvent&) {
  if (!FaceList.empty()) {  // else the main painting alone, as shown
    // Brings PaintingWithFace in line with the list box before it is written. The check for a
    // skipped face follows, because its composition is the main painting alone and would otherwise
    // be saved under a face's name.
    SwitchPreview();
    if (const auto skipped = SkippedFaces.find(ui::ToU8(FaceListBox->GetStringSelection()));
        skipped != SkippedFaces.end()) {
      throw base::DataError("face " + skipped->first + " was skipped: " + skipped->second);
    }
  }
  if (!FileName) throw base::DataError("there is no output file name yet");
  wxBusyCursor busy;
  // A save that did not succeed leaves saved_ as it was.
  if (ui::SavePicture(PaintingWithFace, *FileName, feedback_, FaceLog())) saved_ = true;
  return 0;
}

// Runs SaveAs through ui::RunReported with the face log and the text for a failed save. The result
// of SaveAs is dropped, so this returns 0 either way.
int PaintingfaceFrame::RunSaveAs() {
  ui::RunReported(
      "RunSaveAs", feedback_, [this]() -> base::LogSink& { return FaceLog(); }, ui::Text::kFailSave,
      true, [this] { SaveAs(); });
  return 0;
}

int PaintingfaceFrame::RunSaveMainPainting() {
  ui::RunReported(
      "RunSaveMainPainting", feedback_, [this]() -> base::LogSink& { return FaceLog(); },
      ui::Text::kFailSave, true, [this] {
        if (!HasMainPainting()) {
          // The buttons by the names the window shows.
          FaceLog().AppendLine("Load the main painting first (" + ui::Say(ui::Text::kImportMain) +
                               " or " + ui::Say(ui::Text::kMainFromBundle) + ").");
          return;
        }
        // Uses the folder of the current output name, or that of a default name built from
        // ABBasename when there is none yet.
        const std::string folder = ui::FolderOf(FileName.value_or(ExpFileName("", ABBasename)));
        wxBusyCursor busy;
        // Writes the main painting without a face, so saved_ is left alone: the compositions
        // themselves have not been saved by this.
        ui::SavePicture(img::FlipTopBottom(MainPainting),
                        MainPaintingFileName(folder, ABBasename),
                        feedback_, FaceLog());
      });
  return 0;
}

int PaintingfaceFrame::SaveAs() {
  // The button's state stands for the check PasteFace makes on CheckList, so enabling the button
  // elsewhere would lift this guard too.
  if (!SaveButton->IsEnabled()) {
    throw base::DataError("load the main painting and the faces before saving");
  }
  if (!FaceList.empty()) SwitchPreview();
  wxBusyCursor busy;
  if (auto saved = ui::SavePictureAs(PaintingWithFace, FileName.value_or(ExpFileName("", ABBasename)),
                                     feedback_, FaceLog())) {
    // The chosen name becomes the output name, so a later SaveTo writes to it and SaveAllFaces
    // uses its folder.
    FileName = std::move(saved);
    saved_ = true;
  }
  return 0;
}

int PaintingfaceFrame::SaveAllFaces(wxCommandEvent&) {
  if (!FileName) throw base::DataError("there is no output file name yet");
  const std::string folder = ui::FolderOf(ui::U8(*FileName));
  // Faces that were skipped are not saved; the count says which.
  std::vector<std::string> paths;
  // Maps a place in paths back to the place in the face list. With three faces and the second
  // skipped, paths has two entries and faces holds 0 and 2, so file 1 gets composition 2.
  std::vector<size_t> faces;
  std::string skipped;
  const size_t listed = std::min(FaceNameList.size(), PaintingWithFaceList.size());
  for (size_t i = 0; i < listed; ++i) {
    if (const auto s = SkippedFaces.find(FaceNameList[i]); s != SkippedFaces.end()) {
      skipped += (skipped.empty() ? "" : ", ") + s->first + " (" + s->second + ")";
      continue;
    }
    paths.push_back(base::JoinPath(folder, FaceFileName(ABBasename, FaceNameList[i])));
    faces.push_back(i);
  }
  wxBusyCursor busy;
  base::LogSink& log = FaceLog();
  // The pictures are rendered inside the callback, so this method does not build a full-size
  // picture of every face up front.
  const size_t written = ui::SavePictures(
      paths, [this, &faces](size_t i) { return PaintingWithFaceList[faces[i]].Render(); },
      feedback_, log);
  log.AppendLine(std::to_string(written) + " of " + std::to_string(listed) + " faces saved." +
                 (skipped.empty() ? "" : " Skipped: " + skipped + "."));
  // Compared with the files attempted, not the faces listed: with one of three faces skipped, two
  // written files count as saved, though the log says 2 of 3. One failed file leaves saved_
  // unchanged.
  if (written == paths.size()) saved_ = true;
  return 0;
}

}  // namespace face
