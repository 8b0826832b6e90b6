#include "ui/file_chooser.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace ui {

std::optional<wxString> DialogFileChooser::ChooseFile(wxWindow* parent, const wxString& message,
                                                      const wxString& defaultDir,
                                                      const wxString& wildcard) {
  wxFileDialog dialog(parent, message, defaultDir, wxEmptyString,
                      wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wildcard);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath();
}

bool DialogFileChooser::Confirm(wxWindow* parent, const wxString& question,
                                const wxString& caption) {
  return wxMessageBox(question, caption, wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

}  // namespace ui
