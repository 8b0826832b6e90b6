// AVX2 versions of the resampling loops. Exactly the integer arithmetic of the
// portable loops (32-bit products and sums), only several values at a time.
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "image/resample_simd.h"

namespace img::detail {

#define VREN_AVX2 __attribute__((target("avx2")))

bool HaveAvx2() {
  __builtin_cpu_init();  // may run before the library's own initialisation
  return __builtin_cpu_supports("avx2");
}

namespace {

// c * alpha / 255, rounded, on 16-bit lanes of two RGBA pixels per 128 bits.
VREN_AVX2 inline __m256i MulAlpha(__m256i c, __m256i alpha_words) {
  const __m256i a = _mm256_shuffle_epi8(c, alpha_words);
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(c, a), _mm256_set1_epi16(128));
  // ((t >> 8) + t) >> 8 is t * 257 >> 16 for every t below 2^16.
  const __m256i r = _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
  return _mm256_blend_epi16(r, c, 0x88);  // alpha stays
}

}  // namespace

VREN_AVX2 void PremultiplyRowAvx2(const uint8_t* src, uint8_t* dst, int n) {
  // Per 16-bit lane of 4 words (one pixel): broadcast the alpha word.
  const __m256i alpha_words =
      _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7, 6,
                       7, 14, 15, 14, 15, 14, 15, 14, 15);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
    __m256i lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v));
    __m256i hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1));
    __m256i packed = _mm256_packus_epi16(MulAlpha(lo, alpha_words), MulAlpha(hi, alpha_words));
    packed = _mm256_permute4x64_epi64(packed, 0xd8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), packed);
  }
  for (; i < n; ++i) {
    const unsigned a = src[i * 4 + 3];
    for (int c = 0; c < 3; ++c) {
      unsigned t = src[i * 4 + c] * a + 128;
      dst[i * 4 + c] = static_cast<uint8_t>(((t >> 8) + t) >> 8);
    }
    dst[i * 4 + 3] = static_cast<uint8_t>(a);
  }
}

// Sums of 16-bit products (pmaddwd) instead of 32-bit ones: each weight is split
// into k = hi * 2^11 + lo (Kernel::pairs), both halves multiply the same pixel words,
// and hi's sum is shifted back on at the end. Integer sums in any order are exact,
// and the padding weights are 0, so the result is the portable loop's to the bit.
// Each 128-bit lane holds one of the two rows, so both rows share every weight;
// four source pixels a step, their channels paired up (r_j, r_j+1, g_j, g_j+1, ...).
VREN_AVX2 void HorizontalRows4Avx2(const uint8_t* s0, const uint8_t* s1, const Kernel& kx,
                                   uint8_t* d0, uint8_t* d1) {
  const __m256i first_pair =
      _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4, -1, 1, -1,
                       5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
  const __m256i second_pair =
      _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1, 8, -1, 12, -1,
                       9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
  const __m256i half = _mm256_set1_epi32(1 << (kPrecisionBits - 1));
  const int out_w = kx.out_size;
  const uint32_t* kp = kx.pairs.data();
  for (int x = 0; x < out_w; ++x, kp += kx.pair_stride) {
    const size_t at = static_cast<size_t>(kx.pair_lo[x]) * 4;
    const uint8_t* p0 = s0 + at;
    const uint8_t* p1 = s1 + at;
    const int steps = (kx.n[x] + 3) / 4;
    __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
    for (int step = 0; step < steps; ++step, p0 += 16, p1 += 16) {
      const __m256i px = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p0))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1)), 1);
      const __m256i a = _mm256_shuffle_epi8(px, first_pair);
      const __m256i b = _mm256_shuffle_epi8(px, second_pair);
      const uint32_t* k = kp + step * 4;
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(a, _mm256_set1_epi32(static_cast<int>(k[0]))));
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(a, _mm256_set1_epi32(static_cast<int>(k[1]))));
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(b, _mm256_set1_epi32(static_cast<int>(k[2]))));
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(b, _mm256_set1_epi32(static_cast<int>(k[3]))));
    }
    __m256i acc =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(hi, Kernel::kLoBits), lo), half);
    acc = _mm256_srai_epi32(acc, kPrecisionBits);
    acc = _mm256_packus_epi16(_mm256_packs_epi32(acc, acc), acc);
    const int32_t out0 = _mm256_cvtsi256_si32(acc);
    const int32_t out1 = _mm_cvtsi128_si32(_mm256_extracti128_si256(acc, 1));
    __builtin_memcpy(d0 + x * 4, &out0, 4);
    __builtin_memcpy(d1 + x * 4, &out1, 4);
  }
}

