// Files dropped on a window from the desktop's file manager.
#pragma once

#include <wx/dnd.h>
#include <wx/string.h>

#include <functional>
#include <utility>
#include <vector>

namespace ui {

// Hands the paths of dropped files to a function; the window it is set on
// (SetDropTarget) owns it.
class FileDrop : public wxFileDropTarget {
 public:
  using Handler = std::function<void(const std::vector<wxString>&)>;
  explicit FileDrop(Handler handler) : handler_(std::move(handler)) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    handler_(std::vector<wxString>(files.begin(), files.end()));
    return true;
  }

 private:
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
