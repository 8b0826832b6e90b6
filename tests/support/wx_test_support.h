// Helpers for the test programs that drive the window: a file dialog answered in the
// user's place, a launcher that starts nothing, letting pending events run, and
// capturing what a window shows.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/string.h>
#include <wx/toplevel.h>
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "image/image.h"
#include "preview/open_folder.h"
#include "ui/file_chooser.h"

namespace testsupport {

inline std::string Str(const wxString& s) { return std::string(s.utf8_str()); }

// Answers the questions, folder and save dialogs and message boxes in the user's
// place and keeps what each asked: questions take the queued answers, then yes
// (as a user who agrees to everything, the behaviour before the questions came).
class ScriptedDialogs : public ui::FileChooser {
 public:
  std::optional<wxString> ChooseFolder(wxWindow*, const wxString& message,
                                       const wxString& dir) override {
    folders_asked.push_back(Str(message) + " | " + Str(dir));
    return folder;
  }
  std::optional<wxString> ChooseSaveFile(wxWindow*, const wxString& message, const wxString& dir,
                                         const wxString& name, const wxString&) override {
    saves_asked.push_back(Str(message) + " | " + Str(dir) + " | " + Str(name));
    return save_as;
  }
  bool Confirm(wxWindow*, const wxString&, const wxString& question) override {
    questions.push_back(Str(question));
    if (replies.empty()) return true;
    const bool reply = replies.front();
    replies.erase(replies.begin());
    return reply;
  }
  void Tell(wxWindow*, const wxString&, const wxString& message) override {
    told.push_back(Str(message));
  }
  void TellPath(wxWindow*, const wxString&, const wxString& message,
                const wxString& path) override {
    told.push_back(Str(message));
    paths_told.push_back(Str(path));
  }
  std::optional<wxString> folder, save_as;
  std::vector<bool> replies;
  std::vector<std::string> folders_asked, saves_asked, questions, told, paths_told;
};

// Answers every file dialog with `answer` (nothing: cancelled) and keeps what each
// dialog asked.
class ScriptedChooser : public ScriptedDialogs {
 public:
  struct Ask {
    std::string message, dir, wildcard;
  };
  std::optional<wxString> ChooseFile(wxWindow*, const wxString& message, const wxString& dir,
                                     const wxString& wildcard) override {
    asked.push_back({Str(message), Str(dir), Str(wildcard)});
    return answer;
  }
  std::vector<Ask> asked;
  std::optional<wxString> answer;
};

class NoLauncher : public preview::Launcher {
 public:
  void Start(const std::string&, const std::vector<std::string>&) override {}
};

// Drops files on a window as the desktop's file manager does, through the drop
// target the window has.
inline void DropOn(wxWindow* window, const std::vector<std::filesystem::path>& files) {
  wxArrayString names;
  for (const auto& f : files) names.Add(wxString::FromUTF8(f.string()));
  auto* target = dynamic_cast<wxFileDropTarget*>(window->GetDropTarget());
  ASSERT_NE(target, nullptr);
  target->OnDropFiles(0, 0, names);
}

// Lets the toolkit handle pending events (repaints, sizes) for a moment.
inline void Settle() {
  for (int i = 0; i < 5; ++i) {
    wxYield();
#ifdef __WXMSW__
    // Under Wine a yield dispatches no WM_PAINT: the windows waiting for a repaint
    // are painted here, as the event loop of the program paints them.
    for (wxWindow* top : wxTopLevelWindows) {
      ::RedrawWindow(top->GetHWND(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
#endif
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

// Writes a screenshot as an opaque PNG with our own encoder (the toolkit's PNG
// handler is not in every build of it; and on Windows a captured bitmap carries an
// alpha channel that the screen's pixels leave empty); false when it cannot be
// written.
inline bool SaveShot(const wxImage& shot, const std::filesystem::path& file) {
  if (!shot.IsOk()) return false;
  img::Image out = img::Create(shot.GetWidth(), shot.GetHeight(), {0, 0, 0, 255});
  const unsigned char* rgb = shot.GetData();
  for (size_t i = 0; i < static_cast<size_t>(out.width) * out.height; ++i) {
    for (size_t k = 0; k < 3; ++k) out.px[i * 4 + k] = rgb[i * 3 + k];
  }
  try {
    img::SavePng(out, file);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "cannot save " << file.string() << ": " << e.what();
    return false;
  }
  return true;
}

}  // namespace testsupport
