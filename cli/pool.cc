/*
 * Runs jobs by handing out indices from one shared counter to several threads, the caller among
 * them, and collects the results by index. One mutex covers taking an index and each observer
 * call, so the observer needs no lock of its own against the workers. The jobs themselves run
 * outside the lock, in parallel.
 */
#include "cli/pool.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

#include "base/parallel_for.h"

namespace cli {

std::vector<Outcome> RunJobs(size_t count, int workers, const std::function<Outcome(size_t)>& job,
                             JobObserver& observer) {
  std::vector<Outcome> outcomes(count);
  std::mutex mutex;  // guards `next` and the observer
  size_t next = 0;
  auto work = [&] {
    for (;;) {
      size_t i;
      {
        std::lock_guard lock(mutex);
        if (next == count) return;
        i = next++;
        observer.Started(i);
      }
      Outcome outcome;
      try {
        outcome = job(i);
      } catch (const std::exception& e) {
        outcome = Outcome::Failed(e.what());
      } catch (...) {
        outcome = Outcome::Failed("unknown error");
      }
      std::lock_guard lock(mutex);
      outcomes[i] = outcome;
      observer.Finished(i, outcome);
    }
  };
  const size_t threads =
      std::clamp<size_t>(static_cast<size_t>(std::max(workers, 1)), 1, std::max<size_t>(count, 1));
  std::vector<std::jthread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();        // the calling thread is a worker too
  pool.clear();  // joins the others before the outcomes are handed out
  return outcomes;
}

int UseWorkers(int requested, size_t count) {
  const int workers = std::clamp(requested, 1, static_cast<int>(std::max<size_t>(count, 1)));
  // hardware_concurrency() may return 0 when the number is unknown; two or more workers then count
  // as enough to fill the machine.
  if (workers > 1 && static_cast<unsigned>(workers) >= std::thread::hardware_concurrency()) {
    base::SetMaxThreads(1);
  }
  return workers;
}

}  // namespace cli
