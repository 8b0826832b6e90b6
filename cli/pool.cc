#include "cli/pool.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "base/cores.h"
#include "base/machine_memory.h"
#include "base/parallel_for.h"
#include "image/budget.h"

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
        std::lock_guard lock(tell);
        outcomes[i] = outcome;
        observer.Finished(i, outcome);
      });
  return outcomes;
}

int WorkersInMemory(int workers, uint64_t memory) {
  if (memory == 0) return workers;  // the system does not say: as asked
  const uint64_t usable = memory / 4 * 3;
  const uint64_t fit = std::max<uint64_t>(usable / img::kMaxJobBytes, 1);
  return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(workers), fit));
}

int UseWorkers(int requested, size_t count) {
  int workers = std::clamp(requested, 1, static_cast<int>(std::max<size_t>(count, 1)));
  workers = WorkersInMemory(workers, base::MachineMemory());
  img::SetHeldLimit(img::kMaxJobBytes * static_cast<uint64_t>(workers));
  if (workers > 1 && workers >= base::UsableCores()) {
    base::SetMaxThreads(1);
  }
  return workers;
}

}  // namespace cli
