/*
 * Composites one straight-alpha RGBA picture over another, either into a new picture or in place
 * at an offset. Both entry points split the rows among parallel workers, and each worker passes
 * runs of pixels to one kernel, which picks the scalar or the AVX2 loop. The two loops share the
 * same fixed-point weights and rounding, so a change to the arithmetic in one has to be made in
 * the other and in the weight table. The vector loop also leans on the scalar one for the pixels
 * before its first aligned block and after its last full one.
 */
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/parallel_for.h"
#include "image/image.h"
#include "image/internal.h"

namespace img {
namespace {

// The compositing formula, in 7-bit fixed point: the source's colour weight is
// coef1 / (255 * 128) with coef1 = sa * 255 * 255 * 128 / (sa * 255 + da * (255 - sa)).
constexpr uint32_t kPrecision = 7;
// The two colour weights add up to this, 32640, which still fits a signed 16-bit lane; one more
// bit of precision would overflow the vector multiply.
constexpr uint32_t kOne = 255u << kPrecision;

// Expects the rounding half to be in t already, unlike Div255Shift8, which adds it itself.
inline uint8_t Div255Shift(uint32_t t) {
  return static_cast<uint8_t>((((t >> 8) + t) >> 8) >> kPrecision);
}

void OverScalar(const uint8_t* d, const uint8_t* s, uint8_t* o, size_t n) {
  for (size_t i = 0; i < n; ++i, d += 4, s += 4, o += 4) {
    const uint32_t sa = s[3];
    // Keeps the destination's colour exactly, and avoids a division by zero when both alphas are
    // 0.
    if (sa == 0) {
      o[0] = d[0], o[1] = d[1], o[2] = d[2], o[3] = d[3];
      continue;
    }
    const uint32_t outa255 = sa * 255 + d[3] * (255 - sa);
    // The product peaks at 255 * 255 * 255 * 128, about 2.12e9, so it fits 32 bits. For sa = 128
    // over da = 255, outa255 is 65025, coef1 16384 and coef2 16256; white over black then gives
    // 128.
    const uint32_t coef1 = sa * 255 * 255 * (1u << kPrecision) / outa255;
    const uint32_t coef2 = kOne - coef1;
    const uint32_t half = 0x80u << kPrecision;
    for (int c = 0; c < 3; ++c) o[c] = Div255Shift(s[c] * coef1 + d[c] * coef2 + half);
    const uint32_t t = outa255 + 0x80;
    o[3] = static_cast<uint8_t>(((t >> 8) + t) >> 8);
  }
}

// coef1 | coef2 << 16 for each sa * 256 + da (sa > 0).
const uint32_t* CoefTable() {
  // Built on first use; the language makes this initialisation thread-safe, so concurrent workers
  // can share the table. Entries for sa = 0 stay 0.
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(256 * 256);
    for (uint32_t sa = 1; sa < 256; ++sa) {
      for (uint32_t da = 0; da < 256; ++da) {
        const uint32_t coef1 = sa * 255 * 255 * (1u << kPrecision) / (sa * 255 + da * (255 - sa));
        t[sa * 256 + da] = coef1 | (kOne - coef1) << 16;
      }
    }
    return t;
  }();
  return table.data();
}

// Enables these instructions for single functions only, so they may run only after the processor
// check.
#define VREN_AVX2 __attribute__((target("avx2,fma")))

VREN_AVX2 inline __m256i Div255Shift8(__m256i t) {
  t = _mm256_add_epi32(t, _mm256_set1_epi32(0x80 << kPrecision));
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_srli_epi32(t, 8), t), 8 + kPrecision);
}

