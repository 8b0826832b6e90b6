/*
 * Each function runs one modal wxWidgets dialog or message box and keeps nothing between calls.
 * The three choosers give back a path only when ShowModal returns wxID_OK, and map every other
 * result to an empty optional.
 */
#include "ui/file_chooser.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace ui {

std::optional<wxString> DialogFileChooser::ChooseFile(wxWindow* parent, const wxString& message,
                                                      const wxString& defaultDir,
                                                      const wxString& wildcard) {
  // Both arms of the conditional have to be wxString, hence the explicit wrap of the toolkit's
  // default filter.
  wxFileDialog dialog(parent, message, defaultDir, wxEmptyString,
                      wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wildcard);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath();
}

std::optional<wxString> DialogFileChooser::ChooseFolder(wxWindow* parent, const wxString& message,
                                                        const wxString& defaultDir) {
  // The must-exist flag keeps the user from naming a folder that is not there.
  wxDirDialog dialog(parent, message, defaultDir, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath();
}

std::optional<wxString> DialogFileChooser::ChooseSaveFile(wxWindow* parent,
                                                          const wxString& message,
                                                          const wxString& defaultDir,
                                                          const wxString& defaultName,
                                                          const wxString& wildcard) {
  // wxFD_OVERWRITE_PROMPT stays out because the caller asks about existing files; with it the user
  // would be asked twice.
  wxFileDialog dialog(parent, message, defaultDir, defaultName, wildcard, wxFD_SAVE);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath();
}

bool DialogFileChooser::Confirm(wxWindow* parent, const wxString& title, const wxString& question) {
  // wxNO_DEFAULT puts the focus on No, so a hasty Enter does not confirm.
  return wxMessageBox(question, title, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent) == wxYES;
}

void DialogFileChooser::Tell(wxWindow* parent, const wxString& title, const wxString& message) {
  wxMessageBox(message, title, wxOK | wxICON_ERROR, parent);
}

}  // namespace ui
