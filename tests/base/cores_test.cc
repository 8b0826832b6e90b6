// The cores the process may run on, seen by a child program started under taskset,
// in control groups with a CPU quota, and (on Windows) after it narrowed its own
// affinity mask.
#include "base/cores.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sched.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "base/run_tool.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string& PrintCores() {
  static const std::string program = base::PathToUtf8(base::ProgramFolder() / "print_cores");
  return program;
}

// What a program printed on its first line, and its exit status.
struct Printed {
  std::string line;
  int status = -1;
};

Printed RunProgram(const std::string& program, const std::vector<std::string>& args) {
  Printed p;
  p.status = base::RunTool(program, args, [&p](std::string_view line) {
    if (p.line.empty()) p.line = line;
  });
  return p;
}

// "<cores> <threads>" as print_cores prints it.
std::string Expected(int cores) { return std::to_string(cores) + " " + (cores > 1 ? "2" : "1"); }

#ifndef _WIN32

// The processors this test may run on.
std::vector<int> OwnProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The cores a child started as it is counts: the processors this test may run on,
// or fewer where a CPU quota is in force around it.
int Unrestricted() {
  const Printed p = RunProgram(PrintCores(), {});
  return p.status == 0 ? std::stoi(p.line) : 0;
}

TEST(UsableCores, CountsTheProcessorsTasksetAllows) {
  const std::vector<int> own = OwnProcessors();
  ASSERT_FALSE(own.empty());
  if (!fs::exists("/usr/bin/taskset")) GTEST_SKIP() << "taskset (util-linux) is not installed";
  struct Case {
    std::string cpus;  // taskset's list
    int want;
  };
  std::vector<Case> cases = {{std::to_string(own[0]), 1}};
  if (own.size() >= 2) cases.push_back({std::to_string(own[0]) + "," + std::to_string(own[1]), 2});
  if (own.size() >= 3) {
    cases.push_back(
        {std::to_string(own[0]) + "-" + std::to_string(own[2]), own[2] - own[0] == 2 ? 3 : -1});
    if (cases.back().want < 0) cases.pop_back();  // the three are not one range
  }
  const int here = Unrestricted();
  for (const Case& c : cases) {
    SCOPED_TRACE("taskset -c " + c.cpus);
    const Printed p = RunProgram("/usr/bin/taskset", {"-c", c.cpus, PrintCores()});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.line, Expected(std::min(c.want, here)));
  }
}

// A control group hierarchy with the cpu controller that this test may make groups
// in: cgroup v1's cpu hierarchy, or v2's root when it hands the cpu controller on.
struct CpuHierarchy {
  fs::path root;
  bool v2 = false;
};

std::optional<CpuHierarchy> WritableCpuHierarchy() {
  if (::geteuid() != 0) return std::nullopt;
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    const auto dash = std::find(f.begin(), f.end(), "-");
    if (dash - f.begin() < 6 || f.end() - dash < 4 || f[3] != "/") continue;
    const fs::path point = f[4];
    if (dash[1] == "cgroup2") {
      std::ifstream control(point / "cgroup.subtree_control");
      std::string controllers;
      std::getline(control, controllers);
      if ((" " + controllers + " ").find(" cpu ") == std::string::npos) continue;
      return CpuHierarchy{point, true};
    }
    if (dash[1] == "cgroup" && ("," + dash[3] + ",").find(",cpu,") != std::string::npos) {
      return CpuHierarchy{point, false};
    }
  }
  return std::nullopt;
}

bool WriteQuota(const CpuHierarchy& h, const fs::path& group, long quota, long period) {
  if (h.v2) {
    std::ofstream f(group / "cpu.max");
    f << (quota < 0 ? std::string("max") : std::to_string(quota)) << " " << period << "\n";
    return static_cast<bool>(f.flush());
  }
  std::ofstream p(group / "cpu.cfs_period_us");
  p << period << "\n";
  std::ofstream q(group / "cpu.cfs_quota_us");
  q << quota << "\n";
  return p.flush() && q.flush();
}

TEST(UsableCores, KeepsToTheCpuQuotaOfItsGroupAndTheGroupsAbove) {
  const std::optional<CpuHierarchy> h = WritableCpuHierarchy();
  if (!h) {
    GTEST_SKIP() << "needs root and a writable control group hierarchy with the cpu "
                    "controller (cgroup v1 cpu, or v2 with cpu in the root's subtree_control)";
  }
  const int here = Unrestricted();
  struct Case {
    const char* what;
    long parent_quota, child_quota, period;  // -1: no limit
    int want;                                // before the affinity mask's limit
  };
  const Case cases[] = {
      {"one core in the process's own group", -1, 100000, 100000, 1},
      {"a core and a half counts as two", -1, 150000, 100000, 2},
      {"the parent's one core holds for its child without a quota", 100000, -1, 100000, 1},
      {"the smaller of parent and child", 300000, 200000, 100000, 2},
  };
  std::random_device random;
  const fs::path parent = h->root / ("vren-cores-test-" + std::to_string(random()));
  ASSERT_TRUE(fs::create_directory(parent)) << parent;
  if (h->v2) {
    std::ofstream(parent / "cgroup.subtree_control") << "+cpu\n";
  }
  const fs::path child = parent / "child";
  ASSERT_TRUE(fs::create_directory(child));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteQuota(*h, child, -1, c.period));  // v1: a child's quota may not exceed
    ASSERT_TRUE(WriteQuota(*h, parent, c.parent_quota, c.period));
    ASSERT_TRUE(WriteQuota(*h, child, c.child_quota, c.period));
    const Printed p =
        RunProgram("/bin/sh", {"-c", "echo $$ > " + Quoted((child / "cgroup.procs").string()) +
                                         " && exec " + Quoted(PrintCores())});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.line, Expected(std::min(c.want, here)));
  }
  // The groups are empty again once their one process has ended.
  std::error_code ec;
  fs::remove(child, ec);
  EXPECT_FALSE(ec) << ec.message();
  fs::remove(parent, ec);
  EXPECT_FALSE(ec) << ec.message();
}

#endif

TEST(UsableCores, SeesItsOwnAffinityMaskNarrowed) {
  EXPECT_EQ(RunProgram(PrintCores(), {"--first-processor"}).line, Expected(1));
}

}  // namespace
