// The painting merge tab: every control of the tab and the state of the current
// merge.
//
// The operations are spread over files by concern: the panel, its import button,
// preview canvas and folder button (painting_frame.cpp); the analysis of a painting
// bundle, `Painting` (painting_analysis.cpp); the loading and composing of layer
// images (painting_layers.cpp).
//
// Event handlers are bound through RunHandler: an exception thrown by one is
// reported on standard error and leaves the window usable.
#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/event.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "layout/rect_transform.h"
#include "painting/core/layer_set.h"
#include "preview/colour_list_box.h"
#include "preview/preview_canvas.h"
#include "ui/tab_env.h"
#include "ui/text_log.h"

namespace painting {

class PaintingFrame : public wxPanel {
 public:
  PaintingFrame(wxWindow* parent, const ui::TabEnv& env);

  // Import button: asks for a painting bundle, shows its name, remembers its folder
  // and runs the analysis. Returns the analysis' result, 0 when cancelled.
  int LoadFile(wxCommandEvent& event);
  // Analysis of the painting bundle at `path` (UTF-8); -1 when it gives up.
  int Painting(const std::string& path);
  // Hand-over after a successful analysis: lists the layers, makes item 0 current.
  int ActivePainting();
  // "添加立绘": loads an image for the current layer and recomposes.
  int LoadPainting(wxCommandEvent& event);
  // "从贴图包导入": loads every layer that has a texture bundle from it; layers that
  // already have a picture are replaced only when the user says so.
  int LoadFromBundles(wxCommandEvent& event);
  // Makes the selected layer of NeedsNameBox the current one.
  int ShowSelectedName();
  // Recomposes the merged picture from the loaded layers and shows it.
  int GroupPainting();
  // Paint handler of PreviewPanel: draws PreviewImage.
  int RefreshPreview(wxPaintEvent& event);
  // The layers of the current analysis; throws base::DataError before the first.
  LayerSet& CurrentLayers();
  // "保存": writes GroupedPainting to FileName.
  int Saveto(wxCommandEvent& event);
  // "打开文件夹": shows FileName, or the painting folder, in the file manager.
  int OpenFolder(wxCommandEvent& event);
  // Erase handler of PreviewPanel: nothing (all drawing happens in the paint buffer).
  int DoNothing(wxEraseEvent& event);

  // Shared objects (TabEnv).
  ui::PaintingSetting& PaintingConfigs;
  ui::PaintingfaceSetting& PaintingfaceConfigs;
  const img::Image& InitImg;
  const wxBitmap& InitImgPre;

  // Controls.
  wxButton* LoadFileButton = nullptr;
  wxStaticText* TaskLabel = nullptr;
  wxNotebook* FileNoteBook = nullptr;
  wxTextCtrl* ProcessInfo = nullptr;  // the log
  ui::TextCtrlLog ProcessInfoLog;     // ProcessInfo as the unpacker's log sink
  preview::ColourListBox* DependenciesBox = nullptr;
  wxStaticBox* Sub_Painting = nullptr;
  wxButton* LoadPaintingButton = nullptr;
  wxButton* FromBundlesButton = nullptr;
  wxStaticText* NameLabel = nullptr;
  preview::ColourListBox* NeedsNameBox = nullptr;
  wxNotebook* PreviewBook = nullptr;
  wxPanel* PreviewPanel = nullptr;
  wxButton* SaveButton = nullptr;
  wxButton* OpenFolderButton = nullptr;

  // What the preview canvas paints, and its zoom and pan.
  wxBitmap PreviewImage;
  std::unique_ptr<preview::PreviewCanvas> PreviewView;

  // State of the current analysis (set by Painting): the bundle's paths, its layers
  // and the images loaded for them, and the output path.
  std::string ABBasename;
  std::string MainPath;
  std::string DpdciesPath;
  std::string cacheFilesPath;
  std::optional<painting::LayerSet> Layers;
  std::optional<std::string> FileName;  // output path, UTF-8

  // State of the layer loading.
  std::string NeedsName;     // key of the current layer
  std::string NeedsDpdName;  // display name of the current layer
  wxString WildCard;         // filter of the layer image dialog
  img::Image GroupedPainting;

 private:
  // Shows layer i's new picture, read from `source` (a file or texture bundle name):
  // its own preview page, its list item blue, a log line, and one more when every
  // layer has its picture.
  void ShowLoadedLayer(size_t i, const std::string& source);

  ui::FileChooser& chooser_;
  preview::Launcher& launcher_;
  ui::MergedPainting* merged_;
};

}  // namespace painting
