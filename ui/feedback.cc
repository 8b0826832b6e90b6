#include "ui/feedback.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "base/path_text.h"

namespace ui {

namespace {

wxString U8(const std::string& text) { return wxString::FromUTF8(text); }

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(base::PathFromUtf8(path), ec);
}

std::string Size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// Writes one picture; on an error, reports it and returns false.
bool Write(const img::Image& picture, const std::string& path, Feedback& feedback,
           bundle::LogSink& log) {
  try {
    img::SavePng(picture, base::PathFromUtf8(path));
  } catch (const std::exception& e) {
    std::cerr << "Error while saving " << path << ": " << e.what() << std::endl;
    feedback.Error(log, "Cannot save " + path + ": " + e.what() + " (an older file of that name is kept)",
                   true);
    return false;
  }
  log.AppendLine("Saved " + path);
  return true;
}

}  // namespace

void Feedback::Error(bundle::LogSink& log, const std::string& text, bool box) {
  log.AppendLine("ERROR: " + text);
  if (box) dialogs_.Tell(parent_, U8(kDialogTitle), U8(text));
}

bool Feedback::Ask(const std::string& question) {
  return dialogs_.Confirm(parent_, U8(kDialogTitle), U8(question));
}

bool SavePicture(const img::Image& picture, const std::string& path, Feedback& feedback,
                 bundle::LogSink& log) {
  return SavePictures({path}, [&](size_t) { return picture; }, feedback, log) == 1;
}

size_t SavePictures(const std::vector<std::string>& paths,
                    const std::function<img::Image(size_t)>& render, Feedback& feedback,
                    bundle::LogSink& log) {
  std::vector<std::string> existing;
  for (const std::string& path : paths) {
    if (Exists(path)) existing.push_back(path);
  }
  if (!existing.empty()) {
    std::string question;
    if (paths.size() == 1) {
      question = paths.front() + " already exists.\nReplace it?";
    } else {
      question = std::to_string(existing.size()) + " of the " + std::to_string(paths.size()) +
                 " files already exist:\n";
      for (const std::string& path : existing) question += path + "\n";
      question += "Replace them?";
    }
    if (!feedback.Ask(question)) {
      log.AppendLine(paths.size() == 1
                         ? "Not saved: " + paths.front() + " exists and is kept."
                         : "Not saved: " + std::to_string(existing.size()) +
                               " of the files exist and are kept.");
      return 0;
    }
  }
  size_t written = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!Write(render(i), paths[i], feedback, log)) break;
    ++written;
  }
  return written;
}

std::optional<std::string> SavePictureAs(const img::Image& picture, const std::string& current,
                                         Feedback& feedback, bundle::LogSink& log) {
  const std::filesystem::path at = base::PathFromUtf8(current);
  const std::optional<wxString> chosen = feedback.dialogs().ChooseSaveFile(
      feedback.parent(), U8("另存为"), U8(base::PathToUtf8(at.parent_path())),
      U8(base::PathToUtf8(at.filename())), "PNG (*.png)|*.png");
  if (!chosen) return std::nullopt;
  const std::string target = WithPngEnding(std::string(chosen->utf8_str()));
  if (!SavePicture(picture, target, feedback, log)) return std::nullopt;
  return target;
}

std::string WithPngEnding(const std::string& path) {
  const wxString lower = U8(path).Lower();
  return lower.EndsWith(".png") ? path : path + ".png";
}

bool UnusuallyLarge(int width, int height) {
  return width > kUsualPictureSide || height > kUsualPictureSide ||
         static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)) *
                 4 >
             kUsualPictureBytes;
}

bool SizeAccepted(Feedback& feedback, bundle::LogSink& log, const std::string& picture,
                  const std::string& target, int width, int height, int expected_width,
                  int expected_height) {
  const bool declared = expected_width > 0 && expected_height > 0;
  const bool other = declared && (width != expected_width || height != expected_height);
  const bool large = UnusuallyLarge(width, height);
  if (!other && !large) return true;
  std::string said = "The picture " + picture + " is " + Size(width, height);
  if (other) said += ", but " + target + " expects " + Size(expected_width, expected_height);
  if (large) {
    const uint64_t mib = (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 +
                          (1 << 20) - 1) >> 20;
    said += std::string(other ? "; it" : ", which") + " is larger than paintings are (" +
            std::to_string(kUsualPictureSide) + " pixels a side, " +
            std::to_string(kUsualPictureBytes >> 20) + " MiB) and takes " + std::to_string(mib) +
            " MiB for each copy";
  }
  said += ".";
  log.AppendLine(said);
  if (feedback.Ask(said + "\nUse it anyway?")) return true;
  log.AppendLine("Not loaded.");
  return false;
}

}  // namespace ui
