#include "base/cleanup.h"

#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>
#endif

namespace base {

namespace {

struct Registry {
  std::mutex mutex;
  std::multiset<std::filesystem::path> paths;
  bool ending = false;  // removed once: later registrations are not kept
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: used until the very end
  return *registry;
}

}  // namespace

RemovedOnInterrupt::RemovedOnInterrupt(std::filesystem::path path) : path_(std::move(path)) {
  Registry& r = TheRegistry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  if (!r.ending) r.paths.insert(path_);
}

RemovedOnInterrupt::~RemovedOnInterrupt() {
  Registry& r = TheRegistry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  const auto it = r.paths.find(path_);
  if (it != r.paths.end()) r.paths.erase(it);
}

void RemoveRegisteredPaths() {
  Registry& r = TheRegistry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  r.ending = true;
  for (const std::filesystem::path& path : r.paths) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  r.paths.clear();
}

#ifdef _WIN32

namespace {
BOOL WINAPI OnConsoleEvent(DWORD) {
  // Called on a thread of its own; the program ends when this returns FALSE.
  RemoveRegisteredPaths();
  return FALSE;
}
}  // namespace

void RemoveOwnFoldersOnInterrupt() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

#else

namespace {

// The handler only writes the signal's number into a pipe (all it may safely do);
// a thread of its own reads it, removes the folders and ends the program with the
// signal, its default action restored.
int interrupt_pipe[2] = {-1, -1};

extern "C" void OnInterrupt(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(interrupt_pipe[1], &number, 1);
  errno = saved;
}

}  // namespace

void RemoveOwnFoldersOnInterrupt() {
  if (::pipe(interrupt_pipe) != 0) return;
  for (const int fd : interrupt_pipe) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  std::thread([] {
    unsigned char number = 0;
    while (::read(interrupt_pipe[0], &number, 1) < 0 && errno == EINTR) {
    }
    RemoveRegisteredPaths();
    std::signal(number, SIG_DFL);
    std::raise(number);
    std::_Exit(128 + number);
  }).detach();
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

#endif

}  // namespace base
