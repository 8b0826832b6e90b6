// PNG encoding with explicit settings (EncodePng uses level 6, rows filtered on up to
// two threads).
#pragma once

#include <cstddef>
#include <vector>

#include "image/image.h"

namespace img {

// Filtered image data from which EncodePng deflates in two parts on two threads.
inline constexpr size_t kPngTwoPartMin = size_t{4} << 20;

// An RGBA PNG: each row filtered with whichever of Sub, Up, Average and Paeth costs
// least (rows split over `threads`, 1 or 2), the rows deflated as one zlib stream at
// `level` (1..12, libdeflate's scale; 6 gives files within a few percent of zlib's 6).
// With two threads and at least `two_part_min` bytes of filtered rows (and at least
// two rows), the upper and lower rows are deflated on separate threads and joined
// into one stream; the file grows slightly since no match crosses the join.
Bytes EncodePng(const Image& image, int level, int threads,
                size_t two_part_min = kPngTwoPartMin);

}  // namespace img
