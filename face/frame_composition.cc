// Loading the main painting and a face picture, composing and saving.
#include <wx/utils.h>

#include "base/data_error.h"
#include "base/path_text.h"
#include "face/core/face_compose.h"
#include "face/core/main_painting.h"
#include "face/paintingface_frame.h"
#include "layout/rect_transform.h"
#include "ui/spin_text.h"
#include "ui/tab_layout.h"

namespace face {

// Cancelling the dialog returns no path and leaves the job, the folder setting and the file name
// as they were.
void PaintingfaceFrame::LoadPainting(wxCommandEvent&) {
  const std::optional<wxString> path =
      ChooseFile(ui::Text::kDialogPainting, PaintingConfigs.paintingPath, WildCard_Painting);
  if (path) LoadMainPainting(*path);
}

// Shared by the file dialog and DropFiles, and needs an analysed job, since CurrentJob throws
// without one. The picture is read and its size put to SizeAccepted before anything is changed, so
// an unreadable or refused file leaves the previous painting in place.
void PaintingfaceFrame::LoadMainPainting(const wxString& path) {
  wxBusyCursor busy;
  const FaceJob& job = CurrentJob();
  const img::Picture picture = img::LoadPicture(base::PathFromUtf8(ui::ToU8(path)));
  const layout::Vec& size = job.main_node().Size.get();
  if (!ui::SizeAccepted(feedback_, FaceProcessInfoLog, ui::FileNameOf(path),
                        ui::Text::kTargetMainNode, job.ab_basename(), picture.width,
                        picture.height, layout::WholePixels(layout::Component(size, 0, "Size")),
                        layout::WholePixels(layout::Component(size, 1, "Size")))) {
    return;
  }
  UseMainPainting(picture);
  PaintingConfigs.Update(std::nullopt, ui::FolderOf(path));
  // Built after the Update above, because the name is derived from the painting folder held in the
  // settings.
  FileName = ExpFileName(PaintingConfigs.paintingPath.value_or(""), job.ab_basename());
  PasteFace();
}

// The picture comes from one of two places: a grouped job takes the painting tab's merged result,
// any other job builds it from the bundle's own textures. Each branch logs its own failure and
// leaves picture empty, so the code after them needs a single check. FileName is not touched; it
// stays as the import or a later load set it.
void PaintingfaceFrame::LoadPaintingFromBundle(wxCommandEvent&) {
  wxBusyCursor busy;
  const FaceJob& job = CurrentJob();
  const std::string& bundle = job.ab_basename();
  std::optional<img::Image> picture;
  if (job.grouped()) {
    // Layers are merged in the painting tab; its merged picture of this bundle.
    if (merged_ && merged_->bundle == bundle && merged_->picture) {
      // Reached only when the merge belongs to this same bundle. Assigned without a move, so
      // merged_ keeps its picture for another press of the button.
      picture = merged_->picture;
      ProcessInfoLog.AppendLine("Loaded the main painting from the painting tab (the merged "
                                "picture of " + bundle + "): " +
                                std::to_string(picture->width) + "x" +
                                std::to_string(picture->height));
    } else {
      ProcessInfoLog.AppendLine("ERROR: " + bundle +
                                " needs merging: load every layer of it in the painting tab "
                                "first.");
    }
  } else {
    base::Result<img::Image> from_textures = MainPaintingFromTextures(
        reader_, job.bundle_path(), job.analysis().cache.dumps, job.main_node(),
        job.analysis().cache.other_root, ProcessInfoLog);
    if (from_textures) {
      picture = std::move(*from_textures);
    } else {
      base::ReportFailure(ProcessInfoLog, from_textures.error());
    }
  }
  // The reason is already in the log, so this just brings the log page to the front.
  if (!picture) {
    FileNoteBook->SetSelection(0);
    return;
  }
  if (!ui::SizeAccepted(feedback_, ProcessInfoLog, ui::English(ui::Text::kPictureOfMainPainting),
                        ui::Text::kTargetMainNode, bundle, picture->width, picture->height, 0,
                        0)) {
    return;
  }
  UseMainPainting(img::FromImage(std::move(*picture)));
  PasteFace();
}

// Common last step of both ways to load a main painting. The job takes the picture and returns the
// range the extra correction may cover, then the controls that need a painting are unlocked.
// Nothing is composed here, so callers must follow with PasteFace.
void PaintingfaceFrame::UseMainPainting(const img::Picture& picture) {
  const CorrectionRange range = CurrentJob().UseMainPainting(picture);
  CorrectCheckBox->Enable();
  GroupCorrectCB->Enable();
  // The extra correction may move the face's corner anywhere over the image itself.
  const bool wider_x = ui::SetSpinRange(ExtraSpinX, range.min_x, range.max_x);
  // Kept as a statement of its own: joined to the X call by ||, a true first result would skip
  // setting the Y range.
  const bool wider_y = ui::SetSpinRange(ExtraSpinY, range.min_y, range.max_y);
  if (wider_x || wider_y) ui::RefitPage(ExtraSpinX->GetParent(), this);
  // Just the check box is unlocked; ApplyCorrection enables the two spin controls when it is
  // ticked.
  ExtraCorrectCB->Enable();
  LoadFace2DButton->Enable();
  LoadFaceFileButton->Enable();
  FileNoteBook->SetSelection(1);
}

// Replacing faces that came from a bundle asks first, while a single face picture is replaced
// without a question. Refusing, or a size that is not accepted, returns before the job is changed.
void PaintingfaceFrame::LoadPaintingface_2D(wxCommandEvent&) {
  FaceJob& job = CurrentJob();
  const std::optional<wxString> path =
      ChooseFile(ui::Text::kDialogFacePicture, PaintingfaceConfigs.face2DPath, WildCard_Face2D);
  if (!path) return;
  if (job.bundle_faces() && !job.faces().empty() &&
      !feedback_.Ask(ui::Say(ui::Text::kAskReplaceFaces,
                             {std::to_string(job.faces().size()), ui::FileNameOf(*path)}))) {
    return;
  }
  wxBusyCursor busy;
  // Read and questioned before the faces it replaces are dropped.
  const img::Picture picture = img::LoadPicture(base::PathFromUtf8(ui::ToU8(*path)));
  const layout::Vec& node = job.face_node().Size.get();
  if (!ui::SizeAccepted(feedback_, FaceProcessInfoLog, ui::FileNameOf(*path),
                        ui::Text::kTargetFaceNode, job.ab_basename(), picture.width,
                        picture.height, layout::WholePixels(layout::Component(node, 0, "Size")),
                        layout::WholePixels(layout::Component(node, 1, "Size")))) {
    return;
  }
  job.UseFacePicture(picture, ui::FileNameOf(*path));
  PaintingfaceConfigs.Update(std::nullopt, ui::FolderOf(*path));
  FaceListBox->Set({ui::U8(job.face_names().front())});
  // PasteFace throws when nothing is selected, so the selection must be set first. Selecting from
  // the program sends no list event, so SwitchPreview does not run as well.
  FaceListBox->SetSelection(0);
  FaceProcessInfoLog.Clear();
  PasteFace();
}

// Run after a change of painting, faces or corrections: it recomposes the job, then renders just
// the selected face. With no faces the preview is the main painting alone.
void PaintingfaceFrame::PasteFace() {
  FaceJob& job = CurrentJob();
  job.Compose();
  if (job.faces().empty()) {
    // The job holds the painting upside down relative to the preview, hence the flip;
    // RunSaveMainPainting flips it for its file too.
    PaintingWithFace = img::FlipTopBottom(job.main_painting());
  } else {
    // The list row is used directly as composition index, so both must keep the same order. With 5
    // compositions rows 0 to 4 pass, while 5 or -1 (no selection) throws.
    const int selected = FaceListBox->GetSelection();
    if (selected < 0 || static_cast<size_t>(selected) >= job.compositions().size()) {
      throw base::DataError("the selected face has no composition");
    }
    PaintingWithFace = job.compositions()[static_cast<size_t>(selected)].Render();
    InfoNotebook->SetSelection(1);
  }
  // Both parts are needed before saving. The buttons are not disabled again here; ResetControls
  // does that at the next import.
  if (job.has_main_painting() && job.faces_loaded()) {
    SaveButton->Enable();
    SaveAllButton->Enable();
  }
  PreviewImage = PreviewView->Show(PaintingWithFace);
  PreviewPanel->Refresh();
}

// Renders from the compositions PasteFace left, without composing again, and finds the face by its
// listed name instead of its row.
void PaintingfaceFrame::SwitchPreview() {
  const FaceJob& job = CurrentJob();
  const std::string selected = ui::ToU8(FaceListBox->GetStringSelection());
  const Composition* composition = job.composition(selected);
  if (!composition) throw base::DataError("no composition for the face \"" + selected + "\"");
  // A face that was skipped shows the main painting alone, and why in the face log.
  PaintingWithFace = composition->Render();
  PreviewImage = PreviewView->Show(PaintingWithFace);
  PreviewPanel->Refresh();
  if (const auto skipped = job.skipped_faces().find(selected);
      skipped != job.skipped_faces().end()) {
    FaceLog().AppendLine("Face " + skipped->first + " was skipped: " + skipped->second);
  }
}

void PaintingfaceFrame::SaveTo(wxCommandEvent&) {
  FaceJob& job = CurrentJob();
  if (!job.faces().empty()) {  // else the main painting alone, as shown
    // Renders the selected face again so that the file matches the list, whatever was drawn last.
    SwitchPreview();
    if (const auto skipped = job.skipped_faces().find(ui::ToU8(FaceListBox->GetStringSelection()));
        skipped != job.skipped_faces().end()) {
      // SwitchPreview has just put the bare main painting in PaintingWithFace; throwing keeps it
      // from being saved as this face.
      throw base::DataError("face " + skipped->first + " was skipped: " + skipped->second);
    }
  }
  if (!FileName) throw base::DataError("there is no output file name yet");
  wxBusyCursor busy;
  if (ui::SavePicture(PaintingWithFace, *FileName, feedback_, FaceLog())) job.Saved();
}

void PaintingfaceFrame::RunSaveAs() {
  // FaceLog is passed as a callable because calling it switches the notebook to the log page.
  ui::RunReported(
      "RunSaveAs", feedback_, [this]() -> base::LogSink& { return FaceLog(); }, ui::Text::kFailSave,
      true, [this] { SaveAs(); });
}

void PaintingfaceFrame::RunSaveMainPainting() {
  ui::RunReported(
      "RunSaveMainPainting", feedback_, [this]() -> base::LogSink& { return FaceLog(); },
      ui::Text::kFailSave, true, [this] {
        // Must come first: the code below uses Job directly, without the check in CurrentJob.
        if (!HasMainPainting()) {
          // The buttons by the names the window shows.
          FaceLog().AppendLine("Load the main painting first (" + ui::Say(ui::Text::kImportMain) +
                               " or " + ui::Say(ui::Text::kMainFromBundle) + ").");
          return;
        }
        const std::string& bundle = Job->ab_basename();
        const std::string folder = ui::FolderOf(FileName.value_or(ExpFileName("", bundle)));
        wxBusyCursor busy;
        // Writes the painting without a face and does not mark the job saved, so composed faces
        // still count as unsaved.
        ui::SavePicture(img::FlipTopBottom(Job->main_painting()),
                        MainPaintingFileName(folder, bundle), feedback_, FaceLog());
      });
}

void PaintingfaceFrame::SaveAs() {
  // The button's state stands for "painting and faces are loaded", as set by PasteFace.
  if (!SaveButton->IsEnabled()) {
    throw base::DataError("load the main painting and the faces before saving");
  }
  FaceJob& job = CurrentJob();
  if (!job.faces().empty()) SwitchPreview();
  wxBusyCursor busy;
  if (auto saved = ui::SavePictureAs(PaintingWithFace,
                                     FileName.value_or(ExpFileName("", job.ab_basename())),
                                     feedback_, FaceLog())) {
    // The chosen name also becomes the target of SaveTo and sets the folder for SaveAllFaces.
    FileName = std::move(saved);
    job.Saved();
  }
}

void PaintingfaceFrame::SaveAllFaces(wxCommandEvent&) {
  if (!FileName) throw base::DataError("there is no output file name yet");
  FaceJob& job = CurrentJob();
  // Faces that were skipped are not saved; the count says which.
  const FaceFiles files = job.AllFaceFiles(ui::FolderOf(ui::U8(*FileName)));
  wxBusyCursor busy;
  base::LogSink& log = FaceLog();
  // files.faces maps each path to its composition, since skipped faces leave gaps: with faces 0,
  // 1, 2 and face 1 skipped, path 1 renders composition 2.
  const size_t written = ui::SavePictures(
      files.paths, [&](size_t i) { return job.compositions()[files.faces[i]].Render(); },
      feedback_, log);
  log.AppendLine(std::to_string(written) + " of " + std::to_string(files.listed) + " faces saved." +
                 (files.skipped.empty() ? "" : " Skipped: " + files.skipped + "."));
  // A partial write leaves the job unsaved. Skipped faces have no path, so they do not prevent
  // this.
  if (written == files.paths.size()) job.Saved();
}

}  // namespace face
