// The face splicing tab: every control of the tab and the state of the current
// splicing.
//
// The operations are spread over files by concern: the panel, its import button,
// preview canvas and folder button (paintingface_frame.cpp); the analysis and the
// face paste point (face_analysis.cpp); loading the main painting and face images,
// composing and saving (face_composition.cpp); faces decoded from a face bundle
// (face_textures.cpp).
//
// Event handlers are bound through ui::BindReported: an exception thrown by one is
// reported on standard error and as an "ERROR:" line in one of the tab's logs (with
// a message box where the user must act), and leaves the window usable.
#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <istream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/log_sink.h"
#include "face/core/face_analysis.h"
#include "face/core/face_bundle.h"
#include "image/image.h"
#include "layout/rect_transform.h"
#include "ui/colour_list_box.h"
#include "preview/preview_canvas.h"
#include "ui/feedback.h"
#include "ui/tab_env.h"
#include "ui/text_log.h"

namespace face {

class PaintingfaceFrame : public wxPanel {
 public:
  PaintingfaceFrame(wxWindow* parent, const ui::TabEnv& env);

  // Import button: asks for a painting bundle, then imports it (ImportBundle). 0 when
  // cancelled.
  int LoadFile(wxCommandEvent& event);
  // Imports the bundle at `path` (also one dropped on the tab): asks first when
  // unsaved face work would be lost (MayDropWork), refuses a file that is no bundle
  // before anything changes, shows its name, remembers its folder, brings the face
  // log to the front and runs the analysis. After a failed analysis the task label
  // is idle again.
  int ImportBundle(const wxString& path);
  // Analysis of the painting bundle at `path` (UTF-8); -1 when it gives up. The
  // current splicing is replaced only when the analysis succeeds.
  int Paintingface(const std::string& path);
  // Recomputes FacePastePoint from the nodes and the correction controls.
  int PastePoint();
  // Handler of the correction check boxes and spin controls.
  int ApplyCorrection(wxCommandEvent& event);
  // "导入主立绘": loads the main painting.
  int LoadPainting(wxCommandEvent& event);
  // "一键导入主立绘": takes the main painting from the painting's own texture
  // bundle, or, for a painting that needs merging, the painting tab's merged
  // picture of the same bundle.
  int LoadPaintingFromBundle(wxCommandEvent& event);
  // Loads the picture at `path` as the main painting: asks first when its size is
  // not the main node's. -1 when the user declined it.
  int LoadMainPainting(const wxString& path);
  // "导入差分 - 图片": loads one face image; asks first when it would replace the
  // faces of a face bundle.
  int LoadPaintingface_2D(wxCommandEvent& event);
  // "导入差分 - 文件": loads the faces of a face bundle.
  int LoadPaintingface_File(wxCommandEvent& event);
  // Decodes the faces of the face bundle at `path` (UTF-8); -1 when it gives up.
  int PaintingfaceTexture2D(const std::string& path);
  // One texture, from the resource file copy (opened for raw reading) or from the
  // dump's data lines; scaled by the face node's scale.
  img::Image Texture2DFromResS(const std::string& pathId, std::istream& resS);
  img::Image Texture2DFromString(const std::string& pathId);
  // Composes the main painting with every face and shows the selected one.
  int PasteFace();
  // Shows the composition of the face selected in FaceListBox.
  int SwitchPreview();
  // "保存": writes PaintingWithFace to FileName, asking before replacing a file.
  int SaveTo(wxCommandEvent& event);
  // Save As (for the menu): asks where, then saves the selected face's composition
  // there, and that path becomes FileName. Errors are reported as the buttons'.
  int RunSaveAs();
  // 文件 > 保存主立绘: the main painting alone, on its canvas as the faces are composed
  // onto it, saved as <bundle>.png beside where 保存 writes, with the replace question.
  // Does nothing (but log why) while no main painting is loaded.
  int RunSaveMainPainting();
  // Whether a main painting is loaded (the menu item is enabled then).
  bool HasMainPainting() const { return !CheckList.empty() && CheckList[0]; }
  // "全部保存": writes every face's composition as <bundle>_exp_<face>.png beside
  // FileName, asking once before replacing files.
  int SaveAllFaces(wxCommandEvent& event);
  // Files dropped on the tab (`on_preview`: on the preview, the main painting's
  // area): the first bundle among them is imported; a picture dropped on the
  // preview is loaded as the main painting.
  int DropFiles(const std::vector<wxString>& files, bool on_preview);
  // "打开文件夹": shows FileName, or the painting folder, in the file manager.
  int OpenFolder(wxCommandEvent& event);
  // Paint handler of PreviewPanel: draws PreviewImage.
  int RefreshPreview(wxPaintEvent& event);
  // Erase handler of PreviewPanel: nothing.
  int DoNothing(wxEraseEvent& event);
  // Whether the compositions have changed since they were last saved (保存, 另存为
  // or 全部保存) while they can be saved.
  bool UnsavedFaces() const;
  // Asks whether unsaved face work may be dropped, for importing the file
  // `importing` or (nothing) for closing the window; true when there is nothing to
  // lose or the user says yes.
  bool MayDropWork(const std::optional<std::string>& importing);
  // Sets every label, tooltip and page title in the current language.
  void ApplyTexts();
  // The picture the tab shows, as 保存 would write it (nothing before a main
  // painting).
  std::optional<img::Image> CurrentPicture() const;

