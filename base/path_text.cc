/*
 * Converts paths by way of char8_t strings, which std::filesystem takes as UTF-8 whatever the
 * system's own encoding, and asks the system for the arguments and the program's location.
 */
#include "base/path_text.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace base {

std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> out;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return out;
  for (int i = 1; i < count; ++i) out.push_back(PathToUtf8(std::filesystem::path(wide[i])));
  ::LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
#endif
  return out;
}

#ifdef _WIN32
std::filesystem::path ProgramFolder() {
  std::wstring buffer(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A path too long for the buffer is cut and reported as the full buffer size, so n equal to that
  // size counts as failure too.
  if (n == 0 || n >= buffer.size()) return {};
  buffer.resize(n);
  return std::filesystem::path(buffer).parent_path();
}
#else
std::filesystem::path ProgramFolder() {
  std::error_code ec;
  // The link names the running file itself; with ec a failed read gives an empty path instead of
  // throwing.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}
#endif

}  // namespace base
