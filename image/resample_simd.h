// Vectorised resampling loops, used when the processor has AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/internal.h"
#include "image/resample.h"

namespace img::detail {

// Premultiplies n RGBA pixels.
void PremultiplyRowAvx2(const uint8_t* src, uint8_t* dst, int n);
// Two rows of the horizontal pass for 4 channels, with the kernel's pairs (which
// must be there): src0 into dst0 and src1 into dst1 (the same row twice is allowed).
void HorizontalRows4Avx2(const uint8_t* src0, const uint8_t* src1, const Kernel& kx, uint8_t* dst0,
                         uint8_t* dst1);
// Un-premultiplies n RGBA pixels in place with `table` ([a * 256 + c], as
// Unpremultiply's); runs of pixels that keep their colours (alpha 0 or 255) cost
// little.
void UnpremultiplyRowAvx2(uint8_t* px, size_t n, const uint8_t* table);
// One output row of the vertical pass: sum of k[j] * rows[j], row_bytes wide.
void VerticalRowAvx2(const uint8_t* const* rows, const int32_t* k, int n, size_t row_bytes,
                     uint8_t* dst);

}  // namespace img::detail
