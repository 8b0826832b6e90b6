/*
 * Answers the command line before any window exists and words the help for a start in the wrong
 * folder. main calls HandleCommandLine first and goes on only when it returns nothing; HowToStart
 * is called when start-up has failed and no settings file is there. SettingsTemplate and GuideFile
 * give the places of the files that come with the program, and HowToStart picks its advice by
 * whether the template was found. The last three have one body for Windows and one for other
 * systems, chosen at compile time.
 */
#include "app/command_line.h"

#include <iterator>
#include <system_error>

#include "base/path_text.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// The order of the candidates is the order of preference. With the error_code, a path that cannot
// be examined counts as absent and does not throw. The result is tidied as text, so
// "/usr/bin/../share/vren/VRENConfigs.yml" comes back as "/usr/share/vren/VRENConfigs.yml".
std::optional<fs::path> FirstExisting(const std::vector<fs::path>& candidates) {
  for (const fs::path& p : candidates) {
    std::error_code ec;
    if (!p.empty() && fs::is_regular_file(p, ec)) return p.lexically_normal();
  }
  return std::nullopt;
}

// One string made of adjacent literals, with the middle paragraph chosen by system. Each line
// needs its own \n, as the compiler joins the pieces with nothing between them.
const char* const kUsage =
    "Usage: vren [--help | --version]\n"
    "\n"
    "Opens the window of vren, which merges the layers of a painting bundle into one\n"
    "picture (tab 立绘合并) and splices faces onto a painting (tab 差分接头).\n"
    "\n"
#ifdef _WIN32
    "vren works in the folder it is started in: it reads VRENConfigs.yml there at\n"
    "start, keeps its temporary files in .\\cache and writes the settings back when\n"
    "the window closes. Double-clicked, vren.exe starts in its own folder, where the\n"
    "zip put the settings file and the demo data; README-windows.txt there is the\n"
    "guide.\n"
#else
    "vren works in the folder it is started in: it reads VRENConfigs.yml there at\n"
    "start, keeps its temporary files in ./cache and writes the settings back when\n"
    "the window closes. The launcher vren-launch [FOLDER] prepares such a folder\n"
    "(default ~/.local/share/vren) with the demo data and a settings file, and\n"
    "starts vren in it; from the project's folder, scripts/run.sh does the same in\n"
    "./run.\n"
#endif
    "\n"
    "Options:\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Without a window, vren-cli merges paintings on the command line\n"
    "(vren-cli merge --help).\n";

}  // namespace

// VREN_VERSION is a macro the build must define as a string.
std::string Version() { return VREN_VERSION; }

// `args` must not hold the program's name: an empty list is what means "open the window", and the
// first element is judged as an option.
std::optional<int> HandleCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err) {
  if (args.empty()) return std::nullopt;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    // An optional that holds 0 still tests as true in main, so the program ends here with success
    // and opens no window.
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "vren " << Version() << "\n";
    return 0;
  }
  err << "vren: unknown argument \"" << args[0] << "\"\n"
      << "Usage: vren [--help | --version]\n";
  // A status other than 0 lets a script tell a refused argument from --help and --version.
  return 2;
}

#ifdef _WIN32

// Goes through FirstExisting even for one candidate, so that a missing file gives nothing and
// HowToStart takes its other text.
std::optional<fs::path> SettingsTemplate(const fs::path& programFolder) {
  return FirstExisting({programFolder / "VRENConfigs.yml"});
}

std::optional<fs::path> GuideFile(const fs::path& programFolder) {
  return programFolder / "README-windows.txt";
}

std::string HowToStart(const fs::path& workDir, const fs::path& programFolder) {
  const std::string folder = base::PathToUtf8(programFolder);
  std::string text = "vren: there is no VRENConfigs.yml in " + base::PathToUtf8(workDir) +
                     ", so this is no working folder of vren.\n"
                     "vren works in the folder it is started in: it reads its settings file "
                     "VRENConfigs.yml there\nand keeps its cache there.\nTo start vren:\n";
  // With a template the user can go to it or copy it; without one the text must name the sections
  // a new file needs. The /d lets cd change the drive too, and the quotes keep a folder with
  // blanks in one piece.
  if (const auto settings = SettingsTemplate(programFolder)) {
    text += "  double-click vren.exe in its own folder,\n      " + folder +
            "\n    which holds the settings file VRENConfigs.yml (in a console: cd /d \"" +
            folder + "\"\n    and then vren);\n  or copy the settings file\n      " +
            base::PathToUtf8(*settings) +
            "\n    into this folder, set its folders, and start vren.exe here again.\n";
  } else {
    text += "  put a VRENConfigs.yml with the sections \"painting\" and \"paintingface\" into "
            "this folder\n    (the zip of vren has one beside vren.exe) and start vren.exe "
            "here again.\n";
  }
  return text;
}

#else

// VREN_SOURCE_TREE is fixed when the program is built, so the second candidate is found only where
// that tree still lies at the same path. The installed file comes first, so an installed program
// prefers its own.
std::optional<fs::path> SettingsTemplate(const fs::path& programFolder) {
  return FirstExisting({programFolder / ".." / "share" / "vren" / "VRENConfigs.yml",
                        fs::path(VREN_SOURCE_TREE) / "app" / "VRENConfigs.yml"});
}

std::optional<fs::path> GuideFile(const fs::path& programFolder) {
  return FirstExisting({programFolder / ".." / "share" / "doc" / "vren" / "docs" / "guide.md",
                        fs::path(VREN_SOURCE_TREE) / "docs" / "guide.md"});
}

// Puts the text together from two separate choices: which launcher to name, and whether there is a
// template to copy.
std::string HowToStart(const fs::path& workDir, const fs::path& programFolder) {
  std::string text = "vren: there is no VRENConfigs.yml in " + base::PathToUtf8(workDir) +
                     ", so this is no working folder of vren.\nTo start vren:\n";
  std::error_code ec;
  const fs::path launcher = programFolder / "vren-launch";
  const fs::path source_launcher = fs::path(VREN_SOURCE_TREE) / "scripts" / "run.sh";
  // Only one launcher is named, and the one beside the program wins. `ec` is never read: it is
  // there so that a failing check counts as "not there" and does not throw while an error is being
  // told.
  if (fs::exists(launcher, ec)) {
    text += "  " + base::PathToUtf8(launcher) +
            " [FOLDER]\n      prepares a working folder (default ~/.local/share/vren) with "
            "the demo data and\n      a settings file, and starts vren there;\n";
  } else if (fs::exists(source_launcher, ec)) {
    text += "  " + base::PathToUtf8(source_launcher) +
            "\n      builds vren, prepares the working folder run/ in the project's folder with "
            "the demo\n      data and a settings file, and starts vren there;\n";
  }
  // The template is copied under the name VRENConfigs.yml because that is the file looked for in
  // the working folder.
  if (const auto settings = SettingsTemplate(programFolder)) {
    text += "  or copy the settings template " + base::PathToUtf8(*settings) +
            "\n      into this folder as VRENConfigs.yml, set its folders, and start vren "
            "again.\n";
  } else {
    text += "  or write a VRENConfigs.yml with the sections \"painting\" and "
            "\"paintingface\" here\n      and start vren again.\n";
  }
  return text;
}

#endif

}  // namespace app
