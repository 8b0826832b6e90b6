// Writing the merged picture.
#pragma once

#include <filesystem>

#include "image/image.h"

namespace painting {

// Writes `picture` (RGBA) to `file` as a PNG, replacing a file of that name. The
// pixels are stored losslessly; the encoder favours speed over the last percent of
// file size (moderate deflate level, one fixed row filter). The bytes go to a
// temporary file beside the target that is then renamed over it, so a failed save
// leaves any earlier file whole. Throws img::ImageError on failure.
void SaveGroupPicture(const img::Image& picture, const std::filesystem::path& file);

}  // namespace painting
