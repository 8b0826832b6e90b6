// Asking the user for a file. The panels go through this interface so that tests
// can answer in place of the user.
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
};

// The real dialog: a modal wxFileDialog.
class DialogFileChooser : public FileChooser {
 public:
  std::optional<wxString> ChooseFile(wxWindow* parent, const wxString& message,
                                     const wxString& defaultDir, const wxString& wildcard) override;
};

}  // namespace ui
