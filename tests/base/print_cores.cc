// Prints the cores the process may run on (base::UsableCores) and the threads an
// image step may use (base::MaxThreads), as "<cores> <threads>": the child the core
// count tests start under taskset and in control groups. With --first-processor it
// first keeps itself to the first processor of its affinity mask (on Windows, where
// no taskset starts it so).
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sched.h>
#endif

#include "base/cores.h"
#include "base/parallel_for.h"

namespace {

bool KeepToFirstProcessor() {
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0) {
    return false;
  }
  return ::SetProcessAffinityMask(::GetCurrentProcess(), process & (~process + 1)) != 0;
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return false;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return ::sched_setaffinity(0, sizeof set, &set) == 0;
  }
  return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // a bare line feed, as on Linux
#endif
  if (argc > 1 && std::strcmp(argv[1], "--first-processor") == 0 && !KeepToFirstProcessor()) {
    std::fprintf(stderr, "cannot set the affinity mask\n");
    return 1;
  }
  std::printf("%d %d\n", base::UsableCores(), base::MaxThreads());
  return 0;
}
