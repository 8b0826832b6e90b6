// The dialogs of the tab panels: choosing files and folders, yes-or-no questions
// and messages. The panels go through this interface so that tests can answer in
// place of the user.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include <optional>

namespace ui {

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Shows an open-file dialog with `message` as its title, opening in
  // `defaultDir`; `wildcard` is a wxFileDialog filter ("" for the toolkit's
  // default, all files). The chosen file's full path, or nothing when the user
  // cancels.
  virtual std::optional<wxString> ChooseFile(wxWindow* parent, const wxString& message,
                                             const wxString& defaultDir,
                                             const wxString& wildcard) = 0;
  // A folder dialog titled `message`, opening in `defaultDir`: the chosen folder,
  // or nothing.
  virtual std::optional<wxString> ChooseFolder(wxWindow* parent, const wxString& message,
                                               const wxString& defaultDir) = 0;
  // A save-file dialog opening in `defaultDir` with `defaultName` filled in: the
  // chosen path, or nothing. It does not ask about existing files; the caller does.
  virtual std::optional<wxString> ChooseSaveFile(wxWindow* parent, const wxString& message,
                                                 const wxString& defaultDir,
                                                 const wxString& defaultName,
                                                 const wxString& wildcard) = 0;
  // A yes-or-no question; true for yes.
  virtual bool Confirm(wxWindow* parent, const wxString& title, const wxString& question) = 0;
  // A message the user must see (an error that stopped what they asked for).
  virtual void Tell(wxWindow* parent, const wxString& title, const wxString& message) = 0;
  // A message with a path the user needs, shown so that it can be selected and
  // copied.
  virtual void TellPath(wxWindow* parent, const wxString& title, const wxString& message,
                        const wxString& path) = 0;
};

// The real dialogs: modal wxFileDialog, wxDirDialog (on Windows the system's folder
// dialog itself, so that it keeps its title) and message boxes, whose buttons speak
// the window's language (ui/texts.h).
class DialogFileChooser : public FileChooser {
 public:
  std::optional<wxString> ChooseFile(wxWindow* parent, const wxString& message,
                                     const wxString& defaultDir, const wxString& wildcard) override;
  std::optional<wxString> ChooseFolder(wxWindow* parent, const wxString& message,
                                       const wxString& defaultDir) override;
  std::optional<wxString> ChooseSaveFile(wxWindow* parent, const wxString& message,
                                         const wxString& defaultDir, const wxString& defaultName,
                                         const wxString& wildcard) override;
  bool Confirm(wxWindow* parent, const wxString& title, const wxString& question) override;
  void Tell(wxWindow* parent, const wxString& title, const wxString& message) override;
  void TellPath(wxWindow* parent, const wxString& title, const wxString& message,
                const wxString& path) override;
};

}  // namespace ui
