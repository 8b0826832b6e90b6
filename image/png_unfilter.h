// Reversing the PNG row filters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace img::detail {

// `filtered` holds `height` rows of a filter-type byte and `row_bytes` filtered
// bytes; writes the unfiltered rows (row_bytes each) to `out`. `bpp` is the bytes
// per complete pixel (1 for sub-byte depths). False on an unknown filter type.
// `out` may be `filtered` itself: each row lands below the bytes still to be read,
// so a decoder needs no second buffer for the picture.
bool Unfilter(const uint8_t* filtered, size_t row_bytes, int height, int bpp, uint8_t* out);

}  // namespace img::detail
