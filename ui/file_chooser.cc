#include "ui/file_chooser.h"

#include <wx/filedlg.h>

namespace ui {

std::optional<wxString> DialogFileChooser::ChooseFile(wxWindow* parent, const wxString& message,
                                                      const wxString& defaultDir,
                                                      const wxString& wildcard) {
  wxFileDialog dialog(parent, message, defaultDir, wxEmptyString,
                      wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wildcard);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath();
}

}  // namespace ui
