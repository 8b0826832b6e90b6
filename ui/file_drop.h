// Files dropped on a window from the desktop's file manager.
#pragma once

#include <wx/dnd.h>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/window.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/path_text.h"

namespace ui {

// A folder dropped on a window: a command event whose string is the folder's path.
// It goes up from the window it was dropped on to the main window, which takes
// the folder for its batch export.
inline const wxEventTypeTag<wxCommandEvent> EVT_FOLDER_DROPPED(wxNewEventType());

// Hands the paths of dropped files to a function; the window it is set on
// (SetDropTarget), `owner`, owns it. A folder among them is first sent from `owner`
// as EVT_FOLDER_DROPPED (the first one only): when a window above takes it, the
// other paths (if any) go to the function; when none does, all of them.
class FileDrop : public wxFileDropTarget {
 public:
  using Handler = std::function<void(const std::vector<wxString>&)>;
  FileDrop(wxWindow* owner, Handler handler) : owner_(owner), handler_(std::move(handler)) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& dropped) override {
    std::vector<wxString> files;
    std::optional<wxString> folder;
    for (const wxString& path : dropped) {
      std::error_code ec;
      if (std::filesystem::is_directory(base::PathFromUtf8(std::string(path.utf8_str())), ec)) {
        if (!folder) folder = path;
      } else {
        files.push_back(path);
      }
    }
    if (folder) {
      wxCommandEvent event(EVT_FOLDER_DROPPED, owner_->GetId());
      event.SetEventObject(owner_);
      event.SetString(*folder);
      if (!owner_->GetEventHandler()->ProcessEvent(event)) {
        handler_(std::vector<wxString>(dropped.begin(), dropped.end()));
        return true;
      }
    }
    if (!files.empty()) handler_(files);
    return true;
  }

 private:
  wxWindow* owner_;
  Handler handler_;
};

// Whether a dropped file is a picture (by its ending: .png, .jpg, .jpeg, .bmp,
// .gif, .tga, .webp, any case) rather than a bundle.
inline bool IsPictureFile(const wxString& path) {
  const wxString lower = path.Lower();
  for (const char* end : {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tga", ".webp"}) {
    if (lower.EndsWith(end)) return true;
  }
  return false;
}

}  // namespace ui
