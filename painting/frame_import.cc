// Importing a painting bundle (PaintingFrame::Painting): runs the analysis with the
// tab's log and dependency list, then resets the tab and keeps its result.
#include "painting/core/analysis.h"
#include "painting/painting_frame.h"

namespace painting {

namespace {

// Fills the dependency list once the texture bundles are checked: present ones
// blue, missing ones dark red.
class DependencyList final : public AnalysisObserver {
 public:
  explicit DependencyList(ui::ColourListBox* box) : box_(box) {}
  void DependenciesChecked(const std::vector<Dependency>& deps) override {
    std::vector<wxString> items;
    for (const Dependency& d : deps) items.push_back(ui::U8(d.name));
    box_->Set(items);
    for (size_t i = 0; i < deps.size(); ++i) {
      box_->SetItemForegroundColour(static_cast<unsigned>(i),
                                    deps[i].present ? wxColour(0, 0, 255) : wxColour("#BB0011"));
      if (!deps[i].present) missing_ = true;
    }
    box_->Update();
  }
  // Some texture bundle is missing: the list is what the user needs to see.
  bool missing() const { return missing_; }

 private:
  ui::ColourListBox* box_;
  bool missing_ = false;
};

}  // namespace

void PaintingFrame::ExplainFailedImport(const std::string& file_name,
                                        const base::Failure& failure) {
  if (failure.code == base::Code::kWrongBundle) {
    ui::ExplainWrongBundle(feedback_, &ProcessInfoLog,
                           ui::WrongBundleText(failure.detail, file_name), file_name);
  }
}

base::Result<void> PaintingFrame::Painting(const std::string& path) {
  // The current merge stays as it is until this analysis succeeds; only the
  // dependency list shows the new bundle's texture bundles when some are missing,
  // as the failure's explanation.
  DependencyList dependencies(DependenciesBox);
  base::Result<PaintingAnalysis> analysis = AnalysePainting(
      reader_, path, ProcessInfoLog, PaintingConfigs.paintingPath.value_or(""), dependencies);
  if (dependencies.missing()) FileNoteBook->SetSelection(1);
  if (!analysis) return tl::unexpected(std::move(analysis.error()));

  // Reset: nothing of the previous merge is used from here on.
  ResetControls();
  ABBasename = analysis->cache.ab_basename;
  FileName = analysis->file_name;
  Layers.emplace(std::move(*analysis));
  ActivePainting();
  return {};
}

void PaintingFrame::ResetControls() {
  NameLabel->SetLabel(ui::U8(ui::Say(ui::Text::kNotAvailable)));
  NeedsNameBox->Clear();
  Sub_Painting->Disable();
  SaveButton->Disable();
  saved_ = false;
  if (merged_) merged_->picture.reset();
  while (PreviewBook->GetPageCount() > 1) PreviewBook->DeletePage(1);
  PreviewImage = InitImgPre;
  PreviewPanel->Refresh();
}

}  // namespace painting
