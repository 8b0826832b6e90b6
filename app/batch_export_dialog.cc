/*
 * Plans, runs and reports the export of a whole folder. Count turns the two path fields into
 * plan_, Start fixes the options and hands plan_ to a thread, and Relay posts each start and
 * finish back to move the gauge and the labels. Item numbers index plan_.items, so the plan must
 * stay as it is while running_ is set; SetSource, SetOutput and Count return early for that
 * reason. The thread ends by posting OnRunEnded, which joins it, clears running_ and fills the
 * table. cancel_ is atomic because the GUI sets it while the run reads it.
 */
#include "app/batch_export_dialog.h"

#include <wx/dnd.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <iostream>
#include <system_error>
#include <utility>

#include "app/work_frame.h"
#include "base/cores.h"
#include "base/parallel_for.h"
#include "base/path_text.h"
#include "batch/workers.h"
#include "image/budget.h"
#include "preview/open_folder.h"
#include "ui/file_drop.h"
#include "ui/handler_guard.h"
#include "ui/texts.h"

namespace app {

namespace {

using ui::Text;

// A text of the table in the window's language.
wxString T(Text key, std::initializer_list<std::string> args = {}) {
  return ui::U8(ui::Say(key, args));
}

// The switch has no default, so a compiler can warn when a new state has no text; the return after
// it shows a value outside the five cases as failed.
Text StateText(batch::ItemResult::State state) {
  using State = batch::ItemResult::State;
  switch (state) {
    case State::kDone:
      return Text::kBatchDone;
    case State::kUpToDate:
      return Text::kBatchUpToDate;
    case State::kSkipped:
      return Text::kBatchSkipped;
    case State::kFailed:
      return Text::kBatchFailed;
    case State::kCancelled:
      return Text::kBatchCancelled;
  }
  return Text::kBatchFailed;
}

// Goes through std::filesystem::path rather than searching for a slash, so the separators of the
// platform count. A path that ends in a separator gives an empty name.
std::string FileNameOf(const std::string& path) {
  return base::PathToUtf8(base::PathFromUtf8(path).filename());
}

}  // namespace

// Tells the dialog, on the GUI thread, what the workers report.
class BatchExportDialog::Relay final : public batch::ExportObserver {
 public:
  explicit Relay(BatchExportDialog& dialog) : dialog_(dialog) {}
  void Started(size_t item) override {
    // The lambda holds the dialog's address and not `this`: the relay lives on the worker's stack
    // and may be gone when the GUI thread gets to the call.
    dialog_.CallAfter([d = &dialog_, item] { d->OnStarted(item); });
  }
  void Finished(size_t item, const batch::ItemResult& result) override {
    // `result` is captured by copy, since the posted call runs after Finished may have returned
    // and the reference may have ended.
    dialog_.CallAfter([d = &dialog_, item, result] { d->OnFinished(item, result); });
  }

