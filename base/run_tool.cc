#include "base/run_tool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>

#include "base/path_text.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace base {

namespace {

// Hands the bytes of a tool's output on line by line (see RunTool).
class LineSplitter {
 public:
  explicit LineSplitter(const std::function<void(std::string_view line)>& on_line)
      : on_line_(on_line) {}

  void Add(std::string_view chunk) {
    while (!chunk.empty()) {
      const size_t nl = chunk.find('\n');
      const std::string_view part = chunk.substr(0, nl);
      if (!skipping_) {
        line_.append(part.substr(0, kMaxToolLine - line_.size()));
        if (line_.size() == kMaxToolLine && nl == std::string_view::npos) {
          on_line_(line_);
          line_.clear();
          skipping_ = true;
        }
      }
      if (nl == std::string_view::npos) break;
      if (!skipping_) on_line_(line_);
      line_.clear();
      skipping_ = false;
      chunk.remove_prefix(nl + 1);
    }
  }

  void Finish() {
    if (!line_.empty() && !skipping_) on_line_(line_);
  }

 private:
  const std::function<void(std::string_view line)>& on_line_;
  // The line being collected; `skipping_` once it passed kMaxToolLine and was handed on.
  std::string line_;
  bool skipping_ = false;
};

// `list` with `item` appended after a separator; nothing when it is listed already.
template <class String>
std::optional<String> Appended(const String& list, const String& item,
                               typename String::value_type separator) {
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(separator, start);
    if (end == String::npos) end = list.size();
    if (list.compare(start, end - start, item) == 0) return std::nullopt;
    start = end + 1;
  }
  return list.empty() ? item : list + separator + item;
}

#ifdef _WIN32

std::wstring Wide(std::string_view utf8) { return PathFromUtf8(utf8).native(); }

bool IsFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// `name`, or `name` with ".exe" added when it has no extension, in `folder`.
std::filesystem::path ProgramIn(const std::filesystem::path& folder, const std::wstring& name) {
  std::filesystem::path plain = folder / name;
  if (IsFile(plain) && plain.has_extension()) return plain;
  std::filesystem::path exe = plain;
  exe += L".exe";
  if (IsFile(exe)) return exe;
  return {};
}

// The program file for `program`: a path when it holds a separator, else the first
// match on PATH. Windows' own search would look in the folder of the running
// program and the system folders first; a tool is looked up on PATH alone.
std::filesystem::path Resolve(const std::string& program) {
  const std::wstring name = Wide(program);
  if (name.find_first_of(L"\\/:") != std::wstring::npos) {
    const std::filesystem::path path(name);
    if (IsFile(path)) return path;
    return ProgramIn(path.parent_path(), path.filename().native());
  }
  const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(size, L'\0');
  path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    if (!folder.empty()) {
      if (auto found = ProgramIn(folder, name); !found.empty()) return found;
    }
    start = end + 1;
  }
  return {};
}

// One argument as the C runtime's command-line parser reads it back: in double
// quotes when it is empty or holds a blank or a quote; a quote and the backslashes
// before it, or before the closing quote, escaped.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// A handle closed when it goes out of scope.
struct Handle {
  HANDLE h = nullptr;
  ~Handle() { Close(); }
  void Close() {
    if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
  }
};

#endif

}  // namespace

#ifdef _WIN32

std::string FindTool(const std::string& name) {
  const std::filesystem::path local = ProgramIn(".", Wide(name));
  if (!local.empty()) return PathToUtf8(local);
  return name;
}

