// What the two tab panels have in common: the shared objects of the tab
// environment, the controls both have (the upper box with its import button, task
// label and log notebook, the lower box, the preview notebook with its canvas, the
// two buttons under the boxes), importing a bundle, the folder button and the
// preview's paint handlers. A tab derives from TabFrame, builds its controls with
// the Create steps in the order in which it creates the rest, and says how it
// analyses a bundle.
//
// Event handlers are bound through ui::BindReported: an exception thrown by one is
// reported on standard error and as an "ERROR:" line in one of the tab's logs (with
// a message box where the user must act), and leaves the window usable.
//
// Thread safety: the GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/event.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/log_sink.h"
#include "image/image.h"
#include "preview/preview_canvas.h"
#include "ui/feedback.h"
#include "ui/tab_env.h"
#include "ui/text_log.h"
#include "ui/texts.h"

namespace ui {

class TabFrame : public wxPanel {
 public:
  // Import button: asks for a bundle in the tab's import folder, then imports it
  // (ImportBundle). Nothing happens when the dialog is cancelled.
  void LoadFile(wxCommandEvent& event);
  // Imports the bundle at `path` (also one dropped on the tab): remembers its folder
  // as the tab's import folder, refuses a file that is no bundle before anything
  // changes, asks first when the tab's work would be lost (MayDropWork), shows the
  // file's name as the current task and runs the tab's analysis (Analyse). After a
  // failed analysis the task label shows again what it showed before, and the log
  // says why (base::ReportFailure), followed by the tab's explanation
  // (ExplainFailedImport). A successful import is told to the main window (the
  // recent bundles).
  void ImportBundle(const wxString& path);
  // "打开文件夹": shows FileName, or the painting folder, in the file manager.
  void OpenFolder(wxCommandEvent& event);
  // Paint handler of PreviewPanel: draws PreviewImage.
  void RefreshPreview(wxPaintEvent& event);
  // Erase handler of PreviewPanel: nothing (all drawing happens in the paint buffer).
  void DoNothing(wxEraseEvent& event);
  // Asks whether the tab's current work may be dropped, for importing the file
  // `importing` or (nothing) for closing the window; true when there is nothing to
  // lose or the user says yes.
  virtual bool MayDropWork(const std::optional<std::string>& importing) = 0;

  // Shared objects (TabEnv).
  PaintingSetting& PaintingConfigs;
  PaintingfaceSetting& PaintingfaceConfigs;
  const img::Image& InitImg;
  const wxBitmap& InitImgPre;

  // Controls both tabs have.
  wxStaticBox* Sub_TaskFile = nullptr;
  wxButton* LoadFileButton = nullptr;
  wxStaticText* TaskTitle = nullptr;
  wxStaticText* TaskLabel = nullptr;
  wxNotebook* FileNoteBook = nullptr;
  wxTextCtrl* ProcessInfo = nullptr;  // the analysis log
  TextCtrlLog ProcessInfoLog;         // ProcessInfo as a log sink
  wxStaticBox* Sub_Painting = nullptr;
  wxNotebook* PreviewBook = nullptr;
  wxPanel* PreviewPanel = nullptr;
  wxButton* SaveButton = nullptr;
  wxButton* OpenFolderButton = nullptr;

  // What the preview canvas paints, and its zoom and pan.
  wxBitmap PreviewImage;
  std::unique_ptr<preview::PreviewCanvas> PreviewView;

  std::optional<std::string> FileName;  // output path, UTF-8

 protected:
  // What tells the two tabs apart in their common part: the titles of the upper and
  // the lower box, and where the tab takes pictures (said when a picture is chosen
  // as a bundle).
  struct Kind {
    Text files_box;
    Text lower_box;
    Text picture_hint;
  };
  TabFrame(wxWindow* parent, const TabEnv& env, Kind kind);

  // The construction steps, in the order of creation (which is the order of the
  // keyboard focus). The texts are set by the tab's ApplyTexts, in the window's
  // language; boxes and pages get theirs at once (GTK sizes a box or tab by its first
  // title).
  // Sub_TaskFile with LoadFileButton, TaskTitle and TaskLabel.
  void CreateTaskBox();
  // FileNoteBook with ProcessInfo; its pages are added by AddLogPages.
  void CreateLogBook();
  // The pages of FileNoteBook: the log, then `second` titled `second_title`.
  void AddLogPages(wxWindow* second, Text second_title);
  // Sub_Painting, disabled (its children are the tab's).
  void CreateLowerBox();
  // PreviewBook with PreviewPanel and its canvas showing the placeholder, then
  // SaveButton (disabled) and OpenFolderButton.
  void CreatePreviewAndButtons();
  // Binds the handlers of the preview, of LoadFileButton and of OpenFolderButton.
  void BindCommonHandlers();
  // Lays the tab out (LayOutTab) with the boxes' sizers.
  void LayOut(wxSizer* upper, wxSizer* lower);

  // A file chosen in the open dialog titled `message`, opening in `folder` (a settings
  // folder) and offering `filter` (a wxWidgets filter, its descriptions put in the
  // current language by LocalFilter; empty: every file); nothing when the dialog is
  // cancelled.
  std::optional<wxString> ChooseFile(Text message, const std::optional<std::string>& folder,
                                     const wxString& filter);
  // The log page of the upper notebook, in front, and the analysis log.
  base::LogSink& AnalysisLog();
  // Binds `body` as the handler `name` of `source`'s `type` event; an error that ends
  // it goes to stderr and the analysis log as "<failed>: <what>", in a message box too
  // when `box`.
  template <class Event, class Body>
  void BindHandler(wxWindow* source, const wxEventTypeTag<Event>& type, const char* name,
                   Text failed, bool box, Body body) {
    BindReported(
        source, type, name, feedback_, [this]() -> base::LogSink& { return AnalysisLog(); },
        failed, box, body);
  }
  // Runs `body` as the handler `name`, its errors reported as BindHandler reports them.
  template <class Body>
  void Guarded(const char* name, Text failed, bool box, Body&& body) {
    RunReported(
        name, feedback_, [this]() -> base::LogSink& { return AnalysisLog(); }, failed, box,
        std::forward<Body>(body));
  }

  // The tab's import folder (filesPath of its settings section), and remembering a
  // new one there.
  virtual const std::optional<std::string>& ImportFolder() const = 0;
  virtual void RememberImportFolder(const std::string& folder) = 0;
  // The tab's analysis of the bundle at `path` (UTF-8); the tab's job is replaced
  // only when it succeeds.
  virtual base::Result<void> Analyse(const std::string& path) = 0;
  // After a failed analysis of the file `file_name`, once the failure is in the log:
  // says in plain words what the file is when it is no bundle of the tab's kind.
  virtual void ExplainFailedImport(const std::string& file_name,
                                   const base::Failure& failure) = 0;

  FileChooser& chooser_;
  preview::Launcher& launcher_;
  const bundle::Reader& reader_;
  MergedPainting* merged_;
  Feedback feedback_;

 private:
  Kind kind_;
  std::function<void(const std::string&)> imported_;
};

// The first bundle among dropped files (the first that is no picture), or nothing
// when all are pictures.
std::optional<wxString> FirstBundle(const std::vector<wxString>& files);

}  // namespace ui
