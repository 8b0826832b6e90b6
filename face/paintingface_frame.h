// The face splicing tab: every control of the tab and the state of the current
// splicing.
//
// The operations are spread over files by concern: the panel, its import button,
// preview canvas and folder button (paintingface_frame.cpp); the analysis and the
// face paste point (face_analysis.cpp); loading the main painting and face images,
// composing and saving (face_composition.cpp); faces decoded from a face bundle
// (face_textures.cpp).
//
// Event handlers are bound through RunHandler: an exception thrown by one is
// reported on standard error and leaves the window usable.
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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "face/core/face_analysis.h"
#include "face/core/face_bundle.h"
#include "image/image.h"
#include "layout/rect_transform.h"
#include "preview/colour_list_box.h"
#include "preview/preview_canvas.h"
#include "ui/tab_env.h"
#include "ui/text_log.h"

namespace face {

class PaintingfaceFrame : public wxPanel {
 public:
  PaintingfaceFrame(wxWindow* parent, const ui::TabEnv& env);

  // Import button: asks for a painting bundle, shows its name, remembers its folder,
  // brings the face log to the front and runs the analysis. 0 when cancelled.
  int LoadFile(wxCommandEvent& event);
  // Analysis of the painting bundle at `path` (UTF-8); -1 when it gives up.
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
  // "导入差分 - 图片": loads one face image.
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
  // "保存": writes PaintingWithFace to FileName.
  int SaveTo(wxCommandEvent& event);
  // "打开文件夹": shows FileName, or the painting folder, in the file manager.
  int OpenFolder(wxCommandEvent& event);
  // Paint handler of PreviewPanel: draws PreviewImage.
  int RefreshPreview(wxPaintEvent& event);
  // Erase handler of PreviewPanel: nothing.
  int DoNothing(wxEraseEvent& event);

  // Shared objects (TabEnv).
  ui::PaintingSetting& PaintingConfigs;
  ui::PaintingfaceSetting& PaintingfaceConfigs;
  const img::Image& InitImg;
  const wxBitmap& InitImgPre;

  // Controls.
  wxButton* LoadFileButton = nullptr;
  wxStaticText* TaskLabel = nullptr;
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
  preview::ColourListBox* FaceListBox = nullptr;
  wxNotebook* PreviewBook = nullptr;
  wxPanel* PreviewPanel = nullptr;
  wxButton* SaveButton = nullptr;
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
  // Compositions in normal orientation, each made whole by Render() when shown or
  // saved; copies share their pixels.
  std::vector<face::Composition> PaintingWithFaceList;
  std::map<std::string, face::Composition> FaceNamePaintingDict;
  img::Image PaintingWithFace;

 private:
  // Puts `picture` (upright, as loaded) on the main node's canvas as the main
  // painting; an img::ImageError is written to the face log and rethrown.
  void UseMainPainting(const img::Picture& picture);
  // The correction controls as they stand, enabled or not.
  face::Corrections CurrentCorrections() const;
  // The face node's scale (x, y).
  face::FaceScale FaceScale() const;

  ui::FileChooser& chooser_;
  preview::Launcher& launcher_;
  ui::MergedPainting* merged_;
};

}  // namespace face
