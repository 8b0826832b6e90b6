#include "preview/open_folder.h"

#include <wx/string.h>
#include <wx/utils.h>

#include <memory>

#include "base/path_text.h"

namespace preview {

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
