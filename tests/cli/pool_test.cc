/*
 * Runs small jobs through cli::RunJobs and checks the outcome stored for each index and the events
 * an observer receives, then checks how batch fits the number of workers to memory. Jobs may run
 * on several threads, so what they share is atomic or under a mutex, and results are read only
 * after RunJobs returns.
 */
#include "batch/workers.h"
#include "cli/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "image/budget.h"

namespace {

using cli::Outcome;

// Keeps the events as text in the order received. It takes no lock, so it relies on RunJobs
// calling its observer from one thread at a time.
class Recorder : public cli::JobObserver {
 public:
  void Started(size_t job) override { events.push_back("start " + std::to_string(job)); }
  void Finished(size_t job, const Outcome& o) override {
    events.push_back("end " + std::to_string(job) + " " + o.detail);
  }
  std::vector<std::string> events;
};

TEST(Pool, EveryJobRunsOnceAndAThrowingJobFailsAlone) {
  // Covers one worker, fewer workers than the 7 jobs, and more.
  for (int workers : {1, 2, 3, 16}) {
    SCOPED_TRACE(workers);
    std::vector<std::atomic<int>> runs(7);
    Recorder recorder;
    const std::vector<Outcome> outcomes = cli::RunJobs(
        runs.size(), workers,
        [&](size_t i) {
          ++runs[i];
          // The exception must end up as the outcome of job 3, with its message as the detail.
          if (i == 3) throw std::runtime_error("broken bundle");
          return Outcome::Done("job " + std::to_string(i));
        },
        recorder);
    ASSERT_EQ(outcomes.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i], 1);
      EXPECT_EQ(outcomes[i], i == 3 ? Outcome::Failed("broken bundle")
                                    : Outcome::Done("job " + std::to_string(i)));
    }
    // A start and an end for each job, the throwing one included: 14 for 7 jobs. Their order
    // varies with several workers, so only the number is compared.
    EXPECT_EQ(recorder.events.size(), 2 * runs.size());
  }
}

TEST(Pool, OneWorkerRunsTheJobsInOrder) {
  Recorder recorder;
  cli::RunJobs(
      3, 1, [](size_t i) { return Outcome::Done(std::to_string(i)); }, recorder);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start 0", "end 0 0", "start 1", "end 1 1",
                                                       "start 2", "end 2 2"}));
}

TEST(Pool, TwoWorkersRunTwoJobsAtOnce) {
  // Each job waits for the other to have started: only two workers at once get past.
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  Recorder recorder;
  const auto outcomes = cli::RunJobs(
      2, 2,
      [&](size_t) {
        // Waiting releases the lock, which lets the other job in to raise started to 2. The job
        // that comes second finds the condition already true and does not wait.
        std::unique_lock lock(m);
        ++started;
        cv.notify_all();
        // The bound only keeps a broken pool from hanging the suite.
        const bool met = cv.wait_for(lock, std::chrono::seconds(30), [&] { return started == 2; });
        return met ? Outcome::Done("met") : Outcome::Failed("alone");
      },
      recorder);
  EXPECT_EQ(outcomes[0], Outcome::Done("met"));
  EXPECT_EQ(outcomes[1], Outcome::Done("met"));
}

TEST(Pool, NoJobs) {
  Recorder recorder;
  EXPECT_TRUE(cli::RunJobs(
                  0, 4, [](size_t) { return Outcome::Done(""); }, recorder)
                  .empty());
  EXPECT_TRUE(recorder.events.empty());
}

// As many workers as three quarters of the machine's memory holds at one job's share
// of pictures each; at least one; all asked for when the memory is unknown.
TEST(Pool, WorkersFitTheMachinesMemory) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  struct Case {
    int workers;
    uint64_t memory;
    int used;
  };
  // With 8 GiB, 6 are usable and hold 4 workers, so 8 are cut to 4. With 1 GiB, half a share fits,
  // which is raised to one worker.
  const Case cases[] = {
      {15, 24 * kGiB, 12},  // 18 GiB usable, 1.5 GiB each
      {2, 24 * kGiB, 2},   {4, 8 * kGiB, 4},  {8, 8 * kGiB, 4},
      {2, 2 * kGiB, 1},    {3, 1 * kGiB, 1},  {6, 0, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(batch::WorkersInMemory(c.workers, c.memory), c.used) << c.workers << " " << c.memory;
  }
}

TEST(Pool, EachWorkerMayHoldOneJobsShareOfPictures) {
  // UseWorkers changes a limit shared by the whole process, so the old one is kept and put back at
  // the end for other tests.
  const uint64_t limit = img::HeldLimit();
  const int workers = batch::UseWorkers(2, 5);
  // A machine with little memory may grant only one of the two workers, hence a range.
  EXPECT_GE(workers, 1);
  EXPECT_LE(workers, 2);
  EXPECT_EQ(img::HeldLimit(), img::kMaxJobBytes * static_cast<uint64_t>(workers));
  img::SetHeldLimit(limit);
}

}  // namespace
