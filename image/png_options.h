// PNG encoding with explicit settings (EncodePng uses level 6, rows filtered on up to
// two threads).
#pragma once

#include <vector>

#include "image/image.h"

namespace img {

// An RGBA PNG: each row filtered with whichever of Sub, Up, Average and Paeth costs
// least (rows split over `threads`, 1 or 2), the rows deflated as one zlib stream at
// `level` (1..12, libdeflate's scale; 6 gives files within a few percent of zlib's 6).
std::vector<uint8_t> EncodePng(const Image& image, int level, int threads);

}  // namespace img
