/*
 * Starts a child with posix_spawn, times it with the steady clock from before the spawn until
 * wait4 returns, and takes CPU time, page faults and peak memory from the rusage of that same
 * wait. The environment passed in usually comes from ChildEnvironment, which controls the child's
 * allocator settings.
 */
#include "bench/support/child_run.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace benchsupport {

double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

std::vector<std::string> ChildEnvironment(Allocator allocator) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    // Allocator settings of this process must not leak into the child, or the two allocator modes
    // would no longer differ as intended.
    if (v.rfind("MALLOC_", 0) == 0) continue;
    env.push_back(v);
  }
  if (allocator == Allocator::kWarm) {
    // Blocks under 32 MiB come from the heap, freed memory at its top stays up to almost 4 GiB,
    // and each growth asks for 256 MiB extra.
    env.push_back("MALLOC_MMAP_THRESHOLD_=33554432");
    env.push_back("MALLOC_TRIM_THRESHOLD_=4294967295");
    env.push_back("MALLOC_TOP_PAD_=268435456");
  }
  return env;
}

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::string RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     Sample& sample) {
  std::vector<std::string> env_copy = env;
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);
  sample.load = LoadAverage();
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn does not search PATH, and it returns the error number instead of setting errno.
  if (const int e = posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data())) {
    return std::string("cannot start ") + args[0] + ": " + std::strerror(e);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return "wait4 failed";
  sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds_of = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  sample.user = seconds_of(usage.ru_utime);
  sample.system = seconds_of(usage.ru_stime);
  sample.minflt = usage.ru_minflt;
  sample.majflt = usage.ru_majflt;
  sample.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // The sample is already filled here, so a child that fails still leaves its costs.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return args[0] + std::string(" failed");
  return "";
}

void RunRegistered() {
  std::printf("load average at the start: %.2f\n", LoadAverage());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("load average at the end: %.2f\n", LoadAverage());
}

double Median(std::vector<double> values) {
  // The values are a copy, so sorting leaves the caller's order alone: 4, 1, 3, 2 gives 2.5.
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace benchsupport
