// The settings file VRENConfigs.yml and the two settings objects built from it.
//
// The file is one YAML mapping with (at least) the sections "painting" and
// "paintingface". It is read once at start-up into `configFile` and written back
// at close with both sections replaced by the objects' FileForm; every other
// top-level entry goes back unchanged and in its place.
//
// Members hold their key's value as read, or are empty (std::nullopt) when the key
// is missing or its value is not of the member's kind (a list where a folder is
// expected, say). Such a value is still written back unchanged as long as nobody
// replaced the member.
#pragma once

#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace ui {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Name of the settings file in the working folder.
inline constexpr const char* kSettingsFileName = "VRENConfigs.yml";

// Section "painting".
class PaintingSetting {
 public:
  // `section` must be a mapping (ReadSettings checks that).
  explicit PaintingSetting(const YAML::Node& section);

  // A given argument replaces its member (an empty text too); an absent one leaves
  // it. p1: filesPath, p2: paintingPath. Returns 0.
  int Update(std::optional<std::string> p1 = std::nullopt,
             std::optional<std::string> p2 = std::nullopt);

  // {"painting": {"importFilesPath", "importPaintingPath", "wildCard"}} in this order.
  YAML::Node FileForm() const;

  std::optional<std::string> filesPath;     // "importFilesPath"
  std::optional<std::string> paintingPath;  // "importPaintingPath"
  std::optional<std::string> wildCard;      // "wildCard"

 private:
  std::map<std::string, YAML::Node> read_;  // values as read, by key
  bool files_replaced_ = false;
  bool painting_replaced_ = false;
};

// Section "paintingface".
class PaintingfaceSetting {
 public:
  explicit PaintingfaceSetting(const YAML::Node& section);

  // pf1: filesPath, pf2: face2DPath, pf3: faceFilePath. Returns 0.
  int Update(std::optional<std::string> pf1 = std::nullopt,
             std::optional<std::string> pf2 = std::nullopt,
             std::optional<std::string> pf3 = std::nullopt);

  // {"paintingface": {"ApplyCorrection", "importFilesPath", "importFace2DPath",
  //  "importFaceFilePath", "wildCard_2D", "wildCard_File"}} in this order.
  YAML::Node FileForm() const;

  std::optional<bool> IsCorrection;         // "ApplyCorrection" (YAML 1.1 boolean)
  std::optional<std::string> filesPath;     // "importFilesPath"
  std::optional<std::string> face2DPath;    // "importFace2DPath"
  std::optional<std::string> faceFilePath;  // "importFaceFilePath"
  std::optional<std::string> wildCard2D;    // "wildCard_2D"
  std::optional<std::string> wildCardFile;  // "wildCard_File"

 private:
  std::map<std::string, YAML::Node> read_;
  bool files_replaced_ = false;
  bool face2d_replaced_ = false;
  bool facefile_replaced_ = false;
};

// A folder of the settings as a dialog is to open it. A relative folder (the shipped
// settings hold demo\painting and the like) is taken in the working folder, the
// process's current folder, and made absolute: the system's dialogs open a relative
// folder nowhere in particular (Windows shows the Desktop). A folder with a root
// (/pictures, C:\art, \\server\share) stays as it is, and an absent one
// gives "" (the dialog's own choice). The member itself is not changed: the file
// keeps the folder as it was written. UTF-8 in and out.
std::string DialogFolder(const std::optional<std::string>& folder);

// Parses settings text. Throws SettingsError when the bytes are not UTF-8, the text
// is not YAML, the document is empty or not a mapping, or "painting" or
// "paintingface" is missing, null or not a mapping.
YAML::Node ParseSettings(const std::string& text);

// Reads and parses the file (see ParseSettings); a missing or unreadable file
// throws SettingsError too.
YAML::Node ReadSettings(const std::filesystem::path& file);

// configFile with "painting" and "paintingface" replaced in place by the objects'
// FileForm.
YAML::Node FoldSettings(const YAML::Node& configFile, const PaintingSetting& painting,
                        const PaintingfaceSetting& paintingface);

// The file's text: block YAML, UTF-8, the platform's line ends.
std::string FormatSettings(const YAML::Node& configFile);

// Writes FormatSettings(configFile) to a temporary file beside `file` and renames it
// over `file`, so a failed write leaves the old file whole. Throws SettingsError.
void WriteSettings(const YAML::Node& configFile, const std::filesystem::path& file);

}  // namespace ui
