// The program's few command-line options, and what it says when it is started in
// a folder that is not a working folder.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace app {

// The program's version ("1.0.0").
std::string Version();

// Handles --help and --version (written to `out`) and refuses anything else (a
// message on `err`). Returns the exit status when the program should end, nothing
// when it should start its window (no arguments).
std::optional<int> HandleCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err);

// Where the settings template and the README lie for a program in `programFolder`:
// the installed tree's share/vren (share/doc/vren for the README) beside its bin
// folder, else the source tree the program was built from; nothing when neither
// exists.
std::optional<std::filesystem::path> SettingsTemplate(const std::filesystem::path& programFolder);
std::optional<std::filesystem::path> ReadmeFile(const std::filesystem::path& programFolder);

// What to tell a user who started the program in `workDir`, which holds no
// settings file: the launcher that prepares a working folder, and where the
// settings template is.
std::string HowToStart(const std::filesystem::path& workDir,
                       const std::filesystem::path& programFolder);

}  // namespace app
