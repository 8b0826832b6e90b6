#include "ui/settings.h"

#include <cstdio>
#include <map>
#include <span>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include "base/atomic_replace.h"
#include "base/file_io.h"
#include "base/path_text.h"
#include "ui/yaml11.h"

namespace ui {

namespace {

// The value of `key` when it is a scalar holding text; nothing when the key is
// missing, null or holds a collection.
std::optional<std::string> TextOf(const YAML::Node& node) {
  // IsYamlNull is also true for a missing key, so IsScalar is not asked of an undefined node, for
  // which yaml-cpp throws. Numbers and booleans count as text: a plain 12 gives "12".
  if (IsYamlNull(node) || !node.IsScalar()) return std::nullopt;
  return node.Scalar();
}

// Clones the values because a YAML::Node is a handle to shared data, and later changes to the tree
// must not reach the copy. A missing key gets no entry.
std::map<std::string, YAML::Node> Snapshot(const YAML::Node& section,
                                           std::initializer_list<const char*> keys) {
  std::map<std::string, YAML::Node> out;
  for (const char* key : keys) {
    YAML::Node value = section[key];
    if (value.IsDefined()) out[key] = YAML::Clone(value);
  }
  return out;
}

// A member goes back as read unless it was replaced; a replaced member is text.
YAML::Node Written(const std::map<std::string, YAML::Node>& read, const char* key, bool replaced,
                   const std::optional<std::string>& member) {
  // An unreplaced value ignores `member`, so a list or number that the member could not hold
  // survives. A key that was missing from the file is written as null.
  if (!replaced) {
    auto it = read.find(key);
    if (it != read.end()) return it->second;
    return YAML::Node(YAML::NodeType::Null);
  }
  if (!member) return YAML::Node(YAML::NodeType::Null);
  YAML::Node text(*member);
  // This tag sends EmitScalar down its text path: a folder named 2024 is written in quotes and
  // does not read back as a number.
  text.SetTag("!");  // text, whatever it spells
  return text;
}

// Decodes each character to its code point, since the byte pattern alone does not prove validity.
// The lead byte gives the length and top bits, and each following byte adds six bits: E4 BD A0
// goes 0x4, 0x13D, 0x4F60.
bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    int len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Must come before the loop below, which reads up to s[i + len - 1].
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses code points spelled longer than needed (C0 80 decodes to 0 in two bytes), those
    // above the Unicode limit (F4 90 80 80 gives 0x110000) and UTF-16 surrogates.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

void RequireSection(const YAML::Node& doc, const char* key) {
  YAML::Node section = doc[key];
  if (!section.IsDefined()) {
    throw SettingsError(std::string("settings: the section \"") + key + "\" is missing");
  }
  if (!section.IsMap()) {
    throw SettingsError(std::string("settings: the section \"") + key +
                        "\" is empty or not a mapping");
  }
}

}  // namespace

// The key list must cover the keys FileForm writes: one left out here has no entry in read_, and
// an unreplaced value would go out as null.
PaintingSetting::PaintingSetting(const YAML::Node& section)
    : read_(Snapshot(section, {"importFilesPath", "importPaintingPath", "wildCard"})) {
  filesPath = TextOf(section["importFilesPath"]);
  paintingPath = TextOf(section["importPaintingPath"]);
  wildCard = TextOf(section["wildCard"]);
}

// Member and flag change together because FileForm goes by the flag. Assigning the public member
// directly would leave the old value in the file.
int PaintingSetting::Update(std::optional<std::string> p1, std::optional<std::string> p2) {
  if (p1) {
    filesPath = std::move(p1);
    files_replaced_ = true;
  }
  if (p2) {
    paintingPath = std::move(p2);
    painting_replaced_ = true;
  }
  return 0;
}

YAML::Node PaintingSetting::FileForm() const {
  YAML::Node section(YAML::NodeType::Map);
  section["importFilesPath"] = Written(read_, "importFilesPath", files_replaced_, filesPath);
  section["importPaintingPath"] =
      Written(read_, "importPaintingPath", painting_replaced_, paintingPath);
  // There is no flag for this key, so the value as read is written even if the member was changed.
  section["wildCard"] = Written(read_, "wildCard", false, wildCard);
  YAML::Node form(YAML::NodeType::Map);
  form["painting"] = section;
  return form;
}

PaintingfaceSetting::PaintingfaceSetting(const YAML::Node& section)
    : read_(Snapshot(section, {"ApplyCorrection", "importFilesPath", "importFace2DPath",
                               "importFaceFilePath", "wildCard_2D", "wildCard_File"})) {
  // Anything but a YAML 1.1 boolean leaves this empty, while read_ still holds the original value
  // for FileForm.
  IsCorrection = Yaml11Bool(section["ApplyCorrection"]);
  filesPath = TextOf(section["importFilesPath"]);
  face2DPath = TextOf(section["importFace2DPath"]);
  faceFilePath = TextOf(section["importFaceFilePath"]);
  wildCard2D = TextOf(section["wildCard_2D"]);
  wildCardFile = TextOf(section["wildCard_File"]);
}

int PaintingfaceSetting::Update(std::optional<std::string> pf1, std::optional<std::string> pf2,
                                std::optional<std::string> pf3) {
  if (pf1) {
    filesPath = std::move(pf1);
    files_replaced_ = true;
  }
  if (pf2) {
    face2DPath = std::move(pf2);
    face2d_replaced_ = true;
  }
  if (pf3) {
    faceFilePath = std::move(pf3);
    facefile_replaced_ = true;
  }
  return 0;
}

YAML::Node PaintingfaceSetting::FileForm() const {
  YAML::Node section(YAML::NodeType::Map);
  // Written does not look at the member when the flag is false, so nullopt can stand in for the
  // bool.
  section["ApplyCorrection"] = Written(read_, "ApplyCorrection", false, std::nullopt);
  section["importFilesPath"] = Written(read_, "importFilesPath", files_replaced_, filesPath);
  section["importFace2DPath"] = Written(read_, "importFace2DPath", face2d_replaced_, face2DPath);
  section["importFaceFilePath"] =
      Written(read_, "importFaceFilePath", facefile_replaced_, faceFilePath);
  section["wildCard_2D"] = Written(read_, "wildCard_2D", false, wildCard2D);
  section["wildCard_File"] = Written(read_, "wildCard_File", false, wildCardFile);
  YAML::Node form(YAML::NodeType::Map);
  form["paintingface"] = section;
  return form;
}

namespace {

// Counts the values and the bytes of a document as its aliases expand them (each
// alias stands for all the values and bytes of its anchor), and stops at a cap: a
// few nested aliases can stand for billions of values, and a few thousand aliases of
// one long text for gigabytes, which copying or writing the document would spell
// out. The bytes are those of the scalars' texts and tags, plus a few for each value
// (its place in the written file); the cap on them follows the file's own size.
// ParseSettings refuses such a file with a SettingsError, which start-up reports.
class AliasExpansion : public YAML::EventHandler {
 public:
  static constexpr uint64_t kMaxValues = 10000;
  static constexpr uint64_t kBytesPerValue = 4;

