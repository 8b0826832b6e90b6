// The console or terminal the program writes to: whether an output stream is one,
// how wide it is, UTF-8 output on Windows' console, and telling a user whose
// console is about to close.
//
// Thread safety: IsTerminal and TerminalColumns may be called from any thread;
// UseUtf8Console once, early in main.
#pragma once

#include <cstdio>
#include <string>

namespace base {

// Whether `stream` writes to a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// The width in columns of the terminal that `stream` writes to; 80 when it is no
// terminal or the width cannot be learnt.
int TerminalColumns(std::FILE* stream);

// Makes Windows' console show the program's UTF-8 output (file names) as it is; does
// nothing elsewhere.
void UseUtf8Console();

// On Windows, when standard error is a console that only this program uses (a
// program double-clicked or started by a shortcut, whose console closes with it
// before anyone can read it), shows `text` in a message box titled `title` as well.
// Does nothing elsewhere, or when the program was started from a console.
void AlertIfConsoleCloses(const std::string& title, const std::string& text);

}  // namespace base
