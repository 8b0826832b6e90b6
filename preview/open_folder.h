// Showing an output file or folder in the desktop's file manager.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace preview {

// Starts a program with its arguments, each reaching it as one argument that no
// shell interprets, and does not wait for it. Throws std::runtime_error when the
// program cannot be started. Tests replace it to see what would be started.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual void Start(const std::string& program, const std::vector<std::string>& args) = 0;
};

// The real launcher: base::StartProgram, not waiting for the program.
class SystemLauncher : public Launcher {
 public:
  void Start(const std::string& program, const std::vector<std::string>& args) override;
};

// One start of the file manager.
struct FileManagerCall {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const FileManagerCall&) const = default;
};

// How the file manager is asked to show `file` (selecting it where the platform
// allows: on Windows `explorer "/select,"<file>""`; elsewhere `xdg-open` on its
// folder), and to open `folder`.
FileManagerCall ShowFileCall(const std::string& file);
FileManagerCall OpenFolderCall(const std::string& folder);

// The folder button: shows `fileName` when it is given and something exists there,
// else opens `paintingPath`. Any error of that attempt leads to one more attempt at
// opening `paintingPath`, whose error propagates (also when `paintingPath` is
// absent). Paths are UTF-8.
void OpenFolder(Launcher& launcher, const std::optional<std::string>& fileName,
                const std::optional<std::string>& paintingPath);


}  // namespace preview
