// Running a list of jobs on a number of worker threads.
//
// Thread safety: RunJobs may be called from any thread and tells its observer one
// call at a time. How many workers a run uses is batch::UseWorkers.
#pragma once

#include <cstddef>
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

}  // namespace cli
