#include "base/parallel_for.h"

#include <atomic>
#include <exception>
#include <thread>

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

}  // namespace base
