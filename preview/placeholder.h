// The placeholder picture shown on a preview canvas while there is nothing to show:
// 864 x 540, opaque white, with " Preview\n     not\navailable" in grey bold text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "image/image.h"

namespace preview {

inline constexpr int kPreviewWidth = 864;
inline constexpr int kPreviewHeight = 540;

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Folders searched, in order and recursively, for a file named arialbd.ttf (any
// letter case): the Windows fonts folder on Windows; the system and user font
// folders elsewhere.
std::vector<std::filesystem::path> DefaultFontFolders();

// The placeholder's font: arialbd.ttf in one of `folders`, else the metric-
// compatible Liberation Sans Bold where the system keeps it; nothing when neither
// is there.
std::optional<std::filesystem::path> FindPlaceholderFont(
    const std::vector<std::filesystem::path>& folders = DefaultFontFolders());

// Draws the placeholder with the TrueType font at `font` (54 pixels, colour
// (116, 116, 116), the text block's top-left corner at (318, 193), anti-aliased on
// white). Throws FontError when the font cannot be opened.
img::Image BuildPlaceholder(const std::filesystem::path& font);

}  // namespace preview
