// Starting other programs, the one place that does: a command-line tool whose output
// is read as a stream (RunTool), or a program left to run on its own (StartProgram).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"

namespace base {

// The program to run for the tool `name`: "./<name>" when the working folder holds
// an executable file of that name, else the bare name (for RunTool to look up on PATH).
std::string FindTool(const std::string& name);

// The longest line RunTool passes on whole; longer lines come cut to this length.
inline constexpr size_t kMaxToolLine = size_t{64} << 10;

// Runs `program` with `args` as its arguments, each one argv entry (no shell). A
// program name that holds a "/" is run from that path; a bare name is looked up on
// PATH. Its standard output is read as it comes and handed to `on_line` one line
// at a time, without the line feed (a last line without one counts too); a line
// longer than kMaxToolLine is handed on cut to its first kMaxToolLine bytes and the
// rest is skipped, so the memory used stays bounded however much the tool prints.
// Standard input and standard error are the caller's. Waits until the tool ends.
// Returns its exit status, 128 plus the signal number when a signal ended it, or
// -1 when it could not be started (on_line is then never called).
int RunTool(const std::string& program, const std::vector<std::string>& args,
            const std::function<void(std::string_view line)>& on_line);

// Puts `folder` at the end of the executable search path (PATH) of this process and
// of the programs it starts, unless it is listed already. Not safe while another
// thread starts a program or reads the environment: call it early in main.
void AppendToSearchPath(const std::filesystem::path& folder);

// How the arguments reach a program on Windows, where a program gets one command
// line and parses it itself: kQuoted by the C runtime's rules (what RunTool does;
// every argument comes back as it was given), kVerbatim as they stand, in plain
// double quotes when one holds a blank and no quote of its own, for programs that
// read their command line as it is (the file manager's "/select,"<file>"").
// POSIX passes an argument vector and ignores the choice.
enum class CommandLine { kQuoted, kVerbatim };

// Starts `program` with `args` and does not wait for it: no shell, the program
// found as RunTool finds it (a name with a separator is a path, a bare name is
// looked up on PATH), its standard streams the caller's; the ended child is reaped
// in the background. Fails with Code::kNotFound when there is no such program and
// Code::kToolFailed when it cannot be started.
// Thread safety: may be called from any thread.
Result<void> StartProgram(const std::string& program, const std::vector<std::string>& args,
                          CommandLine form = CommandLine::kQuoted);

}  // namespace base
