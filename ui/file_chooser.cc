#include "ui/file_chooser.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/texts.h"

namespace ui {

std::optional<wxString> DialogFileChooser::ChooseFile(wxWindow* parent, const wxString& message,
                                                      const wxString& defaultDir,
                                                      const wxString& wildcard) {
  wxFileDialog dialog(parent, message, defaultDir, wxEmptyString,
                      wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wildcard);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath();
}

std::optional<wxString> DialogFileChooser::ChooseFolder(wxWindow* parent, const wxString& message,
                                                        const wxString& defaultDir) {
  wxDirDialog dialog(parent, message, defaultDir, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath();
}

std::optional<wxString> DialogFileChooser::ChooseSaveFile(wxWindow* parent,
                                                          const wxString& message,
                                                          const wxString& defaultDir,
                                                          const wxString& defaultName,
                                                          const wxString& wildcard) {
  wxFileDialog dialog(parent, message, defaultDir, defaultName, wildcard, wxFD_SAVE);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath();
}

namespace {

wxString Label(Text key) { return wxString::FromUTF8(Say(key)); }

}  // namespace

bool DialogFileChooser::Confirm(wxWindow* parent, const wxString& title, const wxString& question) {
  wxMessageDialog dialog(parent, question, title, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  dialog.SetYesNoLabels(Label(Text::kYes), Label(Text::kNo));
  return dialog.ShowModal() == wxID_YES;
}

void DialogFileChooser::Tell(wxWindow* parent, const wxString& title, const wxString& message) {
  wxMessageDialog dialog(parent, message, title, wxOK | wxICON_ERROR);
  dialog.SetOKLabel(Label(Text::kOk));
  dialog.ShowModal();
}

void DialogFileChooser::TellPath(wxWindow* parent, const wxString& title, const wxString& message,
                                 const wxString& path) {
  wxDialog dialog(parent, wxID_ANY, title);
  auto* rows = new wxBoxSizer(wxVERTICAL);
  rows->Add(new wxStaticText(&dialog, wxID_ANY, message), 0, wxALL, 12);
  // Read-only, so the path can be selected and copied but not changed.
  auto* field = new wxTextCtrl(&dialog, wxID_ANY, path, wxDefaultPosition, wxSize(480, -1),
                               wxTE_READONLY);
  rows->Add(field, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
  auto* ok = new wxButton(&dialog, wxID_OK, Label(Text::kOk));
  rows->Add(ok, 0, wxALIGN_RIGHT | wxALL, 12);
  dialog.SetSizerAndFit(rows);
  field->SelectAll();
  field->SetFocus();
  dialog.ShowModal();
}

}  // namespace ui
