// The window's batch export (文件 > 批量导出): every painting of a folder, its whole
// picture and its faces, written into an output folder by the same core as
// `vren-cli export` (batch/export.h), so the pictures are the same byte for byte.
//
// The dialog is modeless: the user chooses the source folder (or drops it on the
// main window or on the dialog) and the output folder (default: "export" in the
// working folder), sees how many paintings and face bundles were found, and starts.
// The export runs on a thread of its own; the dialog shows a progress bar, the
// paintings at work and the time left, and 取消 (cancel) lets the paintings at work
// finish and starts no other (nothing partial is left). At the end it lists what
// was done, up to date, skipped and failed, with the reasons, and 打开文件夹 shows
// the output folder. Closing the dialog during a run cancels it; the dialog is
// closed once the run has ended.
//
// The bundles are read in process (the built-in reader), as vren-cli export reads
// them, whichever reader the tabs use.
//
// Thread safety: every member is for the GUI thread. The run's worker threads reach
// the dialog only through CallAfter; destroying the dialog cancels the run and
// waits for it.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch/export.h"
#include "bundle/reader.h"
#include "ui/tab_env.h"

namespace app {

class BatchExportDialog : public wxDialog {
 public:
  // `workDir` is the working folder (its "export" is the default output folder).
  BatchExportDialog(wxWindow* parent, const ui::TabEnv& env, const std::filesystem::path& workDir);
  // Cancels a run and waits for the paintings at work.
  ~BatchExportDialog() override;

  // Takes `folder` (UTF-8) as the source and shows what it holds (PlanExport).
  void SetSource(const std::string& folder);
  // Takes `folder` (UTF-8) as the output folder and counts again.
  void SetOutput(const std::string& folder);
  // Starts the export of what was found on a worker thread: nothing while a run is
  // going on or when no painting was found.
  void Start();
  // Asks the run to stop: the paintings at work are finished, no other is begun.
  void Cancel();
  bool Running() const { return running_; }

  // The results of the last run, by painting, once it has ended.
  const std::vector<batch::ItemResult>& Results() const { return results_; }
  const batch::ExportPlan& Plan() const { return plan_; }

  wxTextCtrl* SourceText = nullptr;
  wxButton* SourceButton = nullptr;
  wxTextCtrl* OutputText = nullptr;
  wxButton* OutputButton = nullptr;
  wxStaticText* FoundLabel = nullptr;
  wxButton* StartButton = nullptr;
  wxButton* CancelButton = nullptr;
  wxGauge* ProgressGauge = nullptr;
  wxStaticText* AtWorkLabel = nullptr;
  wxStaticText* TimeLeftLabel = nullptr;
  wxListCtrl* ResultList = nullptr;
  wxStaticText* SummaryLabel = nullptr;
  wxButton* OpenFolderButton = nullptr;
  wxButton* CloseButton = nullptr;

  // Shows every text again in the window's language (after a switch of language).
  void ApplyTexts();

 private:
  class Relay;
  batch::ExportOptions Options() const;
  // Plans again for the folders in the two fields and shows the counts.
  void Count();
  void ChooseSource();
  void ChooseOutput();
  void OnStarted(size_t item);
  void OnFinished(size_t item, const batch::ItemResult& result);
  void OnRunEnded(std::vector<batch::ItemResult> results);
  void ShowAtWork();
  void ShowResults();
  void ShowFound();
  void EnableControls();
  void OpenOutputFolder();
  void OnClose(wxCloseEvent& event);
  void JoinWorker();

  wxStaticText* source_label_ = nullptr;
  wxStaticText* output_label_ = nullptr;
  ui::TabEnv env_;
  bundle::BuiltinReader reader_;
  std::filesystem::path workDir_;
  batch::ExportPlan plan_;
  batch::ExportOptions running_options_;
  std::vector<batch::ItemResult> results_;
  std::pair<wxString, wxString> counted_;  // the source and output of plan_
  std::set<size_t> at_work_;
  size_t finished_ = 0;
  double elapsed_ = 0;  // seconds of the last run
  std::chrono::steady_clock::time_point started_at_;
  std::atomic<bool> cancel_{false};
  bool running_ = false;
  bool close_when_ended_ = false;
  std::thread worker_;
};

}  // namespace app
