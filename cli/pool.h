// Running a list of jobs on a number of worker threads.
//
// Thread safety: RunJobs may be called from any thread and tells its observer one
// call at a time; UseWorkers is not (see there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cli {

// How one job ended. `detail` is what was written (done) or why not (skipped,
// failed), one line.
struct Outcome {
  // kUpToDate: nothing to do, what an earlier run wrote still holds.
  enum class Status { kDone, kSkipped, kFailed, kUpToDate };
  Status status = Status::kDone;
  std::string detail;

  static Outcome Done(std::string written) { return {Status::kDone, std::move(written)}; }
  static Outcome Skipped(std::string reason) { return {Status::kSkipped, std::move(reason)}; }
  static Outcome Failed(std::string reason) { return {Status::kFailed, std::move(reason)}; }
  static Outcome UpToDate(std::string kept) { return {Status::kUpToDate, std::move(kept)}; }
  bool operator==(const Outcome&) const = default;
};

// Told when a job starts and ends; the calls come one at a time, from the workers.
class JobObserver {
 public:
  virtual ~JobObserver() = default;
  virtual void Started(size_t job) = 0;
  virtual void Finished(size_t job, const Outcome& outcome) = 0;
};

// Runs job(0) .. job(count - 1), each once, on `workers` threads (at least one, at
// most `count`); a free worker takes the next job in index order. A job that throws
// ends as failed with the exception's message; the other jobs go on. Returns the
// outcomes by index once every job has ended.
std::vector<Outcome> RunJobs(size_t count, int workers, const std::function<Outcome(size_t)>& job,
                             JobObserver& observer);

// The workers a run of `count` jobs uses for `requested`: at least one, at most one per
// job, and no more than three quarters of the machine's memory holds at one job's
// share of pictures each (img::kMaxJobBytes). Sets the pictures the process may hold
// to that share once per worker (img::SetHeldLimit). Once the workers are as many as
// the cores, each keeps to one core (the image steps inside a job then run on one
// thread). Not thread-safe: called before the workers start.
int UseWorkers(int requested, size_t count);

// Of `workers`, as many as three quarters of `memory` bytes hold at
// img::kMaxJobBytes each, at least one; all of them when `memory` is 0 (unknown).
int WorkersInMemory(int workers, uint64_t memory);

}  // namespace cli