int RunTool(const std::string& program, const std::vector<std::string>& args,
            const std::function<void(std::string_view line)>& on_line) {
  const std::filesystem::path file = Resolve(program);
  if (file.empty()) return -1;
  // The command line starts with the program as its own argument 0.
  std::wstring line;
  AppendQuoted(line, file.native());
  for (const std::string& a : args) {
    line += L' ';
    AppendQuoted(line, Wide(a));
  }

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end, write_end;
  if (!::CreatePipe(&read_end.h, &write_end.h, &inherit, 0)) return -1;
  ::SetHandleInformation(read_end.h, HANDLE_FLAG_INHERIT, 0);
  // Only the handles named here reach the tool, so that a tool started meanwhile
  // by another thread does not keep this pipe open.
  Handle input, error;
  auto inheritable = [](DWORD which, Handle& out) {
    const HANDLE h = ::GetStdHandle(which);
    if (!h || h == INVALID_HANDLE_VALUE) return;
    ::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &out.h, 0, TRUE,
                      DUPLICATE_SAME_ACCESS);
  };
  inheritable(STD_INPUT_HANDLE, input);
  inheritable(STD_ERROR_HANDLE, error);
  std::vector<HANDLE> handles{write_end.h};
  if (input.h) handles.push_back(input.h);
  if (error.h) handles.push_back(error.h);

  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes_memory(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_memory.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return -1;
  struct AttributesDeleter {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~AttributesDeleter() { ::DeleteProcThreadAttributeList(list); }
  } attributes_deleter{attributes};
  if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   handles.data(), handles.size() * sizeof(HANDLE), nullptr,
                                   nullptr)) {
    return -1;
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.h;
  startup.StartupInfo.hStdOutput = write_end.h;
  startup.StartupInfo.hStdError = error.h;
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  // No shell: the program file is named, and the command line reaches it unchanged.
  if (!::CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                        &process)) {
    return -1;
  }
  Handle process_handle{process.hProcess}, thread_handle{process.hThread};
  write_end.Close();
  input.Close();
  error.Close();

  // Closes the pipe and waits for the tool however the reading ends (on_line may throw).
  struct Reaper {
    Handle& pipe;
    HANDLE process;
    ~Reaper() {
      pipe.Close();
      ::WaitForSingleObject(process, INFINITE);
    }
  } reaper{read_end, process.hProcess};

  LineSplitter lines(on_line);
  char buf[65536];
  DWORD n = 0;
  while (::ReadFile(read_end.h, buf, sizeof buf, &n, nullptr) && n > 0) {
    lines.Add(std::string_view(buf, n));
  }
  lines.Finish();
  read_end.Close();
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  if (!::GetExitCodeProcess(process.hProcess, &status)) return -1;
  return static_cast<int>(status);
}

Result<void> StartProgram(const std::string& program, const std::vector<std::string>& args,
                          CommandLine form) {
  const std::filesystem::path file = Resolve(program);
  if (file.empty()) return Fail(Code::kNotFound, "cannot start " + program + ": it is not on the search path");
  std::wstring line;
  AppendQuoted(line, file.native());
  for (const std::string& a : args) {
    line += L' ';
    const std::wstring arg = Wide(a);
    if (form == CommandLine::kQuoted) {
      AppendQuoted(line, arg);
    } else if (arg.find_first_of(L" \t") != std::wstring::npos && arg.find(L'"') == std::wstring::npos) {
      line += L'"' + arg + L'"';
    } else {
      line += arg;
    }
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No handle of ours is inherited: the program outlives nothing of this process.
  if (!::CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return Fail(Code::kToolFailed, "cannot start " + program);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return {};
}

void AppendToSearchPath(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  const wchar_t* old = _wgetenv(L"PATH");
  if (auto path = Appended<std::wstring>(old ? old : L"", folder.wstring(), L';')) {
    _wputenv_s(L"PATH", path->c_str());
  }
}

#else

std::string FindTool(const std::string& name) {
  const std::string local = "./" + name;
  struct stat st;
  if (::access(local.c_str(), X_OK) == 0 && ::stat(local.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode)) {
    return local;
  }
  return name;
}

int RunTool(const std::string& program, const std::vector<std::string>& args,
            const std::function<void(std::string_view line)>& on_line) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp runs a name with a slash as a path and looks a bare name up on PATH.
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return -1;
  }

  // Closes the pipe and waits for the tool however the reading ends (on_line may
  // throw; the tool then gets SIGPIPE on its next write).
  struct Reaper {
    int fd;
    pid_t pid;
    int status = 0;
    ~Reaper() { Wait(); }
    void Wait() {
      if (fd < 0) return;
      ::close(fd);
      fd = -1;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  } reaper{fds[0], pid};

  LineSplitter lines(on_line);
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lines.Add(std::string_view(buf, static_cast<size_t>(n)));
  }
  lines.Finish();
  reaper.Wait();
  const int status = reaper.status;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

Result<void> StartProgram(const std::string& program, const std::vector<std::string>& args,
                          CommandLine) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc == ENOENT) {
    return Fail(Code::kNotFound, "cannot start " + program + ": it is not on the search path");
  }
  if (rc != 0) return Fail(Code::kToolFailed, "cannot start " + program + ": " + std::strerror(rc));
  // Reaped when it ends, so that no zombie stays behind; waits for this child only.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

void AppendToSearchPath(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  const char* old = std::getenv("PATH");
  if (auto path = Appended<std::string>(old ? old : "", folder.string(), ':')) {
    ::setenv("PATH", path->c_str(), 1);
  }
}

#endif

}  // namespace base
