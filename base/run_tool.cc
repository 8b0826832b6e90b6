#include "base/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace base {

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

  // The line being collected; `skipping` once it passed kMaxToolLine and was handed on.
  std::string line;
  bool skipping = false;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string_view chunk(buf, static_cast<size_t>(n));
    while (!chunk.empty()) {
      const size_t nl = chunk.find('\n');
      const std::string_view part = chunk.substr(0, nl);
      if (!skipping) {
        line.append(part.substr(0, kMaxToolLine - line.size()));
        if (line.size() == kMaxToolLine && nl == std::string_view::npos) {
          on_line(line);
          line.clear();
          skipping = true;
        }
      }
      if (nl == std::string_view::npos) break;
      if (!skipping) on_line(line);
      line.clear();
      skipping = false;
      chunk.remove_prefix(nl + 1);
    }
  }
  if (!line.empty() && !skipping) on_line(line);
  reaper.Wait();
  const int status = reaper.status;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace base
