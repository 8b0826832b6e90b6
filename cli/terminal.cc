/*
 * Answers terminal questions and extends PATH, with one implementation for Windows and one for
 * POSIX systems behind the same functions. Both fall back to 80 columns when the width cannot be
 * read. Both share Appended for the PATH text and differ in separator, character type and system
 * calls.
 */
#include "cli/terminal.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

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

void AppendToSearchPath(const fs::path& folder) {
  if (folder.empty()) return;
  const char* old = std::getenv("PATH");
  if (auto path = Appended<std::string>(old ? old : "", folder.string(), ':')) {
    ::setenv("PATH", path->c_str(), 1);
  }
}

#endif

}  // namespace cli