  // The cap on bytes: four times the file's size plus 1 MiB.
  explicit AliasExpansion(uint64_t file_size) : max_bytes_(4 * file_size + (uint64_t{1} << 20)) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override { Value(anchor, 0); }
  void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
    const auto it = sizes_.find(anchor);
    Add(it == sizes_.end() ? Size{1, kBytesPerValue} : it->second);
  }
  void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    Value(anchor, tag.size() + value.size());
  }
  void OnSequenceStart(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Open(anchor, tag.size());
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Open(anchor, tag.size());
  }
  void OnMapEnd() override { Close(); }

 private:
  struct Size {
    uint64_t values = 0, bytes = 0;
  };
  const uint64_t max_bytes_;
  Size total_;
  std::map<YAML::anchor_t, Size> sizes_;               // what each anchor stands for
  std::vector<std::pair<YAML::anchor_t, Size>> open_;  // anchor, total_ at its start

  void Add(Size n) {
    total_.values += n.values;
    total_.bytes += n.bytes;
    if (total_.values > kMaxValues) {
      throw SettingsError("settings: the file's aliases stand for more than " +
                          std::to_string(kMaxValues) + " values: refused");
    }
    if (total_.bytes > max_bytes_) {
      throw SettingsError("settings: the file's aliases stand for more than " +
                          std::to_string(max_bytes_) + " bytes: refused");
    }
  }
  void Value(YAML::anchor_t anchor, uint64_t bytes) {
    const Size size{1, kBytesPerValue + bytes};
    Add(size);
    if (anchor != YAML::NullAnchor) sizes_[anchor] = size;
  }
  void Open(YAML::anchor_t anchor, uint64_t bytes) {
    open_.emplace_back(anchor, total_);
    Add({1, kBytesPerValue + bytes});
  }
  void Close() {
    if (open_.empty()) return;
    const auto [anchor, start] = open_.back();
    open_.pop_back();
    if (anchor != YAML::NullAnchor) {
      sizes_[anchor] = {total_.values - start.values, total_.bytes - start.bytes};
    }
  }
};

}  // namespace

