// Importing a painting bundle (PaintingFrame::Painting): runs the analysis with the
// tab's log and dependency list, then resets the tab and keeps its result.
#include <wx/utils.h>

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

base::Result<void> PaintingFrame::Painting(const std::string& path) {
  wxBusyCursor busy;
  // The current merge stays as it is until this analysis succeeds; only the
  // dependency list shows the new bundle's texture bundles when some are missing,
  // as the failure's explanation.
  DependencyList dependencies(DependenciesBox);
  std::optional<PaintingAnalysis> analysis = AnalysePainting(
      reader_, path, ProcessInfoLog, PaintingConfigs.paintingPath.value_or(""), dependencies);
  if (dependencies.missing()) FileNoteBook->SetSelection(1);
  if (!analysis) {
    if (ProcessInfo->GetValue().Contains("Invalid Unity web file")) {
      const std::string name = ui::FileNameOf(ui::U8(path));
      ui::ExplainWrongBundle(feedback_, &ProcessInfoLog,
                             ui::WrongBundleText(ui::ToU8(ProcessInfo->GetValue()), name), name);
      return base::Fail(base::Code::kWrongBundle, "");
    }
    return base::Fail(
        dependencies.missing() ? base::Code::kMissingDependencies : base::Code::kToolFailed, "");
  }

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
