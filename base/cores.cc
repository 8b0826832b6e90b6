#include "base/cores.h"

#include <algorithm>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <bit>
#else
#include <sched.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "base/text.h"
#endif

namespace base {
namespace {

int MachineCores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

#ifdef _WIN32

int CountCores() {
  DWORD_PTR process = 0, system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0) {
    return MachineCores();
  }
  return std::popcount(static_cast<unsigned long long>(process));
}

#else

namespace fs = std::filesystem;

// The processors of the affinity mask; nothing when it cannot be read. The set grows
// until the kernel's mask fits in it (bounded: no machine has a million processors).
std::optional<int> AffinityCores() {
  for (int size = 1024; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) return std::nullopt;
    const size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    const int status = ::sched_getaffinity(0, bytes, set);
    const int error = errno;
    const int count = CPU_COUNT_S(bytes, set);
    CPU_FREE(set);
    if (status == 0) return count > 0 ? std::optional<int>(count) : std::nullopt;
    if (error != EINVAL) return std::nullopt;
  }
  return std::nullopt;
}

std::string ReadText(const fs::path& file) {
  try {
    const LargeBuffer b = ReadFile(file);
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  } catch (const IoError&) {
    return {};
  }
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool ListHas(std::string_view list, std::string_view item) {
  const std::vector<std::string_view> items = Split(list, ',');
  return std::find(items.begin(), items.end(), item) != items.end();
}

std::optional<uint64_t> Whole(std::string_view text) {
  const auto number = ReadWholeNumberText(text);
  if (!number || number->sign) return std::nullopt;
  return DigitsValue(number->digits, uint64_t{1} << 53);
}

// Cores of a quota of `quota` microseconds each `period`, rounded up; nothing for
// no limit.
std::optional<int> QuotaCores(std::optional<uint64_t> quota, std::optional<uint64_t> period) {
  if (!quota || !period || *quota == 0 || *period == 0) return std::nullopt;
  const uint64_t cores = (*quota + *period - 1) / *period;
  return static_cast<int>(std::min<uint64_t>(cores, 1 << 20));
}

// A mount point as /proc/self/mountinfo writes it: space, tab, line feed and
// backslash as three octal digits after a backslash.
std::string Unescape(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// A control group hierarchy as mounted: its folder and the group path it shows.
struct Hierarchy {
  fs::path mount_point;
  std::string root;  // the group the mount point shows, "/" for the whole tree
};

// The mounted cgroup v2 hierarchy (`v2`) or the v1 one with the cpu controller.
std::optional<Hierarchy> FindHierarchy(const std::string& mountinfo, bool v2) {
  for (const std::string_view line : Split(mountinfo, '\n')) {
    const std::vector<std::string_view> f = Split(line, ' ');
    const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
    if (dash - f.begin() < 5 || f.end() - dash < 4) continue;
    const std::string_view type = dash[1], options = dash[3];
    if (v2 ? type != "cgroup2" : (type != "cgroup" || !ListHas(options, "cpu"))) continue;
    return Hierarchy{fs::path(Unescape(f[4])), Unescape(f[3])};
  }
  return std::nullopt;
}

// The process's group in that hierarchy, from /proc/self/cgroup.
std::optional<std::string> GroupPath(const std::string& cgroups, bool v2) {
  for (const std::string_view line : Split(cgroups, '\n')) {
    const size_t first = line.find(':');
    if (first == std::string_view::npos) continue;
    const size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    if (v2 ? (id == "0" && controllers.empty()) : ListHas(controllers, "cpu")) {
      return std::string(line.substr(second + 1));
    }
  }
  return std::nullopt;
}

// The quota of one group folder, in cores; nothing for no limit.
std::optional<int> GroupQuota(const fs::path& group, bool v2) {
  if (v2) {
    std::string line;
    try {
      line = ReadFirstLine(group / "cpu.max");
    } catch (const IoError&) {
      return std::nullopt;
    }
    const std::vector<std::string_view> parts = Split(TrimBlanks(line), ' ');
    if (parts.size() != 2) return std::nullopt;
    return QuotaCores(Whole(parts[0]), Whole(parts[1]));  // "max" reads as none
  }
  return QuotaCores(Whole(ReadText(group / "cpu.cfs_quota_us")),  // -1 reads as none
                    Whole(ReadText(group / "cpu.cfs_period_us")));
}

// The smallest quota of the process's group and the groups above it, in one
// hierarchy.
std::optional<int> HierarchyQuota(const std::string& mountinfo, const std::string& cgroups,
                                  bool v2) {
  const std::optional<Hierarchy> h = FindHierarchy(mountinfo, v2);
  const std::optional<std::string> path = GroupPath(cgroups, v2);
  if (!h || !path) return std::nullopt;
  // The group's path below the mount point: the mount may show a group below the
  // root (then the path starts with it), or the process may see its own group as
  // the root (a cgroup namespace: then the path is "/").
  std::string below = *path;
  if (h->root != "/") {
    if (below.rfind(h->root, 0) == 0) {
      below = below.substr(h->root.size());
    } else {
      below.clear();
    }
  }
  fs::path group = h->mount_point;
  for (const std::string_view part : Split(below, '/')) {
    if (part.empty() || part == "." || part == "..") continue;
    group /= std::string(part);
  }
  std::optional<int> least;
  // From the process's group up to the mount point, one step per path component.
  for (fs::path g = group;; g = g.parent_path()) {
    if (const std::optional<int> q = GroupQuota(g, v2)) least = std::min(least.value_or(*q), *q);
    if (g == h->mount_point || g == g.parent_path() ||
        g.native().size() <= h->mount_point.native().size()) {
      break;
    }
  }
  return least;
}

int CountCores() {
  int cores = AffinityCores().value_or(MachineCores());
  const std::string mountinfo = ReadText("/proc/self/mountinfo");
  const std::string cgroups = ReadText("/proc/self/cgroup");
  for (const bool v2 : {true, false}) {
    if (const std::optional<int> q = HierarchyQuota(mountinfo, cgroups, v2)) {
      cores = std::min(cores, *q);
    }
  }
  return std::max(cores, 1);
}

#endif

}  // namespace

int UsableCores() {
  static const int cores = CountCores();
  return cores;
}

}  // namespace base
