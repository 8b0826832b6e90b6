#include "base/console.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "base/path_text.h"
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace base {

#ifdef _WIN32

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

int TerminalColumns(std::FILE* stream) {
  if (!IsTerminal(stream)) return 80;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(h, &info)) return 80;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

void UseUtf8Console() { ::SetConsoleOutputCP(CP_UTF8); }

void AlertIfConsoleCloses(const std::string& title, const std::string& text) {
  DWORD processes[2];
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  if (::GetFileType(err) != FILE_TYPE_CHAR || ::GetConsoleProcessList(processes, 2) != 1) return;
  const std::wstring wide_text = PathFromUtf8(text).wstring();
  const std::wstring wide_title = PathFromUtf8(title).wstring();
  ::MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), MB_OK | MB_ICONERROR);
}

#else

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

int TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

void UseUtf8Console() {}

void AlertIfConsoleCloses(const std::string&, const std::string&) {}

#endif

}  // namespace base
