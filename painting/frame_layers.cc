// Loading and composing the layer images of a painting: the layer list, the layer
// image dialog, the merged picture and its preview, saving.
#include <wx/utils.h>

#include <algorithm>
#include <iostream>

#include "base/data_error.h"
#include "base/path_text.h"
#include "painting/core/bundle_layers.h"
#include "painting/core/layer_set.h"
#include "painting/core/naming.h"
#include "painting/painting_frame.h"
#include "preview/preview_canvas.h"

namespace painting {

// Fills the layer list in layer order, so that a row number is also a layer index, and starts at
// the base layer. ShowSelectedName then brings the layer set, the name label and the file filter
// in line with that row.
void PaintingFrame::ActivePainting() {
  Sub_Painting->Enable();
  std::vector<wxString> items;
  for (const std::string& name : CurrentLayers().analysis().display_names) {
    items.push_back(ui::U8(name));
  }
  NeedsNameBox->Set(items);
  NeedsNameBox->SetSelection(0);
  ShowSelectedName();
}

void PaintingFrame::ShowSelectedName() {
  const int i = NeedsNameBox->GetSelection();
  // Without a selected row the current layer, the label and the filter stay as they were.
  if (i == wxNOT_FOUND) return;
  LayerSet& layers = CurrentLayers();
  layers.Select(static_cast<size_t>(i));
  NeedsDpdName = ui::ToU8(NeedsNameBox->GetString(static_cast<unsigned>(i)));
  NameLabel->SetLabel(ui::U8(NeedsDpdName));
  // With the pattern "{name}.png" and a layer called "face", the dialog offers "Required Files
  // (face.png)|face.png|All Paintings (*.png)|*.png".
  WildCard = ui::U8(LayerFilter(PaintingConfigs.wildCard.value_or(""), NeedsDpdName));
}

void PaintingFrame::LoadPainting(wxCommandEvent&) {
  const std::optional<wxString> path =
      ChooseFile(ui::Text::kDialogPainting, PaintingConfigs.paintingPath, WildCard);
  if (path) LoadLayerPicture(*path);
}

// Loads one picture file into the layer selected in the list, then shows it and recomposes the
// merge. A file that cannot be read, a refused size or a failing Load leaves the stored images and
// the merged picture as they were, because all three come before the first change to them.
void PaintingFrame::LoadLayerPicture(const wxString& path) {
  wxBusyCursor busy;
  PreviewBook->SetSelection(0);
  img::Image image = img::LoadRgba(base::PathFromUtf8(ui::ToU8(path)));

  const int selected = NeedsNameBox->GetSelection();
  if (selected == wxNOT_FOUND) throw base::DataError("no layer is selected");
  LayerSet& layers = CurrentLayers();
  const LayerGeometry geometry = layers.analysis().Geometry(static_cast<size_t>(selected));
  // The picture is compared with the layer's raw size, the size it should have before
  // NormaliseLayer pads, stretches and scales it. A refusal returns without an exception, so a run
  // over several files goes on to the next.
  if (!ui::SizeAccepted(feedback_, ProcessInfoLog, ui::FileNameOf(path), ui::Text::kTargetLayer,
                        NeedsDpdName, image.width, image.height,
                        layout::WholePixels(geometry.raw_w), layout::WholePixels(geometry.raw_h))) {
    return;
  }
  // Read before Load, so that the closing log line comes with the load that fills the last empty
  // layer and not when a picture is replaced in a complete painting.
  const bool was_complete = layers.complete();
  // Load writes to the current layer, so the layer whose geometry was just checked has to be made
  // current first.
  layers.Select(static_cast<size_t>(selected));
  const size_t i = layers.Load(std::move(image));

  ShowLoadedLayer(i, ui::FileNameOf(path), "", !was_complete && layers.complete());
  // The list follows the layer set to the next layer: of three layers, loading index 1 selects row
  // 2, while loading index 2 leaves the selection there.
  if (layers.current() != i) {
    NeedsNameBox->SetSelection(static_cast<int>(layers.current()));
    ShowSelectedName();
  }
  PaintingConfigs.Update(std::nullopt, ui::FolderOf(path));
  // Built after the settings are updated, so that the output path uses the painting folder they
  // hold now.
  FileName = GroupFileName(PaintingConfigs.paintingPath.value_or(""), ABBasename);
  GroupPainting();
}

void PaintingFrame::LoadFromBundles(wxCommandEvent&) {
  LayerSet& layers = CurrentLayers();
  bool replace = false;
  // The question comes before any bundle is read, and only if there are pictures to replace;
  // otherwise replace stays false.
  if (const size_t loaded = LoadedLayersWithBundles(layers).size(); loaded > 0) {
    replace = feedback_.Ask(ui::Say(ui::Text::kAskReplaceFromBundles, {std::to_string(loaded)}));
  }
  wxBusyCursor busy;
  PreviewBook->SetSelection(0);
  FileNoteBook->SetSelection(0);

  // Each layer shows as it comes, as when loaded by hand.
  class Pages final : public BundleLoadObserver {
   public:
    explicit Pages(PaintingFrame& frame)
        : frame_(frame), complete_(frame.CurrentLayers().complete()) {}
    void LayerLoaded(size_t i, const std::string& read) override {
      const LayerSet& layers = frame_.CurrentLayers();
      const PaintingAnalysis& a = layers.analysis();
      // Compared with the state after the previous layer and then updated, so completion is
      // reported once, even if more layers are replaced afterwards.
      const bool completes = !complete_ && layers.complete();
      complete_ = layers.complete();
      frame_.ShowLoadedLayer(i, a.textures.at(a.rect_names.at(i)).bundle_name, read, completes);
      // The handler has not yet returned to the event loop, so the log has to be repainted
      // explicitly to show progress.
      frame_.ProcessInfo->Update();
    }

   private:
    PaintingFrame& frame_;
    bool complete_;
  } pages(*this);
  const size_t loaded = LoadLayersFromBundles(layers, replace, ProcessInfoLog, pages).loaded;
  // Loading may have moved the current layer, so the list is set to match it afterwards.
  NeedsNameBox->SetSelection(static_cast<int>(layers.current()));
  ShowSelectedName();
  // Nothing loaded: the merged picture, and whether it is saved, stay as they are.
  if (loaded > 0) GroupPainting();
}

// Shows the image stored for layer i as a preview page, a blue list row and a log line. The slot
// must be filled before the call. The caller works out `completes`, since the state before the
// load can no longer be seen here.
void PaintingFrame::ShowLoadedLayer(size_t i, const std::string& source,
                                    const std::string& read, bool completes) {
  const LayerSet& layers = CurrentLayers();
  // The layer's own preview page, in place of an earlier one of the same title.
  const wxString title = ui::U8(layers.analysis().display_names.at(i));
  // A new tab is sized by the toolkit's next layout pass, and the log repaints the
  // window at once: until the pass has run, the book is frozen so that it is not
  // drawn with a tab that has no size yet.
  if (!PreviewBook->IsFrozen()) {
    // Freezes nest, so the check keeps one Freeze to one Thaw: when several layers load in one
    // handler, the first freezes the book and the queued Thaw runs after the last.
    PreviewBook->Freeze();
    CallAfter([this] { PreviewBook->Thaw(); });
  }
  auto* page = new preview::PicturePage(PreviewBook, *layers.image(i));
  bool replaced = false;
  // The search starts at 1 because page 0 is no layer's page; ResetControls keeps it too.
  for (size_t k = 1; k < PreviewBook->GetPageCount() && !replaced; ++k) {
    if (PreviewBook->GetPageText(k) == title) {
      PreviewBook->DeletePage(k);
      // The same index keeps the tab order, and false keeps the new page from being selected.
      PreviewBook->InsertPage(k, page, title, false);
      replaced = true;
    }
  }
  if (!replaced) PreviewBook->AddPage(page, title, false);
  NeedsNameBox->SetItemForegroundColour(static_cast<unsigned>(i), wxColour(0, 0, 255));
  // The layer's own place among the layers, however many have a picture.
  ProcessInfoLog.AppendLine("Loaded layer " + layers.analysis().display_names.at(i) + " from " +
                            source + " (" + std::to_string(i + 1) + " of " +
                            std::to_string(layers.size()) + ")" +
                            (read.empty() ? "" : ": " + read));
  if (completes) {
    ProcessInfoLog.AppendLine("All " + std::to_string(layers.size()) +
                              " layers loaded. Ready to save.");
  }
}

void PaintingFrame::LoadLayerFolder(wxCommandEvent&) {
  const std::vector<std::string>& names = CurrentLayers().analysis().display_names;
  const std::optional<wxString> folder = chooser_.ChooseFolder(
      this, ui::U8(ui::Say(ui::Text::kDialogFolder)), ui::FolderArg(PaintingConfigs.paintingPath));
  if (!folder) return;
  const FolderPictures pictures = PicturesInFolder(ui::ToU8(*folder), names);
  AnalysisLog().AppendLine("Found in " + ui::ToU8(*folder) + ": " +
                        std::to_string(pictures.found.size()) + " of " +
                        std::to_string(names.size()) + " layer pictures.");
  // Layers without a file in the folder may already have a picture, so pictures.missing is not
  // reported; LoadLayerPictures names the layers that are still empty.
  LoadLayerPictures(pictures.found);
}

// Pairs each file with the layer it is named after and logs the rest in one line. The order of the
// files is kept, so if two of them name the same layer, the later one replaces the earlier.
void PaintingFrame::LoadNamedPictures(const std::vector<wxString>& files) {
  const std::vector<std::string>& names = CurrentLayers().analysis().display_names;
  std::vector<std::pair<size_t, std::string>> pictures;
  std::string unnamed;
  for (const wxString& f : files) {
    const std::string path = ui::ToU8(f);
    if (const std::optional<size_t> i = LayerOfFile(names, path)) {
      pictures.emplace_back(*i, path);
    } else {
      unnamed += (unnamed.empty() ? "" : ", ") + ui::FileNameOf(f);
    }
  }
  if (!unnamed.empty()) {
    AnalysisLog().AppendLine("No layer is named after " + unnamed +
                          " (a layer's picture is <layer name>.png).");
  }
  LoadLayerPictures(pictures);
}

void PaintingFrame::LoadLayerPictures(const std::vector<std::pair<size_t, std::string>>& pictures) {
  for (const auto& [layer, path] : pictures) {
    // LoadLayerPicture loads into the selected row and then moves the selection on, so the row is
    // set anew for each picture.
    NeedsNameBox->SetSelection(static_cast<int>(layer));
    ShowSelectedName();
    // Caught per file, so that one unusable picture is reported and the others still load.
    try {
      LoadLayerPicture(ui::U8(path));
    } catch (const std::exception& e) {
      std::cerr << "Error while loading " << path << ": " << e.what() << std::endl;
      feedback_.Error(AnalysisLog(), "The picture " + path + " cannot be used: " + e.what(), false);
    }
  }
  // A complete painting has been told so by the load that completed it.
  const LayerSet& layers = CurrentLayers();
  // Judged by the stored images, not by the files just given: a layer filled earlier is not
  // listed, one whose first picture failed is.
  std::string missing;
  for (size_t i = 0; i < layers.size(); ++i) {
    if (!layers.image(i)) {
      missing += (missing.empty() ? "" : ", ") + layers.analysis().display_names[i];
    }
  }
  if (!missing.empty()) AnalysisLog().AppendLine("Still without a picture: " + missing);
}

// Rebuilds the merged picture after a change to the layers and passes it to the preview. It counts
// as unsaved again, even if the picture before it was saved.
void PaintingFrame::GroupPainting() {
  const LayerSet& layers = CurrentLayers();
  // The merged picture is recomposed in place: same size, same memory.
  if (!layers.ComposeInto(GroupedPainting)) GroupedPainting = InitImg;
  saved_ = false;
  // A filled slot is never emptied while its painting stays, so the button needs no disabling
  // here; ResetControls does that for the next import.
  if (layers.complete()) SaveButton->Enable();
  if (merged_) {
    merged_->bundle = ABBasename;
    // Cleared first, so that merged_ holds a picture only when every layer is in it.
    merged_->picture.reset();
    if (layers.complete()) merged_->picture = GroupedPainting;
  }
  PreviewImage = PreviewView->Show(GroupedPainting);
  PreviewPanel->Refresh();
}

// Turns a use before the first import into an error the user can read. The reference is valid
// until the next import, which replaces the layer set.
LayerSet& PaintingFrame::CurrentLayers() {
  if (!Layers) throw base::DataError("no painting has been analysed");
  return *Layers;
}

void PaintingFrame::Saveto(wxCommandEvent&) {
  if (!FileName) throw base::DataError("there is no output file name yet");
  wxBusyCursor busy;
  // saved_ changes only on success, so after a failed save MayDropWork still asks.
  if (ui::SavePicture(GroupedPainting, *FileName, feedback_, AnalysisLog())) saved_ = true;
}

void PaintingFrame::SaveAs() {
  // Checked here as well because this path does not depend on SaveButton being enabled.
  if (!Layers || !Layers->complete()) {
    throw base::DataError("every layer needs a picture before the merged picture is saved");
  }
  wxBusyCursor busy;
  if (auto saved = ui::SavePictureAs(GroupedPainting, FileName.value_or(GroupFileName("", ABBasename)),
                                     feedback_, AnalysisLog())) {
    // Later saves go to the chosen path too, until LoadLayerPicture or an import sets FileName
    // again.
    FileName = std::move(saved);
    saved_ = true;
  }
}

}  // namespace painting
