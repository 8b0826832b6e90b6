// The painting merge tab: every control of the tab and the state of the current
// merge.
//
// The operations are spread over files by concern: the panel, its import button,
// preview canvas and folder button (painting_frame.cpp); the analysis of a painting
// bundle, `Painting` (painting_analysis.cpp); the loading and composing of layer
// images (painting_layers.cpp).
//
// Event handlers are bound through RunHandler: an exception thrown by one is
// reported on standard error and as an "ERROR:" line in the tab's log (with a
// message box where the user must act), and leaves the window usable.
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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/log_sink.h"
#include "image/image.h"
#include "layout/rect_transform.h"
#include "painting/core/layer_set.h"
#include "ui/colour_list_box.h"
#include "preview/preview_canvas.h"
#include "ui/feedback.h"
#include "ui/tab_env.h"
#include "ui/text_log.h"

namespace painting {

class PaintingFrame : public wxPanel {
 public:
  PaintingFrame(wxWindow* parent, const ui::TabEnv& env);

  // Import button: asks for a painting bundle, then imports it (ImportBundle).
  // Returns the analysis' result, 0 when cancelled.
  int LoadFile(wxCommandEvent& event);
  // Imports the bundle at `path` (also a bundle dropped on the tab): asks first when
  // the current merge would be lost (MayDropWork), refuses a file that is no bundle
  // before anything changes, shows its name, remembers its folder and runs the
  // analysis. After a failed analysis the task label is idle again.
  int ImportBundle(const wxString& path);
  // Analysis of the painting bundle at `path` (UTF-8); -1 when it gives up. The
  // current merge is replaced only when the analysis succeeds.
  int Painting(const std::string& path);
  // Hand-over after a successful analysis: lists the layers, makes item 0 current.
  int ActivePainting();
  // "添加立绘": loads an image for the current layer and recomposes.
  int LoadPainting(wxCommandEvent& event);
  // "从贴图包导入": loads every layer that has a texture bundle from it; layers that
  // already have a picture are replaced only when the user says so.
  int LoadFromBundles(wxCommandEvent& event);
  // Loads the picture at `path` for the current layer: asks first when its size is
  // not the layer's raw sprite size. -1 when the user declined it.
  int LoadLayerPicture(const wxString& path);
  // "从文件夹添加": loads every layer whose "<name>.png" lies in one chosen folder,
  // then logs which layers still have no picture.
  int LoadLayerFolder(wxCommandEvent& event);
  // Loads each of `files` as the layer it is named after (dropped pictures); logs
  // the files that name no layer.
  int LoadNamedPictures(const std::vector<wxString>& files);
  // Makes the selected layer of NeedsNameBox the current one.
  int ShowSelectedName();
  // Recomposes the merged picture from the loaded layers and shows it.
  int GroupPainting();
  // Paint handler of PreviewPanel: draws PreviewImage.
  int RefreshPreview(wxPaintEvent& event);
  // The layers of the current analysis; throws base::DataError before the first.
  LayerSet& CurrentLayers();
  // "保存": writes GroupedPainting to FileName, asking before replacing a file.
  int Saveto(wxCommandEvent& event);
  // Save As (for the menu): asks where, then saves there, and that path becomes
  // FileName. Errors are reported as those of the buttons.
  int RunSaveAs();
  // Files dropped on the tab: the first bundle among them is imported; when all are
  // pictures, each is loaded as the layer it names.
  int DropFiles(const std::vector<wxString>& files);
  // Whether some layers have a picture and others not yet (work a new import or
  // closing the window would drop).
  bool HalfLoaded() const;
  // Whether every layer has a picture and the merged picture has not been saved
  // since it last changed.
  bool UnsavedMerge() const;
  // Asks whether the current merge may be dropped when it is half loaded or not
  // saved, for importing the file `importing` or (nothing) for closing the window;
  // true when there is nothing to lose or the user says yes.
  bool MayDropWork(const std::optional<std::string>& importing);
  // Sets every label, tooltip and page title in the current language.
  void ApplyTexts();
  // The picture the tab shows, as it would be saved (nothing before the first).
  std::optional<img::Image> CurrentPicture() const;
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
  wxStaticBox* Sub_TaskFile = nullptr;
  wxButton* LoadFileButton = nullptr;
  wxStaticText* TaskTitle = nullptr;
  wxStaticText* TaskLabel = nullptr;
  wxNotebook* FileNoteBook = nullptr;
  wxTextCtrl* ProcessInfo = nullptr;  // the log
  ui::TextCtrlLog ProcessInfoLog;     // ProcessInfo as the unpacker's log sink
  ui::ColourListBox* DependenciesBox = nullptr;
  wxStaticBox* Sub_Painting = nullptr;
  wxButton* LoadPaintingButton = nullptr;
  wxButton* FromBundlesButton = nullptr;
  wxButton* LoadFolderButton = nullptr;  // "从文件夹添加"
  wxStaticText* NameTitle = nullptr;
  wxStaticText* NameLabel = nullptr;
  ui::ColourListBox* NeedsNameBox = nullptr;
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
  // Binds `body` as the handler `name` of `source`'s `type` event; an error that
  // ends it goes to stderr and the log as "<failed>: <what>", in a message box too
  // when `box`.
  template <class Event, class Body>
  void BindHandler(wxWindow* source, const wxEventTypeTag<Event>& type, const char* name,
                   ui::Text failed, bool box, Body body);
  // Runs `body` as the handler `name`; see BindHandler.
  template <class Body>
  int Guarded(const char* name, ui::Text failed, bool box, Body&& body);
  // Saves the merged picture at the path asked for.
  int SaveAs();
  // How many layers have a picture.
  size_t LoadedLayers() const;
  // Loads each (layer, picture path) in turn; a picture that fails is reported and
  // the next one loaded. Then logs the layers still without a picture.
  void LoadLayerPictures(const std::vector<std::pair<size_t, std::string>>& pictures);
  // The log page of the upper notebook, in front, and the log.
  base::LogSink& ShownLog();
  // Shows layer i's new picture, read from `source` (a file or texture bundle name):
  // its own preview page, its list item blue, and one log line, with `read` (what was
  // read, when it says more than the file name) after it; one more line when this
  // picture is the one that `completes` the painting.
  void ShowLoadedLayer(size_t i, const std::string& source, const std::string& read,
                       bool completes);

  ui::FileChooser& chooser_;
  preview::Launcher& launcher_;
  const bundle::Reader& reader_;
  ui::MergedPainting* merged_;
  std::function<void(const std::string&)> imported_;
  ui::Feedback feedback_;
  bool saved_ = false;  // the merged picture as it stands has been saved
};

}  // namespace painting
