// Splitting a loop over two threads, for the image operations; running a list of
// jobs on a number of workers, for the commands and the batch export.
#pragma once

#include <cstddef>
#include <functional>

namespace base {

// Runs fn(begin, end) over [0, n) split between up to two threads when `work`
// (a rough count of multiply-adds) is large enough to pay for a thread and
// MaxThreads() is 2. What fn throws reaches the caller once both halves have ended
// (the lower half's first).
void ParallelFor(int n, double work, const std::function<void(int, int)>& fn);

// Runs job(0) .. job(count - 1), each once, on `workers` threads (at least one, at
// most `count`; the calling thread is one of them): a free worker takes the next
// index in order and tells it to started(i) first, under the lock that hands out
// the indices, so that starts are told one at a time and in index order. job must
// not throw. Returns once every job has ended.
void RunOnWorkers(size_t count, int workers, const std::function<void(size_t)>& started,
                  const std::function<void(size_t)>& job);

// Caps the threads ParallelFor uses (1 or 2; benchmarks measure one core with 1).
void SetMaxThreads(int threads);

// Threads ParallelFor may use now: 1, or 2 when allowed and the process may run on
// two cores or more (UsableCores).
int MaxThreads();

}  // namespace base
