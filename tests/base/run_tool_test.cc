#include "base/run_tool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/path_text.h"
#include "tests/support/test_support.h"

namespace {

// Runs print_args (built beside the test program), which prints its arguments.
std::vector<std::string> Echoed(const std::string& program, const std::vector<std::string>& args,
                                int* status) {
  // The callback copies each view into a string, so the result does not depend on how long the
  // view stays valid.
  std::vector<std::string> lines;
  *status = base::RunTool(program, args,
                          [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(RunTool, ArgumentsReachTheToolUnchangedWithoutAShell) {
  const std::string program = base::PathToUtf8(base::ProgramFolder() / "print_args");
  // Blanks, quotes, backslashes before quotes and at the end, shell characters,
  // an empty argument and Chinese text: each must arrive as one argument, as it is.
  const std::vector<std::string> args = {
      "plain", "two words", "", "it's \"quoted\"", "trailing\\", "a\\\\\"b", "C:\\立绘 测试\\",
      "$HOME `id` * | & ; %PATH% ^", "tab\there"};
  int status = 0;
  EXPECT_EQ(Echoed(program, args, &status), args);
  // print_args ends with 7, which cannot be mistaken for the 0 that status starts with.
  EXPECT_EQ(status, 7);
}

TEST(RunTool, FindsTheToolInTheWorkingFolderFirst) {
  testsupport::TempDir tmp;
  const std::filesystem::path helper = base::ProgramFolder() / "print_args";
  std::filesystem::path copy = tmp.path() / "WebExtract";
#ifdef _WIN32
  copy += ".exe";
  std::filesystem::copy_file(std::filesystem::path(helper) += ".exe", copy);
#else
  std::filesystem::copy_file(helper, copy);
#endif
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(tmp.path());
  const std::string found = base::FindTool("WebExtract");
  int status = 0;
  const std::vector<std::string> lines = Echoed(found, {"立绘"}, &status);
  const std::string absent = base::FindTool("NoSuchToolHere");
  std::filesystem::current_path(old);
  EXPECT_EQ(lines, std::vector<std::string>{"立绘"}) << found;
  EXPECT_EQ(absent, "NoSuchToolHere");
}

// Not on Windows: runs POSIX shell scripts and signals; on Windows the print_args tests cover
// RunTool.
#ifndef _WIN32
std::vector<std::string> Lines(const std::string& script, int* status = nullptr) {
  std::vector<std::string> lines;
  const int rc = base::RunTool("/bin/sh", {"-c", script},
                               [&lines](std::string_view line) { lines.emplace_back(line); });
  if (status) *status = rc;
  return lines;
}

TEST(RunTool, HandsOnStandardOutputLineByLine) {
  using L = std::vector<std::string>;
  struct Case {
    const char* script;
    L lines;
  };
  const std::string cut(base::kMaxToolLine, 'x');
  const Case cases[] = {
      {"printf 'a\\nb\\n'", L{"a", "b"}},
      {"printf 'a\\nlast'", L{"a", "last"}},  // a last line without a line feed
      {"printf ''", L{}},
      {"printf '\\n\\n'", L{"", ""}},
      {"printf 'cr\\r\\n'", L{"cr\r"}},
      {"echo err >&2; echo out", L{"out"}},  // standard error is not read
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.script), c.lines) << c.script;
  // Longer lines come cut, whatever their length and however the pipe splits them.
  for (size_t n : {base::kMaxToolLine, base::kMaxToolLine + 1, 5 * base::kMaxToolLine + 7}) {
    const std::string script =
        "head -c " + std::to_string(n) + " /dev/zero | tr '\\0' x; echo; echo end";
    EXPECT_EQ(Lines(script), (L{cut, "end"})) << n;
  }
}

TEST(RunTool, ArgumentsStatusAndToolsThatCannotStart) {
  std::vector<std::string> got;
  const std::string odd = "it's a \"path\" with; $HOME `id` *";
  EXPECT_EQ(base::RunTool("printf", {"%s", odd}, [&](std::string_view l) { got.emplace_back(l); }),
            0);
  EXPECT_EQ(got, std::vector<std::string>{odd});

  int status = 0;
  Lines("exit 3", &status);
  EXPECT_EQ(status, 3);
  Lines("kill -9 $$", &status);
  EXPECT_EQ(status, 128 + 9);

  bool called = false;
  EXPECT_EQ(base::RunTool("no-such-tool-here", {}, [&](std::string_view) { called = true; }), -1);
  EXPECT_EQ(base::RunTool("/no/such/tool", {}, [&](std::string_view) { called = true; }), -1);
  EXPECT_FALSE(called);
}
#endif

// Waits (at most ten seconds) for the file a started child writes, and reads its lines.
std::vector<std::string> LinesOnceWritten(const std::filesystem::path& file) {
  for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A program started without waiting gets its arguments as RunTool's do; on Windows
// the verbatim form hands a quoted argument over as it stands, so the child's C
// runtime takes the quotes off, where the quoted form keeps them.
TEST(StartProgram, ArgumentsReachTheProgramInBothForms) {
  testsupport::TempDir tmp;
  const std::string program = base::PathToUtf8(base::ProgramFolder() / "print_args");
  const std::vector<std::string> args = {"two words", "it's \"quoted\"", "C:\\立绘 测试\\", "$HOME *"};
  std::vector<std::string> with_into = args;
  with_into.insert(with_into.begin(), "--into=" + base::PathToUtf8(tmp.path() / "quoted.txt"));
  ASSERT_TRUE(base::StartProgram(program, with_into, base::CommandLine::kQuoted));
  EXPECT_EQ(LinesOnceWritten(tmp.path() / "quoted.txt"), args);

  const std::vector<std::string> select = {"--into=" + base::PathToUtf8(tmp.path() / "verbatim.txt"),
                                           "/select,\"D:\\a b\\x.png\"", "plain"};
  ASSERT_TRUE(base::StartProgram(program, select, base::CommandLine::kVerbatim));
#ifdef _WIN32
  const std::vector<std::string> expected = {"/select,D:\\a b\\x.png", "plain"};
#else
  const std::vector<std::string> expected = {select[1], select[2]};
#endif
  EXPECT_EQ(LinesOnceWritten(tmp.path() / "verbatim.txt"), expected);
}

TEST(StartProgram, AProgramThatIsNotThereIsNotFound) {
  for (const std::string program : {"no-such-program-here", "/no/such/program"}) {
    const base::Result<void> started = base::StartProgram(program, {});
    ASSERT_FALSE(started) << program;
    EXPECT_EQ(started.error().code, base::Code::kNotFound) << program;
    EXPECT_NE(started.error().message.find(program), std::string::npos) << started.error().message;
  }
}

}  // namespace
