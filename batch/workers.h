// How many paintings run at once: the one rule for vren-cli's commands and the
// window's batch export.
//
// Thread safety: UseWorkers is not thread-safe (it sets process-wide limits): call it
// before the workers start. WorkersInMemory keeps no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace batch {

// The workers a run of `count` jobs uses for `requested`: at least one, at most one per
// job, and no more than three quarters of the machine's memory holds at one job's
// share of pictures each (img::kMaxJobBytes). Sets the pictures the process may hold
// to that share once per worker (img::SetHeldLimit). Once the workers are as many as
// the cores, each keeps to one core (the image steps inside a job then run on one
// thread, base::SetMaxThreads).
int UseWorkers(int requested, size_t count);

// Of `workers`, as many as three quarters of `memory` bytes hold at
// img::kMaxJobBytes each, at least one; all of them when `memory` is 0 (unknown).
int WorkersInMemory(int workers, uint64_t memory);

}  // namespace batch
