/*
 * Runs the export command: plans the paintings of the given paths, hands the plan to
 * batch::RunExport and reports on it. The names, the outcomes and the plan's items share one
 * index, which ties a progress call to its line in the summary. ShowProgress stands between the
 * batch code and the progress display, turning each result into an Outcome and storing it for the
 * summary and the exit status.
 */
#include "cli/export.h"

#include <atomic>
#include <exception>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "batch/export.h"
#include "batch/workers.h"
#include "cli/pool.h"
#include "cli/progress.h"

namespace cli {

namespace {

// What a painting's export tells the summary.
Outcome OutcomeOf(const batch::ItemResult& r, bool dry_run) {
  using State = batch::ItemResult::State;
  switch (r.state) {
    case State::kDone: {
      // Three files with two faces in a dry run read "would write 3 pictures (2 faces): <first
      // file>, ...", followed by "; face <name> skipped" for each face left out.
      std::string what = dry_run ? "would write " : "";
      what += std::to_string(r.written.size()) + (r.written.size() == 1 ? " picture" : " pictures");
      if (r.faces > 0) what += " (" + std::to_string(r.faces) + " faces)";
      if (!r.written.empty()) what += ": " + r.written.front() + (r.written.size() > 1 ? ", ..." : "");
      for (const std::string& face : r.skipped_faces) what += "; face " + face + " skipped";
      return Outcome::Done(what);
    }
    case State::kUpToDate:
      return Outcome::UpToDate("");
    case State::kSkipped:
      return Outcome::Skipped(r.problem.message);
    case State::kFailed:
    case State::kCancelled:
      return Outcome::Failed(r.problem.message);
  }
  // Reached only when the state matches no case above, so that the function still returns a value.
  return Outcome::Failed("unknown");
}

// Tells the progress of the run as the command line shows it.
class ShowProgress final : public batch::ExportObserver {
 public:
  ShowProgress(Progress& progress, bool dry_run, std::vector<Outcome>& outcomes)
      : progress_(progress), dry_run_(dry_run), outcomes_(outcomes) {}
  void Started(size_t item) override { progress_.Started(item); }
  void Finished(size_t item, const batch::ItemResult& r) override {
    // Each item has a slot of its own, so `outcomes_` must already hold one per item and must not
    // be resized during the run. It is stored first because the progress is given the stored
    // outcome.
    outcomes_[item] = OutcomeOf(r, dry_run_);
    progress_.Finished(item, outcomes_[item]);
  }

 private:
  Progress& progress_;
  bool dry_run_;
  std::vector<Outcome>& outcomes_;
};

}  // namespace

int RunExport(const ExportRequest& request, const bundle::Reader& reader, std::ostream& out,
              std::ostream& err, bool bar, int columns) {
  batch::ExportOptions options;
  options.output = request.output;
  options.faces_folder = request.faces;
  options.corrections = request.corrections;
  options.force = request.force;
  if (!request.names.empty()) {
    // A names file that cannot be read ends the run before anything is planned or written.
    try {
      options.names = batch::ReadNamesFile(request.names);
    } catch (const std::exception& e) {
      err << "vren-cli: " << e.what() << '\n';
      return 1;
    }
  }
  const batch::ExportPlan plan = batch::PlanExport(request.inputs, options);
  // A path with a problem does not stop the others from being exported, but it makes the exit
  // status 1 at the end.
  for (const auto& [input, why] : plan.problems) {
    err << "vren-cli: " << base::EscapedText(input) << ": " << base::EscapedText(why) << '\n';
  }
  out << plan.items.size() << (plan.items.size() == 1 ? " painting" : " paintings") << ", "
      << plan.face_bundles() << " with a face bundle\n";

  std::vector<std::string> names;
  for (const batch::ExportItem& item : plan.items) names.push_back(item.bundle);
  std::vector<Outcome> outcomes(plan.items.size());
  Progress progress(out, names, bar, columns);
  ShowProgress show(progress, request.dry_run, outcomes);
  // Never set here: batch::RunExport asks for a flag, and this command runs to its end.
  const std::atomic<bool> cancel{false};
  const int workers = batch::UseWorkers(request.workers, plan.items.size());
  const std::vector<batch::ItemResult> results =
      batch::RunExport(reader, plan, options, workers, request.dry_run, show, cancel);
  progress.End();
  // The outcome of a painting names only its first file, so a dry run lists every path here, one
  // to a line.
  if (request.dry_run) {
    for (const batch::ItemResult& r : results) {
      for (const std::string& f : r.written) out << base::EscapedText(f) << '\n';
    }
  }
  out << Summary(names, outcomes, progress.Elapsed(), "paintings");
  return plan.problems.empty() ? ExitStatus(outcomes) : 1;
}

}  // namespace cli
