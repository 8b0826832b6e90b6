// Starting a command-line tool and reading what it prints, as a stream.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace base
