// How a tab tells the user what happened: lines in its logs, message boxes and
// questions through the dialog seam, and standard error for errors. What the tabs
// decide with the user's answers lives here too, without a window: replacing a
// file on save, using a picture whose size is not the one expected.
#pragma once

#include <wx/stattext.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/log_sink.h"
#include "image/image.h"
#include "preview/open_folder.h"
#include "ui/file_chooser.h"
#include "ui/handler_guard.h"
#include "ui/texts.h"

namespace ui {

class Feedback {
 public:
  Feedback(wxWindow* parent, FileChooser& dialogs) : parent_(parent), dialogs_(dialogs) {}

  // An error that stopped what the user asked for: "\nERROR: <text>\n" in `log`
  // (English), and in a message box when `box` (the user must act on it) `shown`,
  // or, when that is empty, `text` in the current language where the table has it.
  void Error(base::LogSink& log, const std::string& text, bool box,
             const std::string& shown = "");
  // A yes-or-no question in the current language; true for yes.
  bool Ask(const std::string& question);
  // Tells the user that `path` (a folder) has to be opened by hand: `message` and
  // the path, which can be copied.
  void TellPath(const std::string& message, const std::string& path);

  FileChooser& dialogs() { return dialogs_; }
  wxWindow* parent() { return parent_; }

 private:
  wxWindow* parent_;
  FileChooser& dialogs_;
};

// Runs `body` as the event handler `name` of a tab (RunHandler): an error that ends
// it goes to standard error and, through `feedback`, to the log that `log()` gives
// as "ERROR: <failed>: <what>" (English), in a message box too when `box` (`failed`
// in the current language, and `what` where the table has it).
template <class Log, class Body>
void RunReported(const char* name, Feedback& feedback, Log&& log, Text failed, bool box,
                 Body&& body) {
  RunHandler(name, std::forward<Body>(body), [&](const std::string& what) {
    feedback.Error(log(), English(failed) + ": " + what, box,
                   Say(Text::kErrorBox, {Say(failed), InCurrentLanguage(what)}));
  });
}

// Binds `body` (taking the event) to `source`'s event `type`, run by RunReported.
template <class Event, class Log, class Body>
void BindReported(wxWindow* source, const wxEventTypeTag<Event>& type, const char* name,
                  Feedback& feedback, Log log, Text failed, bool box, Body body) {
  source->Bind(type, [=, &feedback](Event& e) {
    RunReported(name, feedback, log, failed, box, [&] { body(e); });
  });
}

// Runs a tab's import, `analysis()` (a base::Result<void>), with `task` showing the
// file's name. When the analysis gives up, why is written to `log` where the
// analysis' own lines end (base::ReportFailure), then `told(failure)` adds what the
// tab says about it; then, as when the analysis throws, `task` shows again what it
// showed before (the current job's file, or 空闲中, idle), as the current job stays.
// Returns the analysis' result.
template <class Analysis, class Told>
base::Result<void> RunTask(wxStaticText* task, const std::string& file_name, base::LogSink& log,
                           Analysis&& analysis, Told&& told) {
  const wxString before = task->GetLabel();
  task->SetLabel(wxString::FromUTF8(file_name));
  try {
    base::Result<void> result = std::forward<Analysis>(analysis)();
    if (!result) {
      base::ReportFailure(log, result.error());
      std::forward<Told>(told)(result.error());
      task->SetLabel(before);
    }
    return result;
  } catch (...) {
    task->SetLabel(before);
    throw;
  }
}

// Sets `task` (a tab's 当前任务 label) to 空闲中 in the current language when it shows
// the idle word of either language or nothing; a file name stays.
void RelabelIdle(wxStaticText* task);

// Whether the file at `path` may be a bundle, tested before an import changes
// anything: a folder, a picture or a file that does not begin as a Unity bundle is
// refused with an "ERROR:" line in `log` and a box in plain words, which adds
// `picture_hint` (where the tab takes pictures) for a picture.
bool BundleFileAccepted(Feedback& feedback, base::LogSink& log, const wxString& path,
                        Text picture_hint);

// What a file is that an analysis refused as no painting bundle (base::Code::
// kWrongBundle), for ExplainWrongBundle: a face bundle or a texture bundle when the
// failure's detail (what the bundle holds) says so (or the name holds "_tex"), else
// a bundle of another kind.
Text WrongBundleText(const std::string& detail, const std::string& file_name);

// Says in plain words what a file is that an analysis refused (`key` with the file's
// name): a box in the current language and, when `log` is given, the same in
// English there (where the analysis' own lines do not say it plainly).
void ExplainWrongBundle(Feedback& feedback, base::LogSink* log, Text key,
                        const std::string& file_name);

// The folder button: preview::OpenFolder; when no file manager can be started,
// "ERROR: Cannot open the file manager: <why>" in `log` and a box with the folder
// (the file's, or else `paintingPath`), which can be copied.
void OpenFolderOrTell(preview::Launcher& launcher, Feedback& feedback, base::LogSink& log,
                      const std::optional<std::string>& fileName,
                      const std::optional<std::string>& paintingPath);

// Writes `picture` to `path` (UTF-8) as PNG. An existing file is replaced only when
// the user says so. Logs "\nSaved <path>\n"; or "\nNot saved: ..." when the user
// keeps the old file; or the error, in a message box too, with the old file kept.
// True when the file was written.
bool SavePicture(const img::Image& picture, const std::string& path, Feedback& feedback,
                 base::LogSink& log);

// Writes the pictures `render(i)` to `paths[i]`, one at a time, asking once before
// replacing any existing files among them; each is logged as SavePicture logs it,
// and the first error stops. The number of files written.
size_t SavePictures(const std::vector<std::string>& paths,
                    const std::function<img::Image(size_t)>& render, Feedback& feedback,
                    base::LogSink& log);

// Save As: asks where to save (the dialog opens at `current`, the path saved so far),
// adds ".png" to the chosen path when needed and saves there as SavePicture does.
// The path written, or nothing (cancelled, declined or failed).
std::optional<std::string> SavePictureAs(const img::Image& picture, const std::string& current,
                                         Feedback& feedback, base::LogSink& log);

// A path chosen in a save dialog, with ".png" added when it has another ending or
// none (the pictures are always PNG).
std::string WithPngEnding(const std::string& path);

// Pictures larger than paintings are: past 8192 pixels a side or 256 MiB of RGBA.
// They are within the picture budget (image/budget.h) up to twice the side and four
// times the bytes, but a user would not expect them.
inline constexpr int kUsualPictureSide = 8192;
inline constexpr uint64_t kUsualPictureBytes = uint64_t{256} << 20;
bool UnusuallyLarge(int width, int height);

// A picture's size against the size the bundle declares for it, and against the
// sizes paintings have. When they differ (and something is declared: both sides
// above 0), or the picture is UnusuallyLarge, the log says what was expected or how
// large it is, and the user is asked whether to use the picture anyway; "Not
// loaded." follows in the log when they say no. `picture` names the file, `target`
// with `name` what it is for (kTargetLayer and "hair": the layer "hair"). The log is
// English, the question in the window's language. True when the picture is to be
// used.
bool SizeAccepted(Feedback& feedback, base::LogSink& log, const std::string& picture,
                  Text target, const std::string& name, int width, int height,
                  int expected_width, int expected_height);

}  // namespace ui
