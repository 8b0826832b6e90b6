// The face splicing tab: the controls of the tab (those both tabs have are
// ui::TabFrame's), and the face job it shows.
//
// The operations are spread over files by concern: the panel and its controls
// (paintingface_frame.cc); importing a painting bundle and the paste point
// (frame_import.cc); loading the main painting and a face picture, composing and
// saving (frame_composition.cc); the faces of a face bundle (frame_face_bundle.cc).
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/log_sink.h"
#include "face/core/face_job.h"
#include "image/image.h"
#include "ui/colour_list_box.h"
#include "ui/tab_env.h"
#include "ui/tab_frame.h"
#include "ui/text_log.h"

namespace face {

class PaintingfaceFrame : public ui::TabFrame {
 public:
  PaintingfaceFrame(wxWindow* parent, const ui::TabEnv& env);

  // Analysis of the painting bundle at `path` (UTF-8), run by ImportBundle with the
  // face log in front. The current splicing is replaced only when it succeeds.
  base::Result<void> Paintingface(const std::string& path);
  // Recomputes the job's paste point from the nodes and the correction controls.
  void PastePoint();
  // Handler of the correction check boxes and spin controls.
  void ApplyCorrection(wxCommandEvent& event);
  // "导入主立绘": loads the main painting.
  void LoadPainting(wxCommandEvent& event);
  // "一键导入主立绘": takes the main painting from the painting's own texture
  // bundle, or, for a painting that needs merging, the painting tab's merged
  // picture of the same bundle.
  void LoadPaintingFromBundle(wxCommandEvent& event);
  // Loads the picture at `path` as the main painting: asks first when its size is
  // not the main node's.
  void LoadMainPainting(const wxString& path);
  // "导入差分 - 图片": loads one face image; asks first when it would replace the
  // faces of a face bundle.
  void LoadPaintingface_2D(wxCommandEvent& event);
  // "导入差分 - 文件": loads the faces of a face bundle.
  void LoadPaintingface_File(wxCommandEvent& event);
  // Decodes the faces of the face bundle at `path` (UTF-8) into the job. When the
  // import gives up or throws after the bundle's faces replaced the old ones, the
  // list and the preview show the faces built so far.
  void PaintingfaceTexture2D(const std::string& path);
  // Composes the main painting with every face and shows the selected one.
  void PasteFace();
  // Shows the composition of the face selected in FaceListBox.
  void SwitchPreview();
  // "保存": writes PaintingWithFace to FileName, asking before replacing a file.
  void SaveTo(wxCommandEvent& event);
  // Save As (for the menu): asks where, then saves the selected face's composition
  // there, and that path becomes FileName. Errors are reported as the buttons'.
  void RunSaveAs();
  // 文件 > 保存主立绘: the main painting alone, on its canvas as the faces are composed
  // onto it, saved as <bundle>.png beside where 保存 writes, with the replace question.
  // Does nothing (but log why) while no main painting is loaded.
  void RunSaveMainPainting();
  // Whether a main painting is loaded (the menu item is enabled then).
  bool HasMainPainting() const { return Job && Job->has_main_painting(); }
  // "全部保存": writes every face's composition as <bundle>_exp_<face>.png
  // (face::FaceFileName) beside FileName, asking once before replacing files.
  void SaveAllFaces(wxCommandEvent& event);
  // Files dropped on the tab (`on_preview`: on the preview, the main painting's
  // area): the first bundle among them is imported; a picture dropped on the
  // preview is loaded as the main painting.
  void DropFiles(const std::vector<wxString>& files, bool on_preview);
  // Whether the compositions have changed since they were last saved (保存, 另存为
  // or 全部保存) while they can be saved.
  bool UnsavedFaces() const;
  bool MayDropWork(const std::optional<std::string>& importing) override;
  // Sets every label, tooltip and page title in the current language.
  void ApplyTexts();
  // The picture the tab shows, as 保存 would write it (nothing before a main
  // painting).
  std::optional<img::Image> CurrentPicture() const;

  // Controls of this tab.
  wxStaticText* StatusTitle = nullptr;
  wxStaticText* StatusLabel = nullptr;
  wxCheckBox* CorrectCheckBox = nullptr;
  wxCheckBox* GroupCorrectCB = nullptr;
  wxCheckBox* ExtraCorrectCB = nullptr;
  wxSpinCtrl* ExtraSpinX = nullptr;
  wxSpinCtrl* ExtraSpinY = nullptr;
  wxButton* LoadPaintingButton = nullptr;
  wxButton* PaintingFromBundleButton = nullptr;
  wxButton* LoadFaceFileButton = nullptr;
  wxButton* LoadFace2DButton = nullptr;
  wxNotebook* InfoNotebook = nullptr;
  wxTextCtrl* FaceProcessInfo = nullptr;  // face log
  ui::TextCtrlLog FaceProcessInfoLog;     // FaceProcessInfo as a log sink
  ui::ColourListBox* FaceListBox = nullptr;
  wxButton* SaveAllButton = nullptr;  // "全部保存"

  // The job of the current analysis (set by Paintingface): the nodes, the main
  // painting, the faces and their compositions.
  std::optional<face::FaceJob> Job;
  // Filters of the three load dialogs.
  wxString WildCard_Painting;
  wxString WildCard_Face2D;
  wxString WildCard_FaceFile;
  // The picture shown and written by 保存: the selected face's composition, or the
  // main painting alone while there is no face; normal orientation.
  img::Image PaintingWithFace;

 private:
  // The constructor's parts, in the order of creation.
  void CreateTaskControls();
  wxWindow* CreateCorrectionPage();
  void CreateFaceControls();
  void LayOutBoxes();
  void BindHandlers();

  const std::optional<std::string>& ImportFolder() const override {
    return PaintingfaceConfigs.filesPath;
  }
  void RememberImportFolder(const std::string& folder) override {
    PaintingfaceConfigs.Update(folder);
  }
  base::Result<void> Analyse(const std::string& path) override { return Paintingface(path); }
  void ExplainFailedImport(const std::string& file_name, const base::Failure& failure) override;
  // The job of the current analysis; throws base::DataError before the first.
  face::FaceJob& CurrentJob();
  // Resets the controls for a new job.
  void ResetControls();
  // Puts `picture` (upright, as loaded) on the main node's canvas as the main
  // painting.
  void UseMainPainting(const img::Picture& picture);
  // The face log, its page in front (where errors of the lower box go).
  base::LogSink& FaceLog();
  // After a face bundle that failed once its faces had replaced the old ones: the
  // list holds the faces built so far, and the preview the selected one.
  void ShowFacesBuilt();
  // Fills FaceListBox with the job's face names, the faces that were skipped in
  // "#BB0011".
  void ListFaces();
  // StatusLabel from grouped_shown_, in the current language.
  void ShowStatus();
  // Saves the selected face's composition at the path asked for.
  void SaveAs();
  // The correction controls as they stand, enabled or not.
  face::Corrections CurrentCorrections() const;

  std::optional<bool> grouped_shown_;  // what StatusLabel shows: nothing is N/A
};

}  // namespace face
