// How many cores the process may run on: the count behind every "one per core"
// default (vren-cli's workers, the threads of one job).
#pragma once

namespace base {

// The cores this process may run on, at least 1. On Linux the processors of its
// affinity mask (as `taskset` sets it), further limited by the CPU quota of its
// control group and of every group above it (cgroup v2 `cpu.max`, v1
// `cpu.cfs_quota_us` over `cpu.cfs_period_us`; a quota of 1.5 cores counts as 2).
// On Windows the processors of the process's affinity mask. Where none of these can
// be read, the machine's processors.
//
// Counted once, at the first call (later changes of the mask or the quota are not
// seen); safe to call from any thread.
int UsableCores();

}  // namespace base
