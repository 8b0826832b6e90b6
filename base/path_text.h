// The program keeps paths as UTF-8 text (settings, dialogs, logs); the system
// takes them in its own encoding. These two convert at that border.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The path named by the UTF-8 text.
std::filesystem::path PathFromUtf8(std::string_view text);

// The path as UTF-8 text.
std::string PathToUtf8(const std::filesystem::path& path);

// The program's command-line arguments after argv[0], as UTF-8. Windows hands argv
// over in its ANSI code page, which cannot hold every name: there they are read
// from the wide command line instead.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The folder of the running program's file; empty when the system does not say.
std::filesystem::path ProgramFolder();

}  // namespace base
