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

#ifdef _WIN32
#include <windows.h>
#include <shobjidl.h>
#endif

namespace ui {

#ifdef _WIN32
namespace {

// Releases a COM interface when it goes.
template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

// The system's folder dialog, titled `message` and opening in `defaultDir`.
// wxDirDialog sets the dialog's options after its title, and a dialog that goes
// back to its own title ("Select Folder") when it is told to pick folders keeps
// that; here the options come first. Nothing when the user cancels; wxID_NONE in
// `status` when the dialog cannot be made (the caller then uses wxDirDialog).
std::optional<wxString> PickFolder(wxWindow* parent, const wxString& message,
                                   const wxString& defaultDir, int& status) {
  status = wxID_NONE;
  Released<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog.p)))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.p->GetOptions(&options);
  if (FAILED(dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM |
                                  FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR))) {
    return std::nullopt;
  }
  dialog.p->SetTitle(message.wc_str());
  if (!defaultDir.empty()) {
    Released<IShellItem> folder;
    // A folder that is not there is left to the dialog's own choice.
    if (SUCCEEDED(::SHCreateItemFromParsingName(defaultDir.wc_str(), nullptr,
                                                IID_PPV_ARGS(&folder.p)))) {
      dialog.p->SetFolder(folder.p);
    }
  }
  const HRESULT shown = dialog.p->Show(parent ? parent->GetHWND() : nullptr);
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
    status = wxID_CANCEL;
    return std::nullopt;
  }
  Released<IShellItem> chosen;
  PWSTR path = nullptr;
  if (FAILED(shown) || FAILED(dialog.p->GetResult(&chosen.p)) ||
      FAILED(chosen.p->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
    return std::nullopt;
  }
  wxString result(path);
  ::CoTaskMemFree(path);
  status = wxID_OK;
  return result;
}

}  // namespace
#endif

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
#ifdef _WIN32
  int status = wxID_NONE;
  std::optional<wxString> picked = PickFolder(parent, message, defaultDir, status);
  if (status != wxID_NONE) return picked;
#endif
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
