// The analysis of a painting bundle (PaintingFrame::Painting): resets the tab,
// runs the analysis with the tab's log and dependency list, and keeps its result.
#include <wx/utils.h>

#include "painting/core/analysis.h"
#include "painting/painting_frame.h"

namespace painting {

namespace {

// Fills the dependency list once the texture bundles are checked: present ones
// blue, missing ones dark red.
class DependencyList final : public painting::AnalysisObserver {
 public:
  explicit DependencyList(preview::ColourListBox* box) : box_(box) {}
  void DependenciesChecked(const std::vector<painting::Dependency>& deps) override {
    std::vector<wxString> items;
    for (const painting::Dependency& d : deps) items.push_back(ui::U8(d.name));
    box_->Set(items);
    for (size_t i = 0; i < deps.size(); ++i) {
      box_->SetItemForegroundColour(static_cast<unsigned>(i),
                                    deps[i].present ? wxColour(0, 0, 255) : wxColour("#BB0011"));
    }
    box_->Update();
  }

 private:
  preview::ColourListBox* box_;
};

}  // namespace

int PaintingFrame::Painting(const std::string& path) {
  wxBusyCursor busy;
  // Reset: nothing of the previous merge can be used until this one succeeds.
  NameLabel->SetLabel("N/A");
  DependenciesBox->Clear();
  NeedsNameBox->Clear();
  Sub_Painting->Disable();
  SaveButton->Disable();
  while (PreviewBook->GetPageCount() > 1) PreviewBook->DeletePage(1);
  PreviewImage = InitImgPre;
  PreviewPanel->Refresh();
  PreviewPanel->Update();

  DependencyList dependencies(DependenciesBox);
  painting::AnalysisOutcome out = painting::AnalysePainting(
      path, ProcessInfoLog, PaintingConfigs.paintingPath.value_or(""), dependencies);
  if (out.show_dependencies) FileNoteBook->SetSelection(1);
  if (!out.analysis) return -1;

  painting::PaintingAnalysis& a = *out.analysis;
  ABBasename = a.ab_basename;
  MainPath = a.main_path;
  DpdciesPath = a.dependencies_path;
  cacheFilesPath = a.cache_files_path;
  RectNameList = a.rect_names;
  DpdciesNameList = a.display_names;
  RectNameRawSizeDict = std::move(a.raw_sizes);
  RectNameStretchSizeDict = std::move(a.stretch_sizes);
  RectNameScaleDict = std::move(a.scales);
  RectNamePointDict = std::move(a.points);
  ExPixelList = a.ex_pixels;
  FileName = a.file_name;
  PaintingList.assign(RectNameList.size(), std::nullopt);
  CheckList.assign(RectNameList.size(), false);
  return ActivePainting();
}

}  // namespace painting
