// How a run of jobs goes, as the user sees it: on a terminal a bar redrawn in place
// (jobs done, the job at work, rate, time left), otherwise one plain line per job
// ended; and a summary at the end.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/pool.h"

namespace cli {

// What the bar shows at one moment.
struct BarState {
  size_t done = 0;  // jobs ended, whatever their outcome
  size_t total = 0;
  std::string current;  // the job started last among those at work; "" when none is
  size_t others = 0;    // further jobs at work
  double seconds = 0;   // since the run began
};

// The bar as one line of at most `columns` - 1 characters (the last column stays
// free so the terminal does not wrap):
//   [#######.............]  12/40  aurora (+1)  3.1/s  0:09 left
// The rate and the time left appear once a job has ended. The name is shortened
// first when the line is too long, then the bar.
std::string BarLine(const BarState& state, int columns);
// The characters a line may take on a terminal of `columns` columns.
size_t LineWidth(int columns);

// A duration as m:ss, or h:mm:ss from an hour on (rounded to whole seconds).
std::string Clock(double seconds);

// The summary of a run: a line with the counts, the time taken and the rate, then
// the skipped and the failed jobs, each with its reason, in job order. `noun` names
// what a job makes ("bundles", "faces").
std::string Summary(const std::vector<std::string>& names, const std::vector<Outcome>& outcomes,
                    double seconds, const std::string& noun);

// The exit status of a run: 0 when no job failed, 1 otherwise.
int ExitStatus(const std::vector<Outcome>& outcomes);

// Shows a run's progress on `out`: the bar (when `bar`) or plain lines.
class Progress final : public JobObserver {
 public:
  // Seconds since some fixed moment.
  using Timer = std::function<double()>;
  static double SteadySeconds();

  Progress(std::ostream& out, std::vector<std::string> names, bool bar, int columns,
           Timer timer = SteadySeconds);

  void Started(size_t job) override;
  void Finished(size_t job, const Outcome& outcome) override;
  // Takes the bar away; called once the run has ended.
  void End();
  // Seconds since the progress began.
  double Elapsed() const { return timer_() - start_; }

 private:
  void Draw();
  void ClearBar();
  size_t Width() const;

  std::ostream& out_;
  std::vector<std::string> names_;
  bool bar_;
  int columns_;
  Timer timer_;
  double start_;
  size_t done_ = 0;
  std::vector<size_t> running_;  // in the order they started
  bool drawn_ = false;
};

}  // namespace cli
