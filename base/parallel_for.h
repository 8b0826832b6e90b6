// Splitting a loop over two threads, for the image operations.
#pragma once

#include <functional>

namespace base {

// Runs fn(begin, end) over [0, n) split between up to two threads when `work`
// (a rough count of multiply-adds) is large enough to pay for a thread and
// MaxThreads() is 2. What fn throws reaches the caller once both halves have ended
// (the lower half's first).
void ParallelFor(int n, double work, const std::function<void(int, int)>& fn);

// Caps the threads ParallelFor uses (1 or 2; benchmarks measure one core with 1).
void SetMaxThreads(int threads);

// Threads ParallelFor may use now: 1, or 2 when allowed and the process may run on
// two cores or more (UsableCores).
int MaxThreads();

}  // namespace base
