#include "cli/terminal.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

#include "base/cleanup.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

// `list` with `item` appended after a separator; nothing when it is listed already.
template <class String>
std::optional<String> Appended(const String& list, const String& item,
                               typename String::value_type separator) {
  // Compares whole entries, so /opt/ab in the list does not hide /opt/a. With <= an empty last
  // entry is looked at too; end + 1 then passes the size and ends the loop.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(separator, start);
    if (end == String::npos) end = list.size();
    if (list.compare(start, end - start, item) == 0) return std::nullopt;
    start = end + 1;
  }
  return list.empty() ? item : list + separator + item;
}

}  // namespace

#ifdef _WIN32

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

int TerminalColumns(std::FILE* stream) {
  if (!IsTerminal(stream)) return 80;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(h, &info)) return 80;
  // The window's edges are inclusive: 0 to 79 is 80 columns.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

namespace {
BOOL WINAPI OnConsoleEvent(DWORD) {
  // Called on a thread of its own; the program ends when this returns FALSE.
  base::RemoveRegisteredPaths();
  return FALSE;
}
}  // namespace

void RemoveOwnFoldersOnInterrupt() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void AppendToSearchPath(const fs::path& folder) {
  if (folder.empty()) return;
  const wchar_t* old = _wgetenv(L"PATH");
  if (auto path = Appended<std::wstring>(old ? old : L"", folder.wstring(), L';')) {
    _wputenv_s(L"PATH", path->c_str());
  }
}

#else

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

int TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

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
    base::RemoveRegisteredPaths();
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

void AppendToSearchPath(const fs::path& folder) {
  if (folder.empty()) return;
  const char* old = std::getenv("PATH");
  if (auto path = Appended<std::string>(old ? old : "", folder.string(), ':')) {
    ::setenv("PATH", path->c_str(), 1);
  }
}

#endif

}  // namespace cli
