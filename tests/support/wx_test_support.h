// Helpers for the test programs that drive the window: a file dialog answered in the
// user's place, a launcher that starts nothing, letting pending events run, and
// capturing what a window shows.
#pragma once

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/string.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "preview/open_folder.h"
#include "ui/file_chooser.h"

namespace testsupport {

inline std::string Str(const wxString& s) { return std::string(s.utf8_str()); }

// Answers every file dialog with `answer` (nothing: cancelled) and every question
// with `yes`, and keeps what each dialog asked.
class ScriptedChooser : public ui::FileChooser {
 public:
  struct Ask {
    std::string message, dir, wildcard;
  };
  std::optional<wxString> ChooseFile(wxWindow*, const wxString& message, const wxString& dir,
                                     const wxString& wildcard) override {
    asked.push_back({Str(message), Str(dir), Str(wildcard)});
    return answer;
  }
  bool Confirm(wxWindow*, const wxString& question, const wxString&) override {
    questions.push_back(Str(question));
    return yes;
  }
  std::vector<Ask> asked;
  std::optional<wxString> answer;
  std::vector<std::string> questions;
  bool yes = false;
};

class NoLauncher : public preview::Launcher {
 public:
  void Start(const std::string&, const std::vector<std::string>&) override {}
};

// Lets the toolkit handle pending events (repaints, sizes) for a moment.
inline void Settle() {
  for (int i = 0; i < 5; ++i) {
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Renders a window as it is on the screen.
inline wxImage Capture(wxWindow* win) {
  wxWindowDC dc(win);
  const wxSize size = win->GetSize();
  wxBitmap bmp(size);
  {
    wxMemoryDC mem(bmp);
    mem.Blit(0, 0, size.x, size.y, &dc, 0, 0);
  }
  return bmp.ConvertToImage();
}

}  // namespace testsupport
