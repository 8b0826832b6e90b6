#include "base/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "base/cores.h"

namespace base {
namespace {
std::atomic<int> max_threads{2};
}  // namespace

void SetMaxThreads(int threads) { max_threads = threads < 2 ? 1 : 2; }

int MaxThreads() { return UsableCores() < 2 ? 1 : max_threads.load(); }

void ParallelFor(int n, double work, const std::function<void(int, int)>& fn) {
  if (n < 2 || work < 4e6 || MaxThreads() < 2) {
    fn(0, n);
    return;
  }
  int mid = n / 2;
  std::exception_ptr upper_error;
  std::thread t([&] {
    try {
      fn(mid, n);
    } catch (...) {
      upper_error = std::current_exception();
    }
  });
  try {
    fn(0, mid);
  } catch (...) {
    t.join();
    throw;
  }
  t.join();
  if (upper_error) std::rethrow_exception(upper_error);
}

void RunOnWorkers(size_t count, int workers, const std::function<void(size_t)>& started,
                  const std::function<void(size_t)>& job) {
  std::mutex mutex;  // guards `next` and started()
  size_t next = 0;
  const auto work = [&] {
    for (;;) {
      size_t i;
      {
        std::lock_guard lock(mutex);
        if (next == count) return;
        i = next++;
        started(i);
      }
      job(i);
    }
  };
  const size_t threads =
      std::clamp<size_t>(static_cast<size_t>(std::max(workers, 1)), 1, std::max<size_t>(count, 1));
  std::vector<std::jthread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();        // the calling thread is a worker too
  pool.clear();  // joins the others
}

}  // namespace base
