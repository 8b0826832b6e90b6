// What the command line asks of the system besides files and tools: whether an
// output stream is a terminal and how wide it is, what an interrupt does, where the
// program itself lies, and the tool search path. The one place with platform code
// in cli/.
#pragma once

#include <cstdio>
#include <filesystem>

namespace cli {

// Whether `stream` writes to a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// The width in columns of the terminal that `stream` writes to; 80 when it is no
// terminal or the width cannot be learnt.
int TerminalColumns(std::FILE* stream);

// Makes an interrupt (SIGINT, SIGTERM or SIGHUP; Ctrl+C, Ctrl+Break or closing the
// console on Windows) remove the program's own folders (base::RemoveRegisteredPaths)
// before the program ends as the interrupt would have ended it. Call once, early.
void RemoveOwnFoldersOnInterrupt();

// Puts `folder` at the end of the executable search path (PATH) of this process and
// of the tools it starts, unless it is already listed.
void AppendToSearchPath(const std::filesystem::path& folder);

}  // namespace cli
