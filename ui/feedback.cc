/*
 * Tells the user about problems with files, asks before anything doubtful and saves pictures as
 * PNG. Messages usually go two ways: an English line to the log and a dialog in the current
 * language. The checking and saving functions report trouble themselves and return a bool, a count
 * or an optional, so a caller only has to stop on a refusal. SavePictureAs calls SavePicture,
 * which calls SavePictures, so the question about replacing files is asked in one place and Write
 * does the writing for all three.
 */
#include "ui/feedback.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "base/path_text.h"
#include "ui/file_drop.h"
#include "ui/settings.h"

namespace ui {

namespace {

// The strings in this code are UTF-8; bytes that aren't valid UTF-8 give an empty wxString.
wxString U8(const std::string& text) { return wxString::FromUTF8(text); }

// With the error_code overload, a path that can't be examined counts as absent instead of
// throwing; a save to it then goes ahead and Write reports what fails.
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(base::PathFromUtf8(path), ec);
}

std::string Size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// Writes one picture; on an error, reports it and returns false.
bool Write(const img::Image& picture, const std::string& path, Feedback& feedback,
           base::LogSink& log) {
  // An exception from SavePng becomes a false return here, which is what ends the loop in
  // SavePictures.
  try {
    img::SavePng(picture, base::PathFromUtf8(path));
  } catch (const std::exception& e) {
    std::cerr << "Error while saving " << path << ": " << e.what() << std::endl;
    feedback.Error(log, English(Text::kCannotSave, {path, e.what()}), true,
                   Say(Text::kCannotSave, {path, e.what()}));
    return false;
  }
  log.AppendLine("Saved " + path);
  return true;
}

}  // namespace

// `text` is what the log gets. The box shows `shown`, or InCurrentLanguage(text) when `shown` is
// empty; callers that fill in a path or name pass both versions. With `box` false only the log is
// written.
void Feedback::Error(base::LogSink& log, const std::string& text, bool box,
                     const std::string& shown) {
  log.AppendLine("ERROR: " + text);
  if (box) {
    dialogs_.Tell(parent_, U8(Say(Text::kDialogTitle)),
                  U8(shown.empty() ? InCurrentLanguage(text) : shown));
  }
}

bool Feedback::Ask(const std::string& question) {
  return dialogs_.Confirm(parent_, U8(Say(Text::kDialogTitle)), U8(question));
}

void Feedback::TellPath(const std::string& message, const std::string& path) {
  dialogs_.TellPath(parent_, U8(Say(Text::kDialogTitle)), U8(message), U8(path));
}

// Changes the label only if it is empty or holds the idle text in either language, so switching
// language doesn't overwrite the message of a running task. A further language needs its own
// comparison here.
void RelabelIdle(wxStaticText* task) {
  const wxString now = task->GetLabel();
  if (now.empty() || now == U8(Say(Text::kIdle, Language::kChinese)) ||
      now == U8(Say(Text::kIdle, Language::kEnglish))) {
    task->SetLabel(U8(Say(Text::kIdle)));
  }
}

namespace {

// kUnreadable covers a file that can't be opened as well as an empty one.
enum class FileKind { kFolder, kPicture, kUnreadable, kNotUnity, kBundle };

FileKind KindOf(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path file = base::PathFromUtf8(path);
  // Tested before opening, because some platforms let a stream open a folder; the failed read
  // would then make it kUnreadable, which BundleFileAccepted lets through.
  if (std::filesystem::is_directory(file, ec)) return FileKind::kFolder;
  std::ifstream in(file, std::ios::binary);
  // Twelve bytes hold the longest signature below, "UnityArchive".
  std::array<char, 12> head{};
  in.read(head.data(), head.size());
  // A file shorter than 12 bytes also sets the fail state, so the count decides: 5 bytes read are
  // still compared with the signatures.
  if (!in && in.gcount() == 0) return FileKind::kUnreadable;
  const std::string start(head.data(), static_cast<size_t>(in.gcount()));
  for (const char* picture : {"\x89PNG", "\xFF\xD8\xFF", "GIF8", "BM", "RIFF"}) {
    if (start.starts_with(picture)) return FileKind::kPicture;
  }
  // Asked after the picture signatures but before the bundle ones, so a yes here wins even over a
  // file that starts with "UnityFS".
  if (IsPictureFile(U8(path))) return FileKind::kPicture;
  for (const char* bundle : {"UnityFS", "UnityWeb", "UnityRaw", "UnityArchive"}) {
    if (start.starts_with(bundle)) return FileKind::kBundle;
  }
  return FileKind::kNotUnity;
}

}  // namespace

