// The main window: a fixed-size frame whose notebook holds the two tab panels.
// Closing it destroys it, empties the cache and writes the settings back.
#pragma once

#include <wx/frame.h>
#include <wx/notebook.h>

#include <filesystem>

#include <yaml-cpp/yaml.h>

#include "ui/tab_env.h"

namespace painting {
class PaintingFrame;
}
namespace face {
class PaintingfaceFrame;
}

namespace app {

// What the main window works with; all of it outlives the window.
struct Shell {
  ui::TabEnv env;
  YAML::Node& configFile;
  std::filesystem::path workDir;  // where "cache" and VRENConfigs.yml live
};

class WorkFrame : public wxFrame {
 public:
  explicit WorkFrame(const Shell& shell);

  // Close handler: destroys the window (never vetoes), then the close steps.
  int OnClose(wxCloseEvent& event);

  wxNotebook* PanelBook = nullptr;
  painting::PaintingFrame* PaintingPanel = nullptr;
  face::PaintingfaceFrame* PaintingfacePanel = nullptr;

 private:
  Shell shell_;
};

}  // namespace app
