// What the two tab panels share: the settings objects, the placeholder picture and
// bitmap, the seams through which they ask for files and start programs, and the
// reader their bundles are read with.
// Everything referred to here lives as long as the main window.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/path_text.h"
#include "bundle/reader.h"
#include "image/image.h"
#include "preview/open_folder.h"
#include "ui/file_chooser.h"
#include "ui/settings.h"

namespace ui {

// The painting tab's merged picture, for the face tab: set while every layer of
// the painting bundle `bundle` has a picture, dropped at the painting tab's next
// import.
struct MergedPainting {
  std::string bundle;                 // the painting bundle's file name
  std::optional<img::Image> picture;  // upright RGBA, as saved
};

struct TabEnv {
  PaintingSetting& PaintingConfigs;
  PaintingfaceSetting& PaintingfaceConfigs;
  const img::Image& InitImg;         // the placeholder picture, 864 x 540 RGBA
  const wxBitmap& InitImgPre;        // the placeholder bitmap
  FileChooser& chooser;              // file dialogs
  preview::Launcher& launcher;       // the file manager
  const bundle::Reader& reader;      // where the tabs' bundles are read
  MergedPainting* merged = nullptr;  // shared by the two tabs; none: not shared
  // Told the path (UTF-8) of each bundle a tab has imported (the recent bundles).
  std::function<void(const std::string&)> imported;
};

// UTF-8 text to wxString and back (labels, paths, settings values).
inline wxString U8(const std::string& text) { return wxString::FromUTF8(text); }
inline wxString U8(const char* text) { return wxString::FromUTF8(text); }
inline std::string ToU8(const wxString& text) { return std::string(text.utf8_str()); }

// An optional settings folder as a dialog's folder: see DialogFolder.
inline wxString FolderArg(const std::optional<std::string>& folder) {
  return U8(DialogFolder(folder));
}

// The folder part of a path chosen in a dialog (the text up to its last separator)
// and its file name (the text after it), both UTF-8.
inline std::string FolderOf(const wxString& path) {
  return base::PathToUtf8(base::PathFromUtf8(ToU8(path)).parent_path());
}
inline std::string FileNameOf(const wxString& path) {
  return base::PathToUtf8(base::PathFromUtf8(ToU8(path)).filename());
}

}  // namespace ui
