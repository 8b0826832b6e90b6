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

// Where the settings template lies for a program in `programFolder`, when it exists:
// on Windows VRENConfigs.yml beside the program, as the zip unpacks it; on Linux the
// installed tree's share/vren/VRENConfigs.yml beside its bin folder, else the source
// tree's app/VRENConfigs.yml.
std::optional<std::filesystem::path> SettingsTemplate(const std::filesystem::path& programFolder);

// The guide the About box names: on Windows README-windows.txt beside the program,
// where the zip puts it (named whether it is there or not); on Linux the installed
// tree's share/doc/vren/docs/guide.md beside its bin folder, else the source tree's
// docs/guide.md, or nothing when neither exists.
std::optional<std::filesystem::path> GuideFile(const std::filesystem::path& programFolder);

// What to tell a user who started the program in `workDir`, which holds no
// settings file, in the words of the system: on Linux the launcher that prepares a
// working folder and where the settings template is; on Windows the folder of
// vren.exe, where the settings file is, and how to start vren.exe there.
std::string HowToStart(const std::filesystem::path& workDir,
                       const std::filesystem::path& programFolder);

}  // namespace app
