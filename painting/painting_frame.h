// The painting merge tab: the controls of the tab (those both tabs have are
// ui::TabFrame's) and the state of the current merge, whose layers are a
// painting::LayerSet.
//
// The operations are spread over files by concern: the panel and its controls
// (painting_frame.cc); importing a painting bundle, `Painting` (frame_import.cc);
// loading and composing the layer images, saving (frame_layers.cc).
#pragma once

#include <wx/button.h>
#include <wx/event.h>
#include <wx/stattext.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "image/image.h"
#include "painting/core/layer_set.h"
#include "ui/colour_list_box.h"
#include "ui/tab_env.h"
#include "ui/tab_frame.h"

namespace painting {

class PaintingFrame : public ui::TabFrame {
 public:
  PaintingFrame(wxWindow* parent, const ui::TabEnv& env);

  // Analysis of the painting bundle at `path` (UTF-8), run by ImportBundle. The
  // current merge is replaced only when the analysis succeeds.
  base::Result<void> Painting(const std::string& path);
  // Hand-over after a successful analysis: lists the layers, makes item 0 current.
  void ActivePainting();
  // "添加立绘": loads an image for the current layer and recomposes.
  void LoadPainting(wxCommandEvent& event);
  // "从贴图包导入": loads every layer that has a texture bundle from it; layers that
  // already have a picture are replaced only when the user says so.
  void LoadFromBundles(wxCommandEvent& event);
  // Loads the picture at `path` for the current layer: asks first when its size is
  // not the layer's raw sprite size.
  void LoadLayerPicture(const wxString& path);
  // "从文件夹添加": loads every layer whose "<name>.png" lies in one chosen folder,
  // then logs which layers still have no picture.
  void LoadLayerFolder(wxCommandEvent& event);
  // Loads each of `files` as the layer it is named after (dropped pictures); logs
  // the files that name no layer.
  void LoadNamedPictures(const std::vector<wxString>& files);
  // Makes the selected layer of NeedsNameBox the current one.
  void ShowSelectedName();
  // Recomposes the merged picture from the loaded layers and shows it.
  void GroupPainting();
  // The layers of the current analysis; throws base::DataError before the first.
  LayerSet& CurrentLayers();
  // "保存": writes GroupedPainting to FileName, asking before replacing a file.
  void Saveto(wxCommandEvent& event);
  // Save As (for the menu): asks where, then saves there, and that path becomes
  // FileName. Errors are reported as those of the buttons.
  void RunSaveAs();
  // Files dropped on the tab: the first bundle among them is imported; when all are
  // pictures, each is loaded as the layer it names.
  void DropFiles(const std::vector<wxString>& files);
  // Whether some layers have a picture and others not yet (work a new import or
  // closing the window would drop).
  bool HalfLoaded() const;
  // Whether every layer has a picture and the merged picture has not been saved
  // since it last changed.
  bool UnsavedMerge() const;
  // Asks first when the current merge is half loaded or not saved.
  bool MayDropWork(const std::optional<std::string>& importing) override;
  // Sets every label, tooltip and page title in the current language.
  void ApplyTexts();
  // The picture the tab shows, as it would be saved (nothing before the first).
  std::optional<img::Image> CurrentPicture() const;

  // Controls of this tab.
  ui::ColourListBox* DependenciesBox = nullptr;
  wxButton* LoadPaintingButton = nullptr;
  wxButton* FromBundlesButton = nullptr;
  wxButton* LoadFolderButton = nullptr;  // "从文件夹添加"
  wxStaticText* NameTitle = nullptr;
  wxStaticText* NameLabel = nullptr;
  ui::ColourListBox* NeedsNameBox = nullptr;

  // State of the current analysis (set by Painting): the bundle's file name, its
  // layers and the images loaded for them.
  std::string ABBasename;
  std::optional<painting::LayerSet> Layers;

  // State of the layer loading.
  std::string NeedsDpdName;  // display name of the current layer
  wxString WildCard;         // filter of the layer image dialog
  img::Image GroupedPainting;

 private:
  // The constructor's parts, in the order of creation.
  void CreateControls();
  void LayOutBoxes();
  void BindHandlers();

  const std::optional<std::string>& ImportFolder() const override {
    return PaintingConfigs.filesPath;
  }
  void RememberImportFolder(const std::string& folder) override {
    PaintingConfigs.Update(folder);
  }
  base::Result<void> Analyse(const std::string& path) override { return Painting(path); }
  void ExplainFailedImport(const std::string& file_name, const base::Failure& failure) override;
  // Resets the controls for a new merge.
  void ResetControls();
  // Saves the merged picture at the path asked for.
  void SaveAs();
  // How many layers have a picture.
  size_t LoadedLayers() const;
  // Loads each (layer, picture path) in turn; a picture that fails is reported and
  // the next one loaded. Then logs the layers still without a picture.
  void LoadLayerPictures(const std::vector<std::pair<size_t, std::string>>& pictures);
  // Shows layer i's new picture, read from `source` (a file or texture bundle name):
  // its own preview page, its list item blue, and one log line, with `read` (what was
  // read, when it says more than the file name) after it; one more line when this
  // picture is the one that `completes` the painting.
  void ShowLoadedLayer(size_t i, const std::string& source, const std::string& read,
                       bool completes);

  bool saved_ = false;  // the merged picture as it stands has been saved
};

}  // namespace painting
