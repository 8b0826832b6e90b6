// Asking the user for a file, or a yes-or-no question. The panels go through this
// interface so that tests can answer in place of the user.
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
  // Asks `question` with Yes and No buttons under the title `caption`; whether the
  // user answered Yes.
  virtual bool Confirm(wxWindow* parent, const wxString& question, const wxString& caption) = 0;
};

// The real dialogs: a modal wxFileDialog, a modal message box.
class DialogFileChooser : public FileChooser {
 public:
  std::optional<wxString> ChooseFile(wxWindow* parent, const wxString& message,
                                     const wxString& defaultDir, const wxString& wildcard) override;
  bool Confirm(wxWindow* parent, const wxString& question, const wxString& caption) override;
};

}  // namespace ui