  // Shared objects (TabEnv).
  ui::PaintingSetting& PaintingConfigs;
  ui::PaintingfaceSetting& PaintingfaceConfigs;
  const img::Image& InitImg;
  const wxBitmap& InitImgPre;

  // Controls.
  wxStaticBox* Sub_TaskFile = nullptr;
  wxButton* LoadFileButton = nullptr;
  wxStaticText* TaskTitle = nullptr;
  wxStaticText* TaskLabel = nullptr;
  wxStaticText* StatusTitle = nullptr;
  wxStaticText* StatusLabel = nullptr;
  wxNotebook* FileNoteBook = nullptr;
  wxTextCtrl* ProcessInfo = nullptr;  // analysis log
  ui::TextCtrlLog ProcessInfoLog;     // ProcessInfo as the unpacker's log sink
  wxCheckBox* CorrectCheckBox = nullptr;
  wxCheckBox* GroupCorrectCB = nullptr;
  wxCheckBox* ExtraCorrectCB = nullptr;
  wxSpinCtrl* ExtraSpinX = nullptr;
  wxSpinCtrl* ExtraSpinY = nullptr;
  wxStaticBox* Sub_Painting = nullptr;
  wxButton* LoadPaintingButton = nullptr;
  wxButton* PaintingFromBundleButton = nullptr;
  wxButton* LoadFaceFileButton = nullptr;
  wxButton* LoadFace2DButton = nullptr;
  wxNotebook* InfoNotebook = nullptr;
  wxTextCtrl* FaceProcessInfo = nullptr;  // face log
  ui::TextCtrlLog FaceProcessInfoLog;     // FaceProcessInfo as a log sink
  ui::ColourListBox* FaceListBox = nullptr;
  wxNotebook* PreviewBook = nullptr;
  wxPanel* PreviewPanel = nullptr;
  wxButton* SaveButton = nullptr;
  wxButton* SaveAllButton = nullptr;  // "全部保存"
  wxButton* OpenFolderButton = nullptr;

  // What the preview canvas paints, and its zoom and pan.
  wxBitmap PreviewImage;
  std::unique_ptr<preview::PreviewCanvas> PreviewView;

  // State of the current analysis and composition.
  std::string ABBasename;
  std::string BundlePath;  // the painting bundle, UTF-8
  bool Grouped = false;    // the painting needs merging first
  std::string TextAssetPath;
  std::string Texture2DPath;
  std::string cacheTextAssetPath;
  std::string cacheTexture2DPath;
  std::unique_ptr<layout::RectTransform> MainRect;     // the main node
  std::unique_ptr<layout::RectTransform> FaceRect;     // its child "face"
  std::vector<const layout::RectTransform*> RectList;  // MainRect, then FaceRect
  std::pair<int, int> FacePastePoint{0, 0};            // (x from the left, y from the bottom)
  std::vector<bool> CheckList;                         // main painting loaded, faces loaded
  std::optional<std::string> FileName;                 // output path, UTF-8
  wxString WildCard_Painting;
  wxString WildCard_Face2D;
  wxString WildCard_FaceFile;
  img::Image MainPainting;             // bottom-up raster
  std::vector<img::Picture> FaceList;  // bottom-up raster, scaled
  std::vector<std::string> FaceNameList;
  // Faces of the face bundle that cannot be decoded, by name: why. Each keeps its
  // place in the lists with an empty picture, is listed in "#BB0011", shows its
  // reason when selected and is neither saved nor saved with the others.
  std::map<std::string, std::string> SkippedFaces;
  // Compositions in normal orientation, each made whole by Render() when shown or
  // saved; copies share their pixels.
  std::vector<face::Composition> PaintingWithFaceList;
  std::map<std::string, face::Composition> FaceNamePaintingDict;
  img::Image PaintingWithFace;

 private:
  // Puts `picture` (upright, as loaded) on the main node's canvas as the main
  // painting.
  void UseMainPainting(const img::Picture& picture);
  // The face log, its page in front (where errors of the lower box go); the analysis
  // log, its page in front.
  base::LogSink& FaceLog();
  base::LogSink& AnalysisLog();
  // After a face bundle that failed once its faces had replaced the old ones: the
  // list holds the faces built so far, and the preview the selected one.
  void ShowFacesBuilt();
  // Fills FaceListBox with FaceNameList, the faces that were skipped in "#BB0011".
  void ListFaces();
  // StatusLabel from grouped_shown_, in the current language.
  void ShowStatus();
  // Saves the selected face's composition at the path asked for.
  int SaveAs();
  // The correction controls as they stand, enabled or not.
  face::Corrections CurrentCorrections() const;
  // The face node's scale (x, y).
  face::FaceScale FaceScale() const;

  ui::FileChooser& chooser_;
  preview::Launcher& launcher_;
  const bundle::Reader& reader_;
  ui::MergedPainting* merged_;
  std::function<void(const std::string&)> imported_;
  ui::Feedback feedback_;
  bool bundle_faces_ = false;  // FaceList holds the faces of a face bundle
  bool saved_ = false;         // the compositions as they stand have been saved
  std::optional<bool> grouped_shown_;  // what StatusLabel shows: nothing is N/A
};

}  // namespace face
