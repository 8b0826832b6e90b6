#include "preview/open_folder.h"

#include <wx/string.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "base/path_text.h"

namespace preview {

namespace {

#ifndef _WIN32
// Whether `program` names an executable file: as a path when it holds a "/", else
// in one of the folders of PATH.
bool OnSearchPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  for (;;) {
    const size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    const std::filesystem::path candidate =
        std::filesystem::path(folder.empty() ? std::string_view(".") : folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    folders.remove_prefix(colon + 1);
  }
}
#endif

}  // namespace

void SystemLauncher::Start(const std::string& program, const std::vector<std::string>& args) {
#ifdef _WIN32
  // CreateProcess takes one command line, and explorer reads it as it stands rather
  // than by the C runtime's quoting rules: each argument goes in verbatim, in plain
  // double quotes when it holds a blank and no quote of its own (a folder such as
  // "D:\立绘 测试"), with no shell between.
  wxString command = wxString::FromUTF8(program);
  for (const auto& a : args) {
    const wxString arg = wxString::FromUTF8(a);
    const bool quote = arg.find_first_of(" \t") != wxString::npos && arg.find('"') == wxString::npos;
    command += quote ? " \"" + arg + "\"" : " " + arg;
  }
  if (wxExecute(command, wxEXEC_ASYNC) == 0) {
    throw std::runtime_error("cannot start " + program);
  }
#else
  if (!OnSearchPath(program)) {
    throw std::runtime_error("cannot start " + program + ": it is not on the search path" +
                             (program == "xdg-open" ? " (it comes with the package xdg-utils)" : ""));
  }
  std::vector<wxString> owned;
  owned.push_back(wxString::FromUTF8(program));
  for (const auto& a : args) owned.push_back(wxString::FromUTF8(a));
  std::vector<const wchar_t*> argv;
  for (const auto& s : owned) argv.push_back(s.wc_str());
  argv.push_back(nullptr);
  if (wxExecute(argv.data(), wxEXEC_ASYNC) <= 0) {
    throw std::runtime_error("cannot start " + program);
  }
#endif
}

FileManagerCall ShowFileCall(const std::string& file) {
#ifdef _WIN32
  std::string arg = "/select,\"";
  arg.append(file).push_back('"');
  return {"explorer", {arg}};
#else
  // Selecting a file is not portable across file managers: open its folder.
  const std::filesystem::path parent = base::PathFromUtf8(file).parent_path();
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
    if (fileName && std::filesystem::exists(base::PathFromUtf8(*fileName), ec)) {
      const FileManagerCall call = ShowFileCall(*fileName);
      launcher.Start(call.program, call.args);
    } else {
      open_painting_folder();
    }
  } catch (const std::exception&) {
    open_painting_folder();
  }
}

}  // namespace preview
