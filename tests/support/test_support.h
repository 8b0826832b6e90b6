// Helpers shared by the test binaries: where the project and its tools are,
// where the shared fixtures beside the project are, and scratch folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace testsupport {

inline std::filesystem::path SourceDir() { return VREN_SOURCE_DIR; }
inline std::filesystem::path BinDir() { return VREN_BIN_DIR; }

#ifdef _WIN32
inline constexpr char kExeSuffix[] = ".exe";
inline constexpr char kPathSeparator = ';';
#else
inline constexpr char kExeSuffix[] = "";
inline constexpr char kPathSeparator = ':';
#endif

// A program of the build by its plain name ("vren" is vren.exe on Windows).
inline std::filesystem::path BinProgram(const std::string& name) {
  return BinDir() / (name + kExeSuffix);
}

inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

// Text with the line ends of the system's text files: CR LF on Windows.
inline std::string SystemLineEnds(const std::string& text) {
#ifdef _WIN32
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return text;
#endif
}

// Puts `folder` first on PATH.
inline void PrependPath(const std::filesystem::path& folder) {
  const char* path = std::getenv("PATH");
  SetEnv("PATH", folder.string() + kPathSeparator + (path ? path : ""));
}

// A path as one word of the command interpreter that std::system runs: single
// quotes for the POSIX shell, double quotes for cmd.
inline std::string ShellWord(const std::filesystem::path& p) {
#ifdef _WIN32
  return "\"" + p.string() + "\"";
#else
  return "'" + p.string() + "'";
#endif
}

// Runs a command line through the command interpreter; the command's exit status,
// or -1 when it did not end normally.
inline int RunShell(const std::string& command) {
#ifdef _WIN32
  // cmd takes away the first and the last double quote of the line: a pair of its own.
  return std::system(("\"" + command + "\"").c_str());
#else
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

// The folder `shared/` beside the project (real Unity bundles, reference scripts),
// or nothing on a user's fresh clone, where it does not exist.
inline std::optional<std::filesystem::path> SharedDir() {
  auto p = SourceDir().parent_path() / "shared";
  if (std::filesystem::is_directory(p)) return std::filesystem::canonical(p);
  return std::nullopt;
}

// Debian's python3 with Pillow (python3-pil), for the reference scripts.
inline std::string ReferencePython() { return "/usr/bin/python3"; }

// The whole file at `path` as bytes in a string ("" when it cannot be read).
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh empty folder, removed when the object goes away.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("vren-test-" + std::to_string(rd()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport

// A test that only a POSIX system can run (the POSIX shell, shell-script stand-in
// tools, Linux reference programs, symbolic links, named pipes) is not built for
// Windows (#ifndef _WIN32 around it, with the reason above), rather than built to
// skip: the Windows suite lists only what it runs.

// Skips the current test, with a clear message, when ../shared is absent.
#define REQUIRE_SHARED_DIR(var)                                                      \
  auto var##_opt = ::testsupport::SharedDir();                                       \
  if (!var##_opt) GTEST_SKIP() << "../shared is absent (a fresh clone has none): "   \
                                  "real Unity bundles and reference scripts skipped"; \
  const std::filesystem::path var = *var##_opt
