// PNG encoding with explicit settings (EncodePng uses level 6 on up to two threads).
#pragma once

#include <vector>

#include "image/image.h"

namespace img {

// An RGBA PNG: each row filtered with whichever standard filter costs least,
// zlib `level` (1..9), the rows compressed in `threads` (1 or 2) parts of one stream.
std::vector<uint8_t> EncodePng(const Image& image, int level, int threads);

}  // namespace img