 private:
  BatchExportDialog& dialog_;
};

// The controls are children of the dialog, which deletes them, so the raw pointers need no
// cleanup. All of them must exist before the handlers are bound and EnableControls runs, because
// those use them without a null check.
BatchExportDialog::BatchExportDialog(wxWindow* parent, const ui::TabEnv& env,
                                     const std::filesystem::path& workDir)
    : wxDialog(parent, wxID_ANY, T(Text::kBatchTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      env_(env),
      workDir_(workDir) {
  SourceText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(460, -1),
                              wxTE_PROCESS_ENTER);
  SourceButton = new wxButton(this, wxID_ANY, T(Text::kBatchChoose));
  // With the error_code, a failing absolute() does not throw out of the constructor.
  // lexically_normal tidies the result: for "." in /work, "/work/./export" becomes "/work/export".
  std::error_code ec;
  OutputText =
      new wxTextCtrl(this, wxID_ANY,
                     ui::U8(base::PathToUtf8(
                         (std::filesystem::absolute(workDir_, ec) / "export").lexically_normal())),
                     wxDefaultPosition, wxSize(460, -1), wxTE_PROCESS_ENTER);
  OutputButton = new wxButton(this, wxID_ANY, T(Text::kBatchChoose));
  FoundLabel = new wxStaticText(this, wxID_ANY, T(Text::kBatchNoSource));
  StartButton = new wxButton(this, wxID_ANY, T(Text::kBatchStart));
  CancelButton = new wxButton(this, wxID_ANY, T(Text::kBatchCancel));
  // The range of 1 only holds the place; Start sets it to the number of paintings.
  ProgressGauge = new wxGauge(this, wxID_ANY, 1, wxDefaultPosition, wxSize(-1, 18));
  AtWorkLabel = new wxStaticText(this, wxID_ANY, T(Text::kIdle), wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_END);
  TimeLeftLabel = new wxStaticText(this, wxID_ANY, wxEmptyString);
  ResultList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 220),
                              wxLC_REPORT | wxLC_SINGLE_SEL);
  ResultList->AppendColumn(T(Text::kBatchColumnPainting), wxLIST_FORMAT_LEFT, 150);
  ResultList->AppendColumn(T(Text::kBatchColumnResult), wxLIST_FORMAT_LEFT, 80);
  ResultList->AppendColumn(T(Text::kBatchColumnDetails), wxLIST_FORMAT_LEFT, 400);
  SummaryLabel = new wxStaticText(this, wxID_ANY, wxEmptyString);
  OpenFolderButton = new wxButton(this, wxID_ANY, T(Text::kOpenFolderButton));
  CloseButton = new wxButton(this, wxID_CLOSE, T(Text::kBatchClose));

