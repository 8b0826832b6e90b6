/*
 * Merges the layers of painting bundles into one picture per bundle. RunMerge turns the bundles
 * found into jobs, settles every output path and clash before any worker starts, then runs the
 * jobs and prints a summary. Each job without a problem goes through MergeBundle, which analyses
 * the bundle, loads its layer pictures from files or from texture bundles, composes them and saves
 * the result. Names, jobs, problems and outcomes share one index.
 */
#include "cli/merge.h"

#include <filesystem>
#include <map>
#include <vector>

#include "base/path_text.h"
#include "batch/workers.h"
#include "cli/discover.h"
#include "cli/progress.h"
#include "cli/scratch.h"
#include "image/image.h"
#include "painting/core/analysis.h"
#include "painting/core/bundle_layers.h"
#include "painting/core/layer_set.h"
#include "painting/core/naming.h"

namespace cli {

namespace fs = std::filesystem;

Outcome MergeBundle(const bundle::Reader& reader, const MergeJob& job) {
  ScratchFolder scratch;
  base::UselessReflector log;
  painting::MissingDependencies missing;
  base::Result<painting::PaintingAnalysis> analysis =
      painting::AnalysePainting(reader, job.bundle, log, job.output, missing,
                                scratch.Sub("painting"));
  if (!analysis) {
    // A bundle found in a folder that is no painting to merge is passed over.
    const auto skip_or_fail = [&](std::string reason) {
      return job.from_folder ? Outcome::Skipped(std::move(reason))
                             : Outcome::Failed(std::move(reason));
    };
    switch (analysis.error().code) {
      case base::Code::kMissingDependencies:
        return skip_or_fail("texture bundles missing: " + missing.missing());
      case base::Code::kNothingToMerge:
        return skip_or_fail("no layers to merge");
      case base::Code::kWrongBundle:
        return skip_or_fail("not a painting bundle");
      default:
        // Any other error counts as failed even for a bundle found in a folder, so it shows in the
        // outcome instead of being passed over.
        return Outcome::Failed(analysis.error().message);
    }
  }

  // Copied out first, because the next line moves the analysis into the layer set.
  const std::string output = analysis->file_name;
  painting::LayerSet layers(std::move(*analysis));
  if (job.from_bundles) {
    if (const base::Result<void> loaded = painting::LoadEveryLayerFromBundles(layers); !loaded) {
      return Outcome::Failed(loaded.error().message);
    }
    img::SavePng(*layers.Compose(), base::PathFromUtf8(output));
    return Outcome::Done(output);
  }
  std::vector<fs::path> pictures;
  // The list is built in the order of display_names, and the first missing picture ends the job
  // before anything is loaded or saved.
  for (const std::string& name : layers.analysis().display_names) {
    pictures.push_back(base::PathFromUtf8(job.images) / base::PathFromUtf8(name + ".png"));
    if (!fs::exists(pictures.back())) {
      return Outcome::Failed("no picture for the layer \"" + name + "\": " +
                             base::PathToUtf8(pictures.back()));
    }
  }
  layers.LoadFiles(pictures);
  img::SavePng(*layers.Compose(), base::PathFromUtf8(output));
  return Outcome::Done(output);
}

int RunMerge(const MergeRequest& request, const bundle::Reader& reader, std::ostream& out,
             bool bar, int columns) {
  std::vector<std::string> names;
  std::vector<MergeJob> jobs;
  std::vector<std::string> problems;           // per job: why it cannot run ("" when it can)
  std::map<std::string, std::string> outputs;  // output path -> the bundle writing it
  for (const FoundBundle& found : FindBundles(request.inputs)) {
    MergeJob job{found.path, found.from_folder,
                 request.images.empty() ? FolderOf(found.path) : request.images,
                 request.from_bundles, ""};
    // Without -o the result goes beside the pictures, which without --images means the bundle's
    // own folder.
    job.output = request.output.empty() ? job.images : request.output;
    std::string problem = found.problem;
    if (problem.empty()) {
      const std::string file =
          painting::GroupFileName(job.output, base::PathToUtf8(base::PathFromUtf8(found.path).filename()));
      // The canonical path is the key, so two spellings of one file count as the same. With -o
      // merged, a/aurora and b/aurora both lead to merged/aurora_group.png: the first keeps it,
      // the second gets a problem instead of overwriting it.
      const auto [it, fresh] = outputs.emplace(base::PathToUtf8(fs::weakly_canonical(base::PathFromUtf8(file))), found.path);
      if (!fresh) problem = "would write the same file as " + it->second + ": " + file;
    }
    // Bundles with a problem are added too, so that index i means the same bundle in all three
    // lists.
    names.push_back(found.path);
    jobs.push_back(std::move(job));
    problems.push_back(std::move(problem));
  }

  const int workers = batch::UseWorkers(request.workers, jobs.size());
  if (!request.output.empty()) fs::create_directories(base::PathFromUtf8(request.output));

  Progress progress(out, names, bar, columns);
  const std::vector<Outcome> outcomes = RunJobs(
      jobs.size(), workers,
      [&](size_t i) {
        return problems[i].empty() ? MergeBundle(reader, jobs[i]) : Outcome::Failed(problems[i]);
      },
      progress);
  progress.End();
  out << Summary(names, outcomes, progress.Elapsed(), "bundles");
  return ExitStatus(outcomes);
}

}  // namespace cli
