// Lanczos resampling of one axis with the reference's exact integer arithmetic.
#pragma once

#include <cstddef>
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
  // The fixed-point weights once more, for the vector horizontal pass: split for 16-bit
  // multiplies, k = hi * 2^11 + lo with 0 <= lo < 2^11, and padded with zero weights to
  // whole steps of four pixels. Output pixel i reads the input pixels pair_lo[i] ..
  // pair_lo[i] + 4 * ceil(n[i] / 4) - 1, all inside the row (pair_lo[i] is lo[i], moved
  // left where the padding would pass the row's end). Its weights are `pair_stride`
  // words from i * pair_stride: for each pair of those pixels (j, j + 1), the lo halves
  // of both in one word (j in the low 16 bits), then the hi halves. Filled by the
  // resampler for its vector horizontal pass only, and only when a row holds a whole
  // padded kernel (LanczosKernel leaves it empty).
  static constexpr int kLoBits = 11;
  int pair_stride = 0;
  std::vector<int> pair_lo;
  std::vector<uint32_t> pairs;
};
Kernel LanczosKernel(int in_size, int out_size);

// Resamples 8-bit pixels of `channels` interleaved bytes: horizontal pass first
// (only if the width changes), its result rounded to 8 bits, then the vertical pass
// (only if the height changes). Both sizes must differ from the source in at least
// one axis; dst holds out_w * out_h * channels bytes. With `premultiply` (4
// channels only) the source's colours are premultiplied by its alpha first and the
// result is un-premultiplied (as Unpremultiply does) before it is stored.
void Resample8(const uint8_t* src, int w, int h, int channels, uint8_t* dst, int out_w, int out_h,
               bool premultiply = false);

// Un-premultiplies `n` pixels of `channels` bytes whose last byte is alpha, in
// place: each colour c becomes 255 * c / a clipped to 255, for alphas 1 .. 254; an
// alpha of 0 or 255 keeps the colours.
void Unpremultiply(uint8_t* px, size_t n, int channels);

// The same for 32-bit integer grey, with double weights and rounding half away
// from zero after each pass (no clipping).
void Resample32(const int32_t* src, int w, int h, int32_t* dst, int out_w, int out_h);

}  // namespace img::detail