  auto* grid = new wxFlexGridSizer(2, wxSize(6, 4));
  grid->AddGrowableCol(0);
  source_label_ = new wxStaticText(this, wxID_ANY, T(Text::kBatchSource));
  grid->Add(source_label_);
  // Fills the second column, so that the label has a row to itself and the field and its button
  // share the next one.
  grid->AddSpacer(0);
  grid->Add(SourceText, 1, wxEXPAND);
  grid->Add(SourceButton);
  output_label_ = new wxStaticText(this, wxID_ANY, T(Text::kBatchOutput));
  grid->Add(output_label_);
  grid->AddSpacer(0);
  grid->Add(OutputText, 1, wxEXPAND);
  grid->Add(OutputButton);
  auto* run = new wxBoxSizer(wxHORIZONTAL);
  run->Add(FoundLabel, 1, wxALIGN_CENTER_VERTICAL);
  run->Add(StartButton, 0, wxLEFT, 6);
  run->Add(CancelButton, 0, wxLEFT, 6);
  auto* end = new wxBoxSizer(wxHORIZONTAL);
  end->Add(SummaryLabel, 1, wxALIGN_CENTER_VERTICAL);
  end->Add(OpenFolderButton, 0, wxLEFT, 6);
  end->Add(CloseButton, 0, wxLEFT, 6);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
  sizer->Add(run, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  sizer->Add(ProgressGauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(AtWorkLabel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(TimeLeftLabel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(ResultList, 1, wxEXPAND | wxALL, 10);
  sizer->Add(end, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(sizer);

  // Copies the name and the action into the handler, which is called long after this constructor
  // and its locals are gone.
  const auto on = [](wxButton* button, const char* name, auto action) {
    button->Bind(wxEVT_BUTTON, [name, action](wxCommandEvent&) { ui::RunHandler(name, action); });
  };
  on(SourceButton, "ChooseSource", [this] { ChooseSource(); });
  on(OutputButton, "ChooseOutput", [this] { ChooseOutput(); });
  on(StartButton, "StartExport", [this] { Start(); });
  on(CancelButton, "CancelExport", [this] { Cancel(); });
  on(OpenFolderButton, "OpenExportFolder", [this] { OpenOutputFolder(); });
  // Close() sends wxEVT_CLOSE_WINDOW, so the button takes the same way through OnClose as the
  // window's own close box.
  on(CloseButton, "CloseExport", [this] { Close(); });
  for (wxTextCtrl* text : {SourceText, OutputText}) {
    // Enter counts again; a path typed and not yet counted is counted by 开始.
    text->Bind(wxEVT_TEXT_ENTER,
               [this](wxCommandEvent&) { ui::RunHandler("Count", [this] { Count(); }); });
    // Only typing gets here: SetSource and SetOutput use ChangeValue, which sends no wxEVT_TEXT,
    // and Count sets the controls itself.
    text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { EnableControls(); });
  }
  Bind(wxEVT_CLOSE_WINDOW,
       [this](wxCloseEvent& e) { ui::RunHandler("OnClose", [&] { OnClose(e); }); });
  // A folder dropped on the dialog becomes its source folder; files are passed over.
  SetDropTarget(new ui::FileDrop(this, [](const std::vector<wxString>&) {}));
  Bind(ui::EVT_FOLDER_DROPPED, [this](wxCommandEvent& e) {
    ui::RunHandler("DropFolder", [&] { SetSource(ui::ToU8(e.GetString())); });
  });
  EnableControls();
}

// The flag comes first, so the join waits for no more than the paintings at work. Without the
// join, destroying a joinable std::thread would end the program. Calls still queued for the dialog
// are dropped by wxEvtHandler's destructor.
BatchExportDialog::~BatchExportDialog() {
  cancel_ = true;
  JoinWorker();
}

// Does nothing when no thread is there to join, so OnClose, OnRunEnded and the destructor may each
// call it in turn. It blocks the GUI thread; the relay only posts its calls and waits for no
// answer, so the workers can still finish.
void BatchExportDialog::JoinWorker() {
  if (worker_.joinable()) {
    wxBusyCursor busy;
    worker_.join();
  }
}

// Must run on the GUI thread, as it reads a control. Start therefore keeps a copy in
// running_options_ for the worker.
batch::ExportOptions BatchExportDialog::Options() const {
  batch::ExportOptions options;
  options.output = ui::ToU8(OutputText->GetValue());
  // The corrections the face tab's settings tick.
  options.corrections =
      face::Corrections{.general = env_.PaintingfaceConfigs.IsCorrection.value_or(false)};
  // The display names of the settings, read afresh each time: the file may change.
  options.names = ExportNames(workDir_, std::cerr);
  return options;
}

void BatchExportDialog::SetSource(const std::string& folder) {
  if (running_) return;
  SourceText->ChangeValue(ui::U8(folder));
  Count();
}

void BatchExportDialog::SetOutput(const std::string& folder) {
  if (running_) return;
  OutputText->ChangeValue(ui::U8(folder));
  Count();
}

// Replaces plan_ and the pair of texts it was made from, counted_, which EnableControls compares
// with the fields. An empty source clears both, so an earlier folder's paintings cannot be
// started.
void BatchExportDialog::Count() {
  if (running_) return;
  const std::string source = ui::ToU8(SourceText->GetValue());
  if (source.empty()) {
    plan_ = {};
    counted_ = {};
  } else {
    wxBusyCursor busy;
    plan_ = batch::PlanExport({source}, Options());
    // Set only after PlanExport has returned: if it throws, the fields still differ from counted_
    // and count as changed.
    counted_ = {SourceText->GetValue(), OutputText->GetValue()};
  }
  ShowFound();
  // The found text grows by a line for each problem, so its place must be worked out again.
  Layout();
  EnableControls();
}

void BatchExportDialog::ChooseSource() {
  // Opens where the painting tab imports from, or in the folder above it when that
  // is the game's "painting" folder.
  std::string start = ui::ToU8(SourceText->GetValue());
  if (start.empty()) {
    start = env_.PaintingConfigs.filesPath.value_or("");
    const std::filesystem::path p = base::PathFromUtf8(start);
    // For example, "/game/painting" opens the chooser in "/game".
    if (p.filename() == "painting") start = base::PathToUtf8(p.parent_path());
  }
  if (const auto folder =
          env_.chooser.ChooseFolder(this, T(Text::kBatchChooseSource), ui::U8(start))) {
    // Reached only when a folder was chosen; a dismissed chooser leaves the field and the plan as
    // they were.
    SetSource(ui::ToU8(*folder));
  }
}

void BatchExportDialog::ChooseOutput() {
  if (const auto folder =
          env_.chooser.ChooseFolder(this, T(Text::kBatchChooseOutput), OutputText->GetValue())) {
    SetOutput(ui::ToU8(*folder));
  }
}

void BatchExportDialog::Start() {
  // Assigning to worker_ while it is joinable would end the program, hence the second test beside
  // running_.
  if (running_ || worker_.joinable() || OutputText->IsEmpty()) return;
  // Plans again even when the fields are unchanged, since the files in the folder may have changed
  // since the last count.
  Count();
  if (plan_.items.empty()) return;
  running_options_ = Options();
  results_.clear();
  at_work_.clear();
  finished_ = 0;
  // A cancelled run leaves the flag set, so it must be cleared before the new thread starts or the
  // new run would stop at once.
  cancel_ = false;
  running_ = true;
  started_at_ = std::chrono::steady_clock::now();
  ResultList->DeleteAllItems();
  SummaryLabel->SetLabel(wxEmptyString);
  ProgressGauge->SetRange(static_cast<int>(plan_.items.size()));
  ProgressGauge->SetValue(0);
  TimeLeftLabel->SetLabel(T(Text::kBatchTimeUnknown));
  EnableControls();

  // One painting per core as far as memory holds them, as the command line works
  // (batch::UseWorkers: each worker its own share of pictures; with every core busy
  // with a painting of its own, the image steps do not split further). The window's
  // own limits come back when the run ends.
  const int threads_before = base::MaxThreads();
  const uint64_t held_before = img::HeldLimit();
  // Comes after the two limits are read, so that the thread can put back the values from before
  // the run.
  const int workers = batch::UseWorkers(base::UsableCores(), plan_.items.size());
  // The thread uses the dialog's members through `this`, which stays valid because the destructor
  // joins it. The limits are captured by value, as the locals of Start are gone by then.
  worker_ = std::thread([this, workers, threads_before, held_before] {
    Relay relay(*this);
    std::vector<batch::ItemResult> results;
    // A fault of the program ends the run with every painting failed for it.
    ui::RunHandler(
        "BatchExport",
        [&] {
          results =
              batch::RunExport(reader_, plan_, running_options_, workers, false, relay, cancel_);
        },
        [&](const std::string& what) {
          // Gives one result per painting of the plan, so the table lists each of them with the
          // fault's message in its details column.
          results.assign(plan_.items.size(), batch::ItemResult{});
          for (batch::ItemResult& r : results) {
            r.state = batch::ItemResult::State::kFailed;
            r.problem = {base::Code::kNotWritten, what};
          }
        });
    // Restored before OnRunEnded is posted: no new run can begin until that call clears running_,
    // so the next Start reads the window's own limits and not this run's.
    base::SetMaxThreads(threads_before);
    img::SetHeldLimit(held_before);
    // The last act of the thread, so the join in OnRunEnded has next to nothing to wait for. The
    // lambda is mutable so that it can move the results on.
    CallAfter([this, results = std::move(results)]() mutable { OnRunEnded(std::move(results)); });
  });
}

// Only asks: running_ stays set until OnRunEnded, so the fields remain locked while the last
// paintings finish.
void BatchExportDialog::Cancel() {
  if (!running_) return;
  cancel_ = true;
  AtWorkLabel->SetLabel(T(Text::kBatchCancelling));
  EnableControls();
}

void BatchExportDialog::OnStarted(size_t item) {
  // A call handled after OnRunEnded is dropped, since at_work_ has been cleared by then and
  // nothing would take the item out again.
  if (!running_) return;
  at_work_.insert(item);
  ShowAtWork();
}

// Counts progress only; the result itself is not used here, as OnRunEnded brings the whole list.
void BatchExportDialog::OnFinished(size_t item, const batch::ItemResult&) {
  if (!running_) return;
  at_work_.erase(item);
  ++finished_;
  ProgressGauge->SetValue(static_cast<int>(std::min(finished_, plan_.items.size())));
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_at_).count();
  // The clamp keeps this unsigned difference from wrapping round should finished_ ever pass the
  // number of paintings.
  const size_t left = plan_.items.size() - std::min(finished_, plan_.items.size());
  // Mean time per finished painting times the paintings left, rounded. With 4 of 10 done after 42
  // s, 42 / 4 * 6 = 63 s, shown as minutes "1" and seconds "03". finished_ was raised above, so
  // the divisor is at least 1.
  const int seconds =
      static_cast<int>(elapsed / static_cast<double>(finished_) * static_cast<double>(left) + 0.5);
  const std::string second = std::to_string(seconds % 60);
  TimeLeftLabel->SetLabel(T(Text::kBatchTimeLeft, {std::to_string(seconds / 60),
                                                   (second.size() < 2 ? "0" : "") + second}));
  ShowAtWork();
}

void BatchExportDialog::ShowAtWork() {
  if (cancel_ && running_) return;  // the label says the run is stopping
  std::string names;
  // The set is ordered, so the names keep the plan's order, whichever worker began first.
  for (size_t i : at_work_) {
    names += (names.empty() ? "" : ", ") + FileNameOf(plan_.items[i].bundle);
  }
  AtWorkLabel->SetLabel(at_work_.empty() ? T(Text::kIdle) : T(Text::kBatchAtWork, {names}));
}

// The join comes before running_ is cleared: from then on Count may replace plan_ and Start may
// assign worker_, which needs the old thread to be gone.
void BatchExportDialog::OnRunEnded(std::vector<batch::ItemResult> results) {
  JoinWorker();
  running_ = false;
  results_ = std::move(results);
  elapsed_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_at_).count();
  at_work_.clear();
  AtWorkLabel->SetLabel(T(Text::kIdle));
  TimeLeftLabel->SetLabel(wxEmptyString);
  // The bar is filled after a cancelled run too; the summary tells how many were left out.
  ProgressGauge->SetValue(ProgressGauge->GetRange());
  ShowResults();
  EnableControls();
  // Carries out the close that OnClose put off. The flag is reset first, so a later run does not
  // hide the dialog at its end.
  if (close_when_ended_) {
    close_when_ended_ = false;
    Hide();
  }
}

// Fills the table in five passes, one per state, so that within a group the rows keep the plan's
// order. With results failed, done, done, the rows are the second, the third and then the first.
void BatchExportDialog::ShowResults() {
  using State = batch::ItemResult::State;
  ResultList->DeleteAllItems();
  // Indexed by the number of the state, so State must have its five values numbered 0 to 4 in the
  // order the summary's arguments expect.
  size_t counts[5] = {};
  // Grouped as the summary counts them: done, up to date, skipped, failed, cancelled.
  for (State state :
       {State::kDone, State::kUpToDate, State::kSkipped, State::kFailed, State::kCancelled}) {
    // Bounded by both lists, as the index is used in each.
    for (size_t i = 0; i < results_.size() && i < plan_.items.size(); ++i) {
      const batch::ItemResult& r = results_[i];
      if (r.state != state) continue;
      ++counts[static_cast<int>(state)];
      wxString what;
      if (state == State::kDone) {
        // The first file written is named as the whole picture; the test is needed because front()
        // of an empty vector is undefined.
        const std::string whole = r.written.empty() ? "" : FileNameOf(r.written.front());
        what = r.faces > 0 ? T(Text::kBatchWroteFaces, {whole, std::to_string(r.faces)})
                           : T(Text::kBatchWrote, {whole});
        for (const std::string& face : r.skipped_faces) {
          what += T(Text::kBatchFaceSkipped, {face});
        }
      } else if (state != State::kUpToDate) {
        what = ui::U8(r.problem.message);
      }
      // InsertItem fills the first column and returns the row, which the two SetItem calls need
      // for the others.
      const long row = ResultList->InsertItem(ResultList->GetItemCount(),
                                              ui::U8(FileNameOf(plan_.items[i].bundle)));
      ResultList->SetItem(row, 1, T(StateText(state)));
      ResultList->SetItem(row, 2, what);
    }
  }
  char seconds[32];
  // One decimal place, so 12.34 s becomes "12.3"; snprintf cuts off at the buffer's size and still
  // ends the string.
  std::snprintf(seconds, sizeof seconds, "%.1f", elapsed_);
  SummaryLabel->SetLabel(
      T(Text::kBatchSummary,
        {std::to_string(counts[0]), std::to_string(counts[1]), std::to_string(counts[2]),
         std::to_string(counts[3]), std::to_string(counts[4]), seconds}));
  Layout();
}

// Goes by counted_ and not by the source field, so a path typed but not yet counted does not
// change what is shown.
void BatchExportDialog::ShowFound() {
  if (counted_.first.empty()) {
    FoundLabel->SetLabel(T(Text::kBatchNoSource));
  } else {
    wxString found = T(Text::kBatchFound,
                       {std::to_string(plan_.items.size()), std::to_string(plan_.face_bundles())});
    // The reasons are the export's own, in English as the log.
    for (const auto& [input, why] : plan_.problems) found += "\n" + ui::U8(input + ": " + why);
    FoundLabel->SetLabel(found);
  }
}

void BatchExportDialog::ApplyTexts() {
  SetTitle(T(Text::kBatchTitle));
  source_label_->SetLabel(T(Text::kBatchSource));
  output_label_->SetLabel(T(Text::kBatchOutput));
  SourceButton->SetLabel(T(Text::kBatchChoose));
  OutputButton->SetLabel(T(Text::kBatchChoose));
  StartButton->SetLabel(T(Text::kBatchStart));
  CancelButton->SetLabel(T(Text::kBatchCancel));
  OpenFolderButton->SetLabel(T(Text::kOpenFolderButton));
  CloseButton->SetLabel(T(Text::kBatchClose));
  const Text columns[] = {Text::kBatchColumnPainting, Text::kBatchColumnResult,
                          Text::kBatchColumnDetails};
  for (int i = 0; i < 3; ++i) {
    wxListItem column;
    column.SetText(T(columns[i]));
    // Only the text is set in the item, so the column keeps its width and alignment.
    ResultList->SetColumn(i, column);
  }
  ShowFound();
  if (cancel_ && running_) {
    AtWorkLabel->SetLabel(T(Text::kBatchCancelling));
  } else {
    ShowAtWork();
  }
  // During a run the time text is left alone; OnFinished writes the next one.
  if (!running_) TimeLeftLabel->SetLabel(wxEmptyString);
  if (!running_ && !results_.empty()) ShowResults();
  Layout();
}

void BatchExportDialog::EnableControls() {
  SourceText->Enable(!running_);
  SourceButton->Enable(!running_);
  OutputText->Enable(!running_);
  OutputButton->Enable(!running_);
  // Something found, or folders typed that are not counted yet.
  const bool changed = counted_ != std::pair(SourceText->GetValue(), OutputText->GetValue());
  // An empty plan blocks the button only while the fields still read as they were counted: typing
  // another source or output frees it again, and Start then counts before it exports.
  StartButton->Enable(!running_ && !OutputText->IsEmpty() &&
                      (!plan_.items.empty() || (changed && !SourceText->IsEmpty())));
  CancelButton->Enable(running_ && !cancel_);
}

// A folder that cannot be opened is told in a message box over the dialog, with the exception's
// own text.
void BatchExportDialog::OpenOutputFolder() {
  const std::string output = ui::ToU8(OutputText->GetValue());
  try {
    preview::OpenFolder(env_.launcher, std::nullopt, output);
  } catch (const std::exception& e) {
    env_.chooser.Tell(this, T(Text::kBatchTitle), ui::U8(e.what()));
  }
}

// With a veto allowed, the window stays and OnRunEnded hides it later. Without one, the GUI thread
// waits here for the run; the OnRunEnded already posted still comes afterwards, finds nothing to
// join and clears running_.
void BatchExportDialog::OnClose(wxCloseEvent& event) {
  if (running_) {
    // Closing during a run cancels it; the dialog goes once the run has ended.
    Cancel();
    close_when_ended_ = true;
    if (event.CanVeto()) {
      event.Veto();
      return;
    }
    cancel_ = true;
    JoinWorker();
  }
  // Hides and does not destroy, so the folders and the results stay in the dialog.
  Hide();
}

}  // namespace app