YAML::Node ParseSettings(const std::string& text) {
  if (!IsValidUtf8(text)) throw SettingsError("settings: the file is not UTF-8 text");
  YAML::Node doc;
  try {
    {
      std::istringstream in(text);
      YAML::Parser parser(in);
      AliasExpansion expansion(text.size());
      while (parser.HandleNextDocument(expansion)) {
      }
    }
    doc = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    throw SettingsError(std::string("settings: not valid YAML: ") + e.what());
  }
  if (!doc.IsDefined() || doc.IsNull()) throw SettingsError("settings: the file is empty");
  if (!doc.IsMap()) throw SettingsError("settings: the top level is not a mapping");
  RequireSection(doc, "painting");
  RequireSection(doc, "paintingface");
  return doc;
}

std::string DialogFolder(const std::optional<std::string>& folder) {
  if (!folder || folder->empty()) return "";
  const std::filesystem::path given = base::PathFromUtf8(*folder);
  if (given.has_root_path()) return *folder;
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::absolute(given, ec).lexically_normal();
  if (ec) return *folder;
  // "demo/" and "." come out with a trailing separator, which the folder dialogs
  // do not all take.
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return base::PathToUtf8(resolved);
}

YAML::Node ReadSettings(const std::filesystem::path& file) {
  base::LargeBuffer bytes;
  try {
    bytes = base::ReadFile(file);
  } catch (const base::IoError& e) {
    throw SettingsError(std::string("settings: ") + e.what());
  }
  return ParseSettings(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

YAML::Node FoldSettings(const YAML::Node& configFile, const PaintingSetting& painting,
                        const PaintingfaceSetting& paintingface) {
  // Copying the node would share its data, and the assignments below would then change the
  // caller's configFile.
  YAML::Node folded = YAML::Clone(configFile);
  // Assigning to an existing key keeps its place in the mapping.
  folded["painting"] = painting.FileForm()["painting"];
  folded["paintingface"] = paintingface.FileForm()["paintingface"];
  return folded;
}

std::string FormatSettings(const YAML::Node& configFile) {
  std::string text = EmitYaml(configFile);
#ifdef _WIN32
  std::string crlf;
  // The extra sixteenth is only a guess at the number of line breaks; the string grows if there
  // are more.
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  text.swap(crlf);
#endif
  return text;
}

void WriteSettings(const YAML::Node& configFile, const std::filesystem::path& file) {
  const std::string text = FormatSettings(configFile);
  try {
    // The user's own file: a link to where they keep it is followed.
    base::ReplaceFile(file,
                      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()),
                                               text.size()),
                      base::Links::kFollow);
  } catch (const base::IoError& e) {
    throw SettingsError(std::string("settings: ") + e.what());
  }
}

}  // namespace ui