// Refuses only what is recognisably wrong, with a log line and a box that say what the file is. A
// folder is named by its full path, the others by file name alone.
bool BundleFileAccepted(Feedback& feedback, base::LogSink& log, const wxString& path,
                        Text picture_hint) {
  const std::string file = std::string(path.utf8_str());
  const std::string name = base::PathToUtf8(base::PathFromUtf8(file).filename());
  switch (KindOf(file)) {
    case FileKind::kBundle:
      return true;
    case FileKind::kUnreadable:
      return true;  // the unpacker says why it cannot read it
    case FileKind::kFolder:
      feedback.Error(log, English(Text::kWrongFolder, {file}), true,
                     Say(Text::kWrongFolder, {file}));
      return false;
    case FileKind::kPicture:
      feedback.Error(log, English(Text::kWrongPicture, {name, English(picture_hint)}), true,
                     Say(Text::kWrongPicture, {name, Say(picture_hint)}));
      return false;
    case FileKind::kNotUnity:
      feedback.Error(log, English(Text::kWrongNotUnity, {name}), true,
                     Say(Text::kWrongNotUnity, {name}));
      return false;
  }
  return true;
}

// Picks the explanation by searching for fixed phrases in `detail`, so they must stay in step with
// the code that words that message. The face phrase is tested first and wins even when the file
// name contains "_tex"; the name counts only if that phrase is absent.
Text WrongBundleText(const std::string& detail, const std::string& file_name) {
  if (detail.find("it looks like a face bundle") != std::string::npos) {
    return Text::kWrongFaceBundle;
  }
  if (detail.find("it looks like a texture bundle") != std::string::npos ||
      file_name.find("_tex") != std::string::npos) {
    return Text::kWrongTexture;
  }
  return Text::kWrongOther;
}

void ExplainWrongBundle(Feedback& feedback, base::LogSink* log, Text key,
                        const std::string& file_name) {
  // The log is optional here; the dialog appears either way.
  if (log) log->AppendLine(English(key, {file_name}));
  feedback.dialogs().Tell(feedback.parent(), U8(Say(Text::kWrongBundleTitle)),
                          U8(Say(key, {file_name})));
}

void OpenFolderOrTell(preview::Launcher& launcher, Feedback& feedback, base::LogSink& log,
                      const std::optional<std::string>& fileName,
                      const std::optional<std::string>& paintingPath) {
  try {
    preview::OpenFolder(launcher, fileName, paintingPath);
  } catch (const std::exception& e) {
    std::cerr << "Error in OpenFolder: " << e.what() << std::endl;
    std::string folder = paintingPath.value_or("");
    // The folder of an existing fileName is preferred to paintingPath: for "/a/b.png" the user is
    // shown "/a". If neither helps, `folder` stays empty and the log line says "the folder".
    if (fileName && Exists(*fileName)) {
      folder = base::PathToUtf8(base::PathFromUtf8(*fileName).parent_path());
    }
    // No box from Error, since TellPath opens its own dialog with the path just below.
    feedback.Error(log, English(Text::kFailFileManager) + ": " + e.what() + " (open " +
                            (folder.empty() ? std::string("the folder") : folder) +
                            " yourself)",
                   false);
    feedback.TellPath(Say(Text::kNoFileManager), folder);
  }
}

bool SavePicture(const img::Image& picture, const std::string& path, Feedback& feedback,
                 base::LogSink& log) {
  // False means either that the user kept the existing file or that writing failed; both have been
  // logged by then.
  return SavePictures({path}, [&](size_t) { return picture; }, feedback, log) == 1;
}

