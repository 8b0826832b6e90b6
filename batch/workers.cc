/*
 * Caps the requested workers by job count, then by memory, and sets the process-wide picture and
 * thread limits from the result.
 */
#include "batch/workers.h"

#include <algorithm>

#include "base/cores.h"
#include "base/machine_memory.h"
#include "base/parallel_for.h"
#include "image/budget.h"

namespace batch {

int WorkersInMemory(int workers, uint64_t memory) {
  if (memory == 0) return workers;  // the system does not say: as asked
  const uint64_t usable = memory / 4 * 3;
  const uint64_t fit = std::max<uint64_t>(usable / img::kMaxJobBytes, 1);
  return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(workers), fit));
}

int UseWorkers(int requested, size_t count) {
  // With no jobs the upper bound is still 1, as clamp needs it no lower than the lower one.
  int workers = std::clamp(requested, 1, static_cast<int>(std::max<size_t>(count, 1)));
  workers = WorkersInMemory(workers, base::MachineMemory());
  img::SetHeldLimit(img::kMaxJobBytes * static_cast<uint64_t>(workers));
  // A lone worker leaves the thread limit alone, even on one core.
  if (workers > 1 && workers >= base::UsableCores()) {
    base::SetMaxThreads(1);
  }
  return workers;
}

}  // namespace batch
