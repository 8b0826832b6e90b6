/*
 * Finds a bold font on the system and draws three lines of grey text with it on a white picture.
 * The search and the drawing are separate: FindPlaceholderFont yields a path or nothing, and
 * BuildPlaceholder takes such a path, loads the file into memory and lets FreeType render it glyph
 * by glyph. A pen position runs along each line and DrawGlyph blends each coverage bitmap into the
 * picture. Failures to read, open, size or draw with the font are thrown as FontError.
 */
#include "preview/placeholder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "base/file_io.h"
#include "base/path_text.h"

namespace preview {
namespace {

constexpr int kFontPixels = 54;
constexpr int kTextLeft = 318;
constexpr int kTextTop = 193;
constexpr uint8_t kGrey = 116;
// Each line starts at the same left edge, so the leading spaces are what indents the shorter
// words.
constexpr const char* kText[] = {" Preview", "     not", "available"};

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes of
  // non-ASCII UTF-8 names can be as plain char.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::optional<std::filesystem::path> FindIn(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A folder that does not exist is simply no match, so callers may list folders that only some
  // systems have.
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  auto it =
      fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
  // A failed step sets ec and ends the search of this folder; the caller then goes on to the next
  // one.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (Lower(base::PathToUtf8(it->path().filename())) == "arialbd.ttf" &&
        fs::is_regular_file(it->path(), ec)) {
      return it->path();
    }
  }
  return std::nullopt;
}

struct FtLibrary {
  FT_Library lib = nullptr;
  FtLibrary() {
    if (FT_Init_FreeType(&lib)) throw FontError("cannot start the FreeType library");
  }
  ~FtLibrary() { FT_Done_FreeType(lib); }
};

// The face stays null until it is opened, so a failed open leaves nothing for the destructor to
// release.
struct FtFace {
  FT_Face face = nullptr;
  ~FtFace() {
    if (face) FT_Done_Face(face);
  }
};

// Blends one glyph's coverage onto the white image in the text colour.
void DrawGlyph(img::Image& image, const FT_Bitmap& bm, int left, int top) {
  for (unsigned row = 0; row < bm.rows; ++row) {
    const int y = top + static_cast<int>(row);
    if (y < 0 || y >= image.height) continue;
    // Rows are pitch bytes apart, which can be more than the glyph's width because of padding.
    const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
    for (unsigned col = 0; col < bm.width; ++col) {
      const int x = left + static_cast<int>(col);
      if (x < 0 || x >= image.width) continue;
      const int a = src[col];
      if (a == 0) continue;
      uint8_t* p = image.Row(y) + static_cast<size_t>(x) * 4;
      for (int c = 0; c < 3; ++c) {
        // Coverage a weighs grey against what is there, and 127 makes the division round to
        // nearest: on white, a = 128 gives (255 * 127 + 116 * 128 + 127) / 255 = 185.
        p[c] = static_cast<uint8_t>((p[c] * (255 - a) + kGrey * a + 127) / 255);
      }
      p[3] = 255;
    }
  }
}

}  // namespace

// The order is the priority: the first folder holding the font wins, so outside Windows the user's
// own folders come before the system's.
std::vector<std::filesystem::path> DefaultFontFolders() {
  std::vector<std::filesystem::path> out;
#ifdef _WIN32
  // The environment read as UTF-16: its narrow form is in the ANSI code page, which
  // cannot hold every user's folder name.
  if (const wchar_t* windir = _wgetenv(L"WINDIR")) out.emplace_back(std::wstring(windir) + L"\\Fonts");
  out.emplace_back(L"C:\\Windows\\Fonts");
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA")) {
    out.emplace_back(std::wstring(local) + L"\\Microsoft\\Windows\\Fonts");
  }
#else
  if (const char* home = std::getenv("HOME")) {
    out.emplace_back(std::string(home) + "/.local/share/fonts");
    out.emplace_back(std::string(home) + "/.fonts");
  }
  out.emplace_back("/usr/local/share/fonts");
  out.emplace_back("/usr/share/fonts");
  out.emplace_back("/Library/Fonts");
  out.emplace_back("/System/Library/Fonts");
#endif
  return out;
}

std::optional<std::filesystem::path> FindPlaceholderFont(
    const std::vector<std::filesystem::path>& folders) {
  for (const auto& folder : folders) {
    if (auto found = FindIn(folder)) return found;
  }
#ifdef _WIN32
  // Shipped beside the programs, for a Windows without Arial (such as Wine).
  const std::filesystem::path liberation =
      base::ProgramFolder() / "fonts" / "LiberationSans-Bold.ttf";
#else
  const std::filesystem::path liberation =
      "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
#endif
  std::error_code ec;
  if (std::filesystem::is_regular_file(liberation, ec)) return liberation;
  return std::nullopt;
}

img::Image BuildPlaceholder(const std::filesystem::path& font) {
  img::Image image = img::Create(kPreviewWidth, kPreviewHeight, {255, 255, 255, 255});

  const std::string name = base::PathToUtf8(font);
  // Read here rather than by FreeType, whose narrow file name cannot reach every
  // path on Windows.
  base::LargeBuffer bytes;
  try {
    bytes = base::ReadFile(font);
  } catch (const base::IoError& e) {
    throw FontError("cannot open the font \"" + name + "\": " + e.what());
  }
  // Destruction runs in reverse order, so the face goes before its library, and both go before
  // bytes. FreeType does not copy a memory font, so bytes must outlive the face.
  FtLibrary ft;
  FtFace face;
  if (FT_New_Memory_Face(ft.lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0,
                         &face.face)) {
    throw FontError("cannot open the font \"" + name + "\"");
  }
  if (FT_Set_Pixel_Sizes(face.face, 0, kFontPixels)) {
    throw FontError("cannot size the font \"" + name + "\"");
  }
  const FT_Size_Metrics& m = face.face->size->metrics;
  // Metrics are in 1/64 pixel; adding 63 before the shift rounds up, so 3137 (just over 49 pixels)
  // becomes 50.
  const int ascender = static_cast<int>((m.ascender + 63) >> 6);
  const int line_height = static_cast<int>((m.height + 63) >> 6);

  int baseline = kTextTop + ascender;
  for (const char* line : kText) {
    FT_Pos pen = 0;  // 26.6 fixed point
    FT_UInt previous = 0;
    for (const char* c = line; *c; ++c) {
      const FT_UInt glyph = FT_Get_Char_Index(face.face, static_cast<unsigned char>(*c));
      // Glyph index 0 means no glyph, so the first character of a line and characters the font
      // lacks get no kerning.
      if (previous && glyph && FT_HAS_KERNING(face.face)) {
        FT_Vector kern;
        if (!FT_Get_Kerning(face.face, previous, glyph, FT_KERNING_DEFAULT, &kern)) pen += kern.x;
      }
      if (FT_Load_Glyph(face.face, glyph, FT_LOAD_RENDER)) {
        throw FontError("cannot draw with the font \"" + name + "\"");
      }
      const FT_GlyphSlot slot = face.face->glyph;
      // The pen is rounded to the nearest pixel only for drawing (100/64 lands on 2) and keeps its
      // fraction, so rounding errors do not add up along the line. bitmap_top counts upwards from
      // the baseline, hence the subtraction.
      DrawGlyph(image, slot->bitmap,
                kTextLeft + static_cast<int>((pen + 32) >> 6) + slot->bitmap_left,
                baseline - slot->bitmap_top);
      pen += slot->advance.x;
      previous = glyph;
    }
    baseline += line_height;
  }
  return image;
}

}  // namespace preview
