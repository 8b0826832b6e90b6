// The main window: a frame whose notebook holds the two tab panels. It opens
// centred, at the size it had when it was last closed in this working folder
// (VRENWindow.ini) or at the size that shows each preview page at 864 x 540, within
// the screen; it can be resized down to a size that fits a 1280 x 720 screen.
// A folder dropped anywhere on it opens the batch export with that folder.
// Closing it remembers its size, destroys it, empties the cache and writes the
// settings back.
#pragma once

#include <wx/frame.h>
#include <wx/button.h>
#include <wx/notebook.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "bundle/reader.h"
#include "preview/preview_canvas.h"
#include "ui/tab_env.h"
#include "ui/texts.h"

namespace painting {
class PaintingFrame;
}
namespace face {
class PaintingfaceFrame;
}

namespace app {

class BatchExportDialog;

// What the main window works with; all of it outlives the window.
struct Shell {
  ui::TabEnv env;
  YAML::Node& configFile;
  std::filesystem::path workDir;  // where "cache" and VRENConfigs.yml live
};

// The reader the two tabs read their bundles with, as the key `bundleReader` of
// VRENWindow.ini in `workDir` (beside the window's size) names it: "builtin", or
// "tools" (WebExtract and binary2text, found in the working folder, then on PATH).
// The tools when the key or the file is missing; a key naming neither is told on
// `err`, and the tools are used.
const bundle::Reader& TabReader(const bundle::Readers& readers, const std::filesystem::path& workDir,
                                std::ostream& err);

// The display names 批量导出 names its pictures with: the names file (a JSON object of
// bundle name -> display name, as `vren-cli export --names` reads it) that the key
// `exportNames` of VRENWindow.ini in `workDir` names, a relative path counting from
// `workDir`. None when the key is missing; a file that cannot be read is told on
// `err`, and none are used.
std::map<std::string, std::string> ExportNames(const std::filesystem::path& workDir,
                                               std::ostream& err);

class WorkFrame : public wxFrame {
 public:
  explicit WorkFrame(const Shell& shell);

  // How many bundles 文件 > 最近打开 lists, the last imported first.
  static constexpr size_t kRecentCount = 5;

  // Close handler: when a tab has work that would be lost (half-loaded layers, an
  // unsaved merge or unsaved faces) and the close can be refused, asks first; then
  // remembers the window's size, destroys the window and runs the close steps.
  int OnClose(wxCloseEvent& event);

  wxNotebook* PanelBook = nullptr;
  painting::PaintingFrame* PaintingPanel = nullptr;
  face::PaintingfaceFrame* PaintingfacePanel = nullptr;

  // Save As of the tab in front (the menu's 另存为, Ctrl+Shift+S); as 保存, nothing
  // while the tab's save button is disabled.
  void RunSaveAs();
  // 文件 > 批量导出: shows the batch export dialog (made at its first use, kept with
  // its last run), with `folder` (UTF-8) as its source when one is given (a folder
  // dropped on the window).
  BatchExportDialog& ShowBatchExport(const std::optional<std::string>& folder = std::nullopt);
  // The text of Help > About: the version and where the guide is.
  std::string AboutText() const;
  // 语言: shows every text of the window in `language` and keeps the choice in the
  // file of the window's size (VRENWindow.ini), where the next start reads it.
  void ChooseLanguage(ui::Language language);
  // 编辑 > 复制图片 (Ctrl+C): the picture of the tab in front, as 保存 would write
  // it, onto the clipboard with its alpha; in a text field with a selection, the
  // selected text.
  void CopyPicture();
  // 文件 > 最近打开: imports recent bundle i in the tab in front.
  void OpenRecent(size_t i);
  // The recent bundles, the last imported first.
  const std::vector<std::string>& RecentBundles() const { return recent_; }

 private:
  struct TabButtons {
    wxButton* open;
    wxButton* save;
    wxButton* folder;
  };
  // The menu bar in the current language: 文件 (import, recent bundles, save, save
  // as, open folder, quit), 编辑 (copy picture), 视图 (the preview's zoom), 语言 and
  // 帮助 (about), with their shortcuts; it replaces the one before.
  void BuildMenuBar();
  void BindMenus();
  // Every text of the window in the current language.
  void ApplyTexts();
  // Puts `path` first among the recent bundles and keeps them.
  void RememberBundle(const std::string& path);
  TabButtons CurrentTabButtons() const;
  // Presses the button of the tab in front, as a click would (nothing while it is
  // disabled).
  void PressInCurrentTab(wxButton* TabButtons::*which);
  preview::PreviewCanvas& CurrentPreview();
  void GrowToShowWholePreview(wxIdleEvent& event);

  Shell shell_;
  wxWindow* frame_panel_ = nullptr;  // the panel that holds the notebook
  std::vector<std::string> recent_;
  BatchExportDialog* batch_export_ = nullptr;  // a child of the window
};

}  // namespace app