// Eight pixels at a time; the weights come from a table indexed by both alphas.
VREN_AVX2 void OverAvx2(const uint8_t* d, const uint8_t* s, uint8_t* o, size_t n) {
  const uint32_t* coef_table = CoefTable();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ff = _mm256_set1_epi32(255);
  // Scalar up to a 32-byte aligned output, then streaming stores: the result is
  // not read back soon, and its cache lines need not be fetched first.
  size_t i = 0;
  while (i < n && (reinterpret_cast<uintptr_t>(o + i * 4) & 31) != 0) ++i;
  // Streaming stores fault on unaligned addresses. If o is not even 4-byte aligned, i reaches n
  // and this call does all the work.
  OverScalar(d, s, o, i);
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
    const __m256i sa = _mm256_srli_epi32(sv, 24);
    const __m256i sa_zero = _mm256_cmpeq_epi32(sa, zero);
    const int zero_bits = _mm256_movemask_ps(_mm256_castsi256_ps(sa_zero));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i * 4));
    __m256i* out = reinterpret_cast<__m256i*>(o + i * 4);
    if (zero_bits == 0xff) {
      _mm256_stream_si256(out, dv);
      continue;
    }
    // An opaque source has weights 32640 and 0, so copying it equals the full formula.
    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(sa, ff))) == 0xff) {
      _mm256_stream_si256(out, sv);
      continue;
    }
    const __m256i da = _mm256_srli_epi32(dv, 24);
    const __m256i colour_coefs = _mm256_i32gather_epi32(
        reinterpret_cast<const int*>(coef_table), _mm256_or_si256(_mm256_slli_epi32(sa, 8), da), 4);
    // The alpha lane takes the same path with weights 255 * 128 and (255 - sa) * 128:
    // 128 * outa255 rounded as the colours are gives exactly the alpha formula.
    const __m256i alpha_coefs =
        _mm256_or_si256(_mm256_set1_epi32(kOne), _mm256_slli_epi32(_mm256_sub_epi32(ff, sa), 23));
    const __m256i lo = _mm256_unpacklo_epi32(colour_coefs, alpha_coefs);  // C0 A0 C1 A1
    const __m256i hi = _mm256_unpackhi_epi32(colour_coefs, alpha_coefs);  // C2 A2 C3 A3
    // Pairs (s, d) of 16-bit channel values times pairs of weights.
    const __m256i s_lo = _mm256_unpacklo_epi8(sv, zero), s_hi = _mm256_unpackhi_epi8(sv, zero);
    const __m256i d_lo = _mm256_unpacklo_epi8(dv, zero), d_hi = _mm256_unpackhi_epi8(dv, zero);
    // Each 32-bit lane becomes s * coef1 + d * coef2 for one channel, at most 255 * 32640.
    __m256i r0 = _mm256_madd_epi16(_mm256_unpacklo_epi16(s_lo, d_lo),
                                   _mm256_shuffle_epi32(lo, 0x40));  // C0 C0 C0 A0
    __m256i r1 = _mm256_madd_epi16(_mm256_unpackhi_epi16(s_lo, d_lo),
                                   _mm256_shuffle_epi32(lo, 0xea));  // C1 C1 C1 A1
    __m256i r2 = _mm256_madd_epi16(_mm256_unpacklo_epi16(s_hi, d_hi),
                                   _mm256_shuffle_epi32(hi, 0x40));
    __m256i r3 = _mm256_madd_epi16(_mm256_unpackhi_epi16(s_hi, d_hi),
                                   _mm256_shuffle_epi32(hi, 0xea));
    r0 = Div255Shift8(r0), r1 = Div255Shift8(r1), r2 = Div255Shift8(r2), r3 = Div255Shift8(r3);
    // Unpacking and packing both work within 128-bit halves, so the pixels return to their
    // original order.
    __m256i res = _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
    // Pixels with sa = 0 fetched zero weights, which would blacken their colour; they take the
    // destination instead.
    res = _mm256_blendv_epi8(res, dv, sa_zero);
    _mm256_stream_si256(out, res);
  }
  // Streaming stores are weakly ordered; the fence puts them ahead of whatever this thread stores
  // next, such as a signal that its rows are done.
  _mm_sfence();
  OverScalar(d + i * 4, s + i * 4, o + i * 4, n - i);
}

// Still false if read before this initialiser has run, which merely selects the scalar loop.
const bool kAvx2 = detail::HaveAvx2();

}  // namespace

namespace detail {
void OverPixels(const uint8_t* d, const uint8_t* s, uint8_t* o, size_t n, bool vector) {
  if (vector && kAvx2) return OverAvx2(d, s, o, n);
  OverScalar(d, s, o, n);
}
}  // namespace detail

Image Over(const Image& dst, const Image& src) {
  if (dst.width != src.width || dst.height != src.height) {
    throw ImageError("Over: sizes differ: " + std::to_string(dst.width) + "x" +
                     std::to_string(dst.height) + " and " + std::to_string(src.width) + "x" +
                     std::to_string(src.height));
  }
  Image out;
  out.width = dst.width;
  out.height = dst.height;
  out.px = detail::AllocUninit(dst.px.size(), "Over");
  const size_t row = static_cast<size_t>(dst.width) * 4;
  base::ParallelFor(dst.height, double(dst.px.size()) * 2, [&](int y0, int y1) {
    // Rows lie without gaps, so a worker's whole range is handled as one run of pixels.
    const size_t off = row * y0;
    detail::OverPixels(dst.px.data() + off, src.px.data() + off, out.px.data() + off,
                       static_cast<size_t>(y1 - y0) * dst.width, true);
  });
  return out;
}

void OverAt(Image& dst, const Image& src, int x, int y) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // The sum is taken in 64 bits because x + src.width may exceed int. With x = -3, a source 10
  // wide and a destination 5 wide, columns 0 to 4 are painted from source columns 3 to 7.
  const auto x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + src.width, dst.width));
  const auto y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + src.height, dst.height));
  if (x0 >= x1 || y0 >= y1) return;
  const auto w = static_cast<size_t>(x1 - x0);
  base::ParallelFor(y1 - y0, double(w) * (y1 - y0) * 8, [&](int r0, int r1) {
    for (int r = y0 + r0; r < y0 + r1; ++r) {
      uint8_t* d = dst.Row(r) + static_cast<size_t>(x0) * 4;
      const uint8_t* s = src.Row(r - y) + static_cast<size_t>(x0 - x) * 4;
      // The destination is also the output. Clipped rows are not contiguous in memory, so each row
      // is its own call.
      detail::OverPixels(d, s, d, w, true);
    }
  });
}

}  // namespace img
