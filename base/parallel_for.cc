/*
 * Splits a range at its midpoint, running the lower half on the calling thread and the upper half
 * on a second one.
 */
#include "base/parallel_for.h"

#include <atomic>
#include <exception>
#include <thread>

namespace base {
namespace {
std::atomic<int> max_threads{2};
}  // namespace

void SetMaxThreads(int threads) { max_threads = threads < 2 ? 1 : 2; }

int MaxThreads() { return std::thread::hardware_concurrency() < 2 ? 1 : max_threads.load(); }

void ParallelFor(int n, double work, const std::function<void(int, int)>& fn) {
  unsigned hw = std::thread::hardware_concurrency();
  if (n < 2 || work < 4e6 || hw < 2 || max_threads < 2) {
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
    // Destroying a joinable std::thread ends the process, so join before the exception leaves; an
    // error from the upper half is then dropped.
    t.join();
    throw;
  }
  t.join();
  if (upper_error) std::rethrow_exception(upper_error);
}

}  // namespace base
