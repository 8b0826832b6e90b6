// Running a benchmark side as a child process and keeping what it cost: wall time
// measured from outside, and the child's page faults and peak resident memory
// (wait4), with the load average when it started.
//
// Thread safety: the functions keep no state; run one child at a time per thread.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

struct Sample {
  double seconds = 0;
  double user = 0, system = 0;  // CPU seconds of the child and what it waited for
  long minflt = 0, majflt = 0;
  double peak_mib = 0;
  double load = 0;
};

// The one-minute load average, or 0 when it cannot be read.
double LoadAverage();

// The environment for a child (ours without allocator settings; the "warm"
// reference with the allocator settings that keep its heap).
enum class Allocator { kAsItComes, kWarm };
std::vector<std::string> ChildEnvironment(Allocator allocator);

// This program's own path, to run a side of it as a child.
std::string SelfPath();

// Runs argv (argv[0] a path) with `env`; fills `sample` and returns "" when it
// exited with status 0, else a text naming what failed.
std::string RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     Sample& sample);

// The median of `values` (the mean of the two middle ones for an even count); 0 for
// none.
double Median(std::vector<double> values);

// Registers one run of a side as a benchmark of one iteration whose time the side
// sets itself (SetIterationTime), shown in milliseconds.
template <typename Function, typename... Arguments>
void RegisterRun(const std::string& name, Function function, Arguments&&... arguments) {
  benchmark::RegisterBenchmark(name.c_str(), function, std::forward<Arguments>(arguments)...)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

// Runs the registered benchmarks, printing the load average before and after.
void RunRegistered();

}  // namespace benchsupport
