// Program entry: start-up in its fixed order, the main window, the event loop.
#include <wx/app.h>
#include <wx/image.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "app/startup.h"
#include "app/work_frame.h"
#include "base/console.h"
#include "base/path_text.h"
#include "preview/open_folder.h"
#include "preview/placeholder.h"
#include "preview/release_preview.h"

namespace {

class VrenApp : public wxApp {
 public:
  explicit VrenApp(app::StartupState& state) : state_(state) {}

  bool OnInit() override {
    // main() has handled the command line, so wxApp::OnInit's parsing is left out.
    try {
      InitImgPre_ = preview::BitmapFromRgb(preview::kPreviewWidth, preview::kPreviewHeight,
                                           state_.InitImgData);
      shell_.emplace(
          app::Shell{ui::TabEnv{*state_.PaintingConfigs, *state_.PaintingfaceConfigs,
                                state_.InitImg, *InitImgPre_, chooser_, launcher_,
                                app::TabReader(readers_, ".", std::cerr), &merged_},
                     state_.configFile, "."});
      auto* CtrlFrame = new app::WorkFrame(*shell_);
      CtrlFrame->Show();
      return true;
    } catch (const std::exception& e) {
      std::cerr << "vren: cannot build the main window: " << e.what() << std::endl;
      return false;
    }
  }

  int OnExit() override {
    // The app object is deleted only after the toolkit has cleaned up, so the bitmap is released
    // here, while the toolkit still works.
    InitImgPre_.reset();
    return wxApp::OnExit();
  }

 private:
  app::StartupState& state_;
  std::optional<wxBitmap> InitImgPre_;
  ui::DialogFileChooser chooser_;
  preview::SystemLauncher launcher_;
  bundle::Readers readers_;
  ui::MergedPainting merged_;
  std::optional<app::Shell> shell_;
};

// Says why the program cannot start, on standard error. On Windows a vren.exe
// double-clicked (or started by a shortcut) has a console of its own, which closes
// with it before anyone can read the text: there the text is shown in a message
// box as well. Started from a console (cmd, PowerShell), or with standard error
// going elsewhere, it only writes.
void TellStartupFailure(const std::string& text) {
  std::cerr << text << std::flush;
  base::AlertIfConsoleCloses("vren", text);
}

}  // namespace

int main(int argc, char** argv) {
  // The errors written to the console name paths in UTF-8.
  base::UseUtf8Console();
  if (const auto status = app::HandleCommandLine(base::ProgramArguments(argc, argv),
                                                 std::cout, std::cerr)) {
    return *status;
  }
  app::StartupState state;
  try {
    state = app::PrepareStartup(".");
  } catch (const std::exception& e) {
    std::error_code ec;
    if (!std::filesystem::exists(ui::kSettingsFileName, ec)) {
      TellStartupFailure(app::HowToStart(std::filesystem::current_path(ec), base::ProgramFolder()));
    } else {
      TellStartupFailure(std::string("vren: ") + e.what() + "\n");
    }
    return 1;
  }
  wxApp::SetInstance(new VrenApp(state));
  return wxEntry(argc, argv);
}