// Returns how many pictures were written, counted from the front of `paths`; anything less than
// paths.size() means a refusal or a failure. An exception from `render` isn't caught here and
// reaches the caller.
size_t SavePictures(const std::vector<std::string>& paths,
                    const std::function<img::Image(size_t)>& render, Feedback& feedback,
                    base::LogSink& log) {
  // All paths are checked before the first write, so one question covers the whole set and a no
  // leaves every file as it was.
  std::vector<std::string> existing;
  for (const std::string& path : paths) {
    if (Exists(path)) existing.push_back(path);
  }
  if (!existing.empty()) {
    std::string question;
    if (paths.size() == 1) {
      question = Say(Text::kAskReplaceFile, {paths.front()});
    } else {
      std::string listed;
      for (const std::string& path : existing) listed += path + "\n";
      question = Say(Text::kAskReplaceFiles,
                     {std::to_string(existing.size()), std::to_string(paths.size()), listed});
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
    // Each picture is rendered just before it is written, so a large set needn't be in memory at
    // once. The first failure ends the loop, which avoids a box per file; files already written
    // stay.
    if (!Write(render(i), paths[i], feedback, log)) break;
    ++written;
  }
  return written;
}

// Gives the path actually written, which can differ from the chosen one by its ending; nothing if
// the user cancelled, kept an existing file or the save failed.
std::optional<std::string> SavePictureAs(const img::Image& picture, const std::string& current,
                                         Feedback& feedback, base::LogSink& log) {
  const std::filesystem::path at = base::PathFromUtf8(current);
  const std::optional<wxString> chosen = feedback.dialogs().ChooseSaveFile(
      feedback.parent(), U8(Say(Text::kDialogSaveAs)),
      U8(DialogFolder(base::PathToUtf8(at.parent_path()))), U8(base::PathToUtf8(at.filename())),
      U8(Say(Text::kFilterPng) + "|*.png"));
  if (!chosen) return std::nullopt;
  // The ending is added after the dialog has closed, so choosing "face" may hit an existing
  // "face.png" that the dialog never asked about. The check in SavePictures catches that.
  const std::string target = WithPngEnding(std::string(chosen->utf8_str()));
  if (!SavePicture(picture, target, feedback, log)) return std::nullopt;
  return target;
}

// Lower case serves the comparison only: "A.PNG" stays as it is, "a.jpg" becomes "a.jpg.png".
std::string WithPngEnding(const std::string& path) {
  const wxString lower = U8(path).Lower();
  return lower.EndsWith(".png") ? path : path + ".png";
}

// A picture within the side limit can still exceed the byte limit at 4 bytes a pixel. The product
// is taken in 64 bits because 50000 x 50000 x 4 overflows an int, and negative sides count as 0
// rather than wrapping to huge values.
bool UnusuallyLarge(int width, int height) {
  return width > kUsualPictureSide || height > kUsualPictureSide ||
         static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)) *
                 4 >
             kUsualPictureBytes;
}

bool SizeAccepted(Feedback& feedback, base::LogSink& log, const std::string& picture,
                  Text target, const std::string& name, int width, int height,
                  int expected_width, int expected_height) {
  // An expected side of 0 or less means that no size was declared, which leaves only the test for
  // large pictures.
  const bool declared = expected_width > 0 && expected_height > 0;
  const bool other = declared && (width != expected_width || height != expected_height);
  const bool large = UnusuallyLarge(width, height);
  if (!other && !large) return true;
  // Rounded up to whole MiB: 1025 x 1024 takes 4,198,400 bytes, just over 4 MiB, and is given as
  // 5.
  const uint64_t mib =
      (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 + (1 << 20) - 1) >> 20;
  // The same sentence in a language: the size, what was expected, how large it is.
  auto said = [&](Language language) {
    // A picture named by the table ("of the main painting") in the language asked.
    const std::string named = language == Language::kEnglish ? picture : InCurrentLanguage(picture);
    std::string text = Say(Text::kSizeIs, language, {named, Size(width, height)});
    if (other) {
      text += Say(Text::kSizeExpects, language,
                  {Say(target, language, {name}), Size(expected_width, expected_height)});
    }
    if (large) {
      text += Say(other ? Text::kSizeLargeToo : Text::kSizeLarge, language,
                  {std::to_string(kUsualPictureSide), std::to_string(kUsualPictureBytes >> 20),
                   std::to_string(mib)});
    }
    return text + Say(Text::kSizeEnd, language);
  };
  // Logged before asking, so the log holds the reason whichever way the user answers.
  log.AppendLine(said(Language::kEnglish));
  if (feedback.Ask(said(CurrentLanguage()) + "\n" + Say(Text::kUseAnyway))) return true;
  log.AppendLine("Not loaded.");
  return false;
}

}  // namespace ui