namespace {

// ceil(2^24 / a): for 1 <= a <= 254 and c < a, 255 * c * m[a] >> 24 is 255 * c / a
// exactly, and the product fits 32 bits (checked for every pair).
constexpr std::array<uint32_t, 256> kReciprocals = [] {
  std::array<uint32_t, 256> m{};
  for (uint32_t a = 1; a < 256; ++a) m[a] = ((uint32_t{1} << 24) + a - 1) / a;
  return m;
}();

// One colour channel (the byte at kShift) of eight pixels un-premultiplied, in place
// of its byte: 255 where c >= a, else 255 * c / a.
template <int kShift>
VREN_AVX2 inline __m256i UnpremultiplyChannel(__m256i px, __m256i a, __m256i reciprocal) {
  const __m256i c = _mm256_and_si256(_mm256_srli_epi32(px, kShift), _mm256_set1_epi32(0xff));
  const __m256i n = _mm256_sub_epi32(_mm256_slli_epi32(c, 8), c);  // 255 * c
  const __m256i q = _mm256_srli_epi32(_mm256_mullo_epi32(n, reciprocal), 24);
  const __m256i clipped = _mm256_cmpgt_epi32(c, _mm256_sub_epi32(a, _mm256_set1_epi32(1)));
  return _mm256_slli_epi32(_mm256_blendv_epi8(q, _mm256_set1_epi32(255), clipped), kShift);
}

}  // namespace

// Eight pixels a step: their alphas' reciprocals gathered from a table, each channel
// multiplied by its own; steps whose eight alphas are all 0 or 255 are skipped.
VREN_AVX2 void UnpremultiplyRowAvx2(uint8_t* px, size_t n, const uint8_t* table) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i zero = _mm256_setzero_si256();
  const auto* reciprocals = reinterpret_cast<const int*>(kReciprocals.data());
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    auto* p = reinterpret_cast<__m256i*>(px + i * 4);
    const __m256i v = _mm256_loadu_si256(p);
    const __m256i alpha_bits = _mm256_and_si256(v, alpha);
    const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi32(alpha_bits, alpha),
                                         _mm256_cmpeq_epi32(alpha_bits, zero));
    if (_mm256_movemask_epi8(keep) == -1) continue;
    const __m256i a = _mm256_srli_epi32(v, 24);
    const __m256i reciprocal = _mm256_i32gather_epi32(reciprocals, a, 4);
    __m256i out = _mm256_or_si256(alpha_bits, UnpremultiplyChannel<0>(v, a, reciprocal));
    out = _mm256_or_si256(out, UnpremultiplyChannel<8>(v, a, reciprocal));
    out = _mm256_or_si256(out, UnpremultiplyChannel<16>(v, a, reciprocal));
    _mm256_storeu_si256(p, _mm256_blendv_epi8(out, v, keep));
  }
  for (; i < n; ++i) {
    uint8_t* q = px + i * 4;
    const uint8_t* row = table + q[3] * 256;
    q[0] = row[q[0]], q[1] = row[q[1]], q[2] = row[q[2]];
  }
}

VREN_AVX2 void VerticalRowAvx2(const uint8_t* const* rows, const int32_t* k, int n,
                               size_t row_bytes, uint8_t* d) {
  const __m256i half = _mm256_set1_epi32(1 << (kPrecisionBits - 1));
  size_t x = 0;
  for (; x + 32 <= row_bytes; x += 32) {
    __m256i a0 = half, a1 = half, a2 = half, a3 = half;
    for (int j = 0; j < n; ++j) {
      const __m256i kj = _mm256_set1_epi32(k[j]);
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[j] + x));
      const __m128i b0 = _mm256_castsi256_si128(b), b1 = _mm256_extracti128_si256(b, 1);
      a0 = _mm256_add_epi32(a0, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(b0), kj));
      a1 =
          _mm256_add_epi32(a1, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(b0, 8)), kj));
      a2 = _mm256_add_epi32(a2, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(b1), kj));
      a3 =
          _mm256_add_epi32(a3, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(b1, 8)), kj));
    }
    a0 = _mm256_srai_epi32(a0, kPrecisionBits);
    a1 = _mm256_srai_epi32(a1, kPrecisionBits);
    a2 = _mm256_srai_epi32(a2, kPrecisionBits);
    a3 = _mm256_srai_epi32(a3, kPrecisionBits);
    // packs/packus work within 128-bit lanes; the permutes restore the order.
    __m256i w01 = _mm256_permute4x64_epi64(_mm256_packs_epi32(a0, a1), 0xd8);
    __m256i w23 = _mm256_permute4x64_epi64(_mm256_packs_epi32(a2, a3), 0xd8);
    __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(w01, w23), 0xd8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), bytes);
  }
  for (; x < row_bytes; ++x) {
    int32_t acc = 1 << (kPrecisionBits - 1);
    for (int j = 0; j < n; ++j) acc += rows[j][x] * k[j];
    d[x] = acc <= 0                            ? 0
           : acc >= (1 << kPrecisionBits << 8) ? 255
                                               : static_cast<uint8_t>(acc >> kPrecisionBits);
  }
}

}  // namespace img::detail
