// Lanczos resampling of one axis with the reference's exact integer arithmetic.
#pragma once

#include <cstdint>
#include <vector>

namespace img::detail {

inline constexpr int kPrecisionBits = 22;  // fixed-point bits of the 8-bit weights

// The weights of one axis, in_size -> out_size pixels. Output pixel i reads the
// input pixels lo[i] .. lo[i] + n[i] - 1 with weights w (normalised, double) or k
// (fixed point, 2^22 = 1.0), each row of weights `ksize` long.
struct Kernel {
  int in_size = 0, out_size = 0, ksize = 0;
  std::vector<int> lo, n;
  std::vector<double> w;
  std::vector<int32_t> k;
  // The fixed-point weights once more, split for 16-bit multiplies: k = hi * 2^11 + lo
  // with 0 <= lo < 2^11. Per output pixel, `pair_stride` words: for each pair of
  // weights (j, j + 1), the lo halves of both in one word (j in the low 16 bits),
  // then the hi halves; a missing second weight is 0. Filled by the resampler for
  // its vector horizontal pass only (LanczosKernel leaves it empty).
  static constexpr int kLoBits = 11;
  int pair_stride = 0;
  std::vector<uint32_t> pairs;
};
Kernel LanczosKernel(int in_size, int out_size);

// Resamples 8-bit pixels of `channels` interleaved bytes: horizontal pass first
// (only if the width changes), its result rounded to 8 bits, then the vertical pass
// (only if the height changes). Both sizes must differ from the source in at least
// one axis; dst holds out_w * out_h * channels bytes. With `premultiply` (4
// channels only) the source's colours are premultiplied by its alpha first.
void Resample8(const uint8_t* src, int w, int h, int channels, uint8_t* dst, int out_w,
               int out_h, bool premultiply = false);

// The same for 32-bit integer grey, with double weights and rounding half away
// from zero after each pass (no clipping).
void Resample32(const int32_t* src, int w, int h, int32_t* dst, int out_w, int out_h);

}  // namespace img::detail
