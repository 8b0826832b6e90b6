/*
 * Runs jobs on worker threads and gathers their outcomes by index, turning whatever a job throws
 * into a failed outcome so that the others go on.
 */
#include "cli/pool.h"

#include <exception>
#include <mutex>

#include "base/parallel_for.h"

namespace cli {

std::vector<Outcome> RunJobs(size_t count, int workers, const std::function<Outcome(size_t)>& job,
                             JobObserver& observer) {
  std::vector<Outcome> outcomes(count);
  std::mutex tell;  // the observer is told one call at a time
  base::RunOnWorkers(
      count, workers,
      [&](size_t i) {
        std::lock_guard lock(tell);
        observer.Started(i);
      },
      [&](size_t i) {
        Outcome outcome;
        try {
          outcome = job(i);
        } catch (const std::exception& e) {
          outcome = Outcome::Failed(e.what());
        } catch (...) {
          outcome = Outcome::Failed("unknown error");
        }
        // Taken only after the job has ended: holding it during the job would make the workers run
        // one at a time.
        std::lock_guard lock(tell);
        outcomes[i] = outcome;
        observer.Finished(i, outcome);
      });
  return outcomes;
}

}  // namespace cli
