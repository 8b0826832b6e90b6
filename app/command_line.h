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

// Where the settings template and the guide lie for a program in `programFolder`,
// when they exist. On Windows both lie beside the program, as the zip unpacks them
// (VRENConfigs.yml, README-windows.txt). On Linux: the installed tree's share/vren
// (share/doc/vren/README.md for the guide) beside its bin folder, else the source
// tree the program was built from.
std::optional<std::filesystem::path> SettingsTemplate(const std::filesystem::path& programFolder);
std::optional<std::filesystem::path> ReadmeFile(const std::filesystem::path& programFolder);

// The guide the About box names: on Windows README-windows.txt beside the program,
// where the zip puts it (named whether it is there or not); on Linux the README
// that ReadmeFile finds, or nothing.
std::optional<std::filesystem::path> GuideFile(const std::filesystem::path& programFolder);

// What to tell a user who started the program in `workDir`, which holds no
// settings file, in the words of the system: on Linux the launcher that prepares a
// working folder and where the settings template is; on Windows the folder of
// vren.exe, where the settings file is, and how to start vren.exe there.
std::string HowToStart(const std::filesystem::path& workDir,
                       const std::filesystem::path& programFolder);

}  // namespace app
