/*
 * Asks the desktop's file manager to show an output file or a folder. ShowFileCall and
 * OpenFolderCall only build the program name and arguments, per platform at compile time;
 * OpenFolder chooses between them and passes the result to the Launcher, which does the starting.
 */
#include "preview/open_folder.h"

#include <filesystem>
#include <stdexcept>

#include "base/path_text.h"
#include "base/run_tool.h"

namespace preview {

void SystemLauncher::Start(const std::string& program, const std::vector<std::string>& args) {
  // explorer reads its command line as it stands rather than by the C runtime's
  // rules: "/select,"<file>"" must reach it unchanged.
  const base::CommandLine form =
      program == "explorer" ? base::CommandLine::kVerbatim : base::CommandLine::kQuoted;
  // Only a failure to start surfaces here; what the program does afterwards is not seen.
  if (auto started = base::StartProgram(program, args, form); !started) {
    std::string why = started.error().message;
    if (started.error().code == base::Code::kNotFound && program == "xdg-open") {
      why += " (it comes with the package xdg-utils)";
    }
    throw std::runtime_error(why);
  }
}

FileManagerCall ShowFileCall(const std::string& file) {
#ifdef _WIN32
  std::string arg = "/select,\"";
  arg.append(file).push_back('"');
  return {"explorer", {arg}};
#else
  // Selecting a file is not portable across file managers: open its folder.
  const std::filesystem::path parent = base::PathFromUtf8(file).parent_path();
  // A bare name such as a.png has an empty parent, so the current folder is opened; /tmp/out/a.png
  // gives /tmp/out.
  return {"xdg-open", {parent.empty() ? std::string(".") : base::PathToUtf8(parent)}};
#endif
}

FileManagerCall OpenFolderCall(const std::string& folder) {
#ifdef _WIN32
  return {"explorer", {folder}};
#else
  return {"xdg-open", {folder}};
#endif
}

void OpenFolder(Launcher& launcher, const std::optional<std::string>& fileName,
                const std::optional<std::string>& paintingPath) {
  auto open_painting_folder = [&] {
    if (!paintingPath) throw std::runtime_error("no painting folder is set (importPaintingPath)");
    const FileManagerCall call = OpenFolderCall(*paintingPath);
    launcher.Start(call.program, call.args);
  };
  try {
    std::error_code ec;
    // Given an error code, exists returns false rather than throwing for a path it cannot examine,
    // which leads to the folder.
    if (fileName && std::filesystem::exists(base::PathFromUtf8(*fileName), ec)) {
      const FileManagerCall call = ShowFileCall(*fileName);
      launcher.Start(call.program, call.args);
    } else {
      open_painting_folder();
    }
  } catch (const std::exception&) {
    // Also reached when the folder attempt above threw; a second throw, from inside this handler,
    // leaves the function.
    open_painting_folder();
  }
}

}  // namespace preview
