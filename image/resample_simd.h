// Vectorised resampling loops, used when the processor has AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/resample.h"

namespace img::detail {

bool HaveAvx2();
// Premultiplies n RGBA pixels.
void PremultiplyRowAvx2(const uint8_t* src, uint8_t* dst, int n);
// One row of the horizontal pass for 4 channels.
void HorizontalRow4Avx2(const uint8_t* src_row, const Kernel& kx, uint8_t* dst_row);
// One output row of the vertical pass: sum of k[j] * rows[j], row_bytes wide.
void VerticalRowAvx2(const uint8_t* const* rows, const int32_t* k, int n, size_t row_bytes,
                     uint8_t* dst);

}  // namespace img::detail
