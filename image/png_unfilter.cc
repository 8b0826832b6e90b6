/*
 * Turns inflated PNG rows back into pixel bytes by undoing each row's filter. Unfilter goes from
 * the top row down, since a row may be predicted from the finished row above it, and sends each to
 * the four-byte SSE loop or the scalar one. Input and output may start at the same address: output
 * row y then begins y + 1 bytes before its filtered bytes, so writing stays behind reading.
 */
#include "image/png_unfilter.h"

#include <immintrin.h>

#include <cstdlib>
#include <cstring>

namespace img::detail {
namespace {

// Ties go to a, then b, then c, and UnfilterRgba must match. With a = 10, b = 20 and c = 12 the
// distances are 8, 2 and 6, so b is returned.
inline uint8_t Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// One row, any bytes per pixel; `prev` is the previous unfiltered row (zeros for
// the first row). `out` may lie below `f` in the same buffer: every byte of f is
// read before the byte of out at its position is written.
void UnfilterScalar(int type, const uint8_t* f, const uint8_t* prev, uint8_t* out, size_t n,
                    int bpp) {
  switch (type) {
    case 0:
      // The ranges can overlap when the buffer is shared, which rules out memcpy.
      std::memmove(out, f, n);
      return;
    case 1:
      for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(f[i] + (i >= size_t(bpp) ? out[i - bpp] : 0));
      }
      return;
    case 2:
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(f[i] + prev[i]);
      return;
    case 3:
      for (size_t i = 0; i < n; ++i) {
        // Held as int so that the sum keeps its ninth bit until it is halved: 255 and 255 average
        // to 255.
        const int a = i >= size_t(bpp) ? out[i - bpp] : 0;
        out[i] = static_cast<uint8_t>(f[i] + ((a + prev[i]) >> 1));
      }
      return;
    case 4:
      for (size_t i = 0; i < n; ++i) {
        const bool left = i >= size_t(bpp);
        out[i] = static_cast<uint8_t>(
            f[i] + Paeth(left ? out[i - bpp] : 0, prev[i], left ? prev[i - bpp] : 0));
      }
      return;
  }
}

#define VREN_SSE4 __attribute__((target("sse4.1,ssse3")))

// Widens to 16 bits so that sums and signed differences of bytes do not wrap.
VREN_SSE4 inline __m128i Load4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtepu8_epi16(_mm_cvtsi32_si128(v));
}

// The pack saturates, so callers mask to the low byte first: 200 + 100 must be stored as 44, not
// 255.
VREN_SSE4 inline void Store4(uint8_t* p, __m128i words) {
  const int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  std::memcpy(p, &v, 4);
}

// Four bytes per pixel, one pixel (four 16-bit lanes) per step.
VREN_SSE4 void UnfilterRgba(int type, const uint8_t* f, const uint8_t* prev, uint8_t* out,
                            size_t n) {
  const __m128i mask = _mm_set1_epi16(0xff);
  // a is the finished pixel to the left and c the one above that; both are zero at the start of a
  // row.
  __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
  // Types 0 and 2 would write nothing here, so the caller must send them to UnfilterScalar.
  switch (type) {
    case 1:
      for (size_t i = 0; i < n; i += 4) {
        a = _mm_and_si128(_mm_add_epi16(a, Load4(f + i)), mask);
        Store4(out + i, a);
      }
      return;
    case 3:
      for (size_t i = 0; i < n; i += 4) {
        const __m128i avg = _mm_srli_epi16(_mm_add_epi16(a, Load4(prev + i)), 1);
        a = _mm_and_si128(_mm_add_epi16(avg, Load4(f + i)), mask);
        Store4(out + i, a);
      }
      return;
    case 4:
      for (size_t i = 0; i < n; i += 4) {
        const __m128i b = Load4(prev + i);
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i pa = _mm_abs_epi16(bc), pb = _mm_abs_epi16(ac);
        const __m128i pc = _mm_abs_epi16(_mm_add_epi16(bc, ac));
        const __m128i smallest = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
        // a where pa is smallest, else b where pb is, else c.
        __m128i pred = _mm_blendv_epi8(c, b, _mm_cmpeq_epi16(pb, smallest));
        // Blended last so that a wins ties, as in Paeth.
        pred = _mm_blendv_epi8(pred, a, _mm_cmpeq_epi16(pa, smallest));
        // The pixel above becomes the upper-left one for the next step.
        c = b;
        a = _mm_and_si128(_mm_add_epi16(pred, Load4(f + i)), mask);
        Store4(out + i, a);
      }
      return;
  }
}

bool HaveSse4() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
}

const bool kSse4 = HaveSse4();

}  // namespace

// Returns false on a filter type above 4. Earlier rows are written by then, so a shared buffer no
// longer holds the original input.
bool Unfilter(const uint8_t* filtered, size_t row_bytes, int height, int bpp, uint8_t* out) {
  std::vector<uint8_t> zeros(row_bytes);
  const uint8_t* prev = zeros.data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* f = filtered + static_cast<size_t>(y) * (row_bytes + 1);
    uint8_t* o = out + static_cast<size_t>(y) * row_bytes;
    const int type = f[0];
    if (type > 4) return false;
    if (kSse4 && bpp == 4 && (type == 1 || type == 3 || type == 4)) {
      UnfilterRgba(type, f + 1, prev, o, row_bytes);
    } else {
      UnfilterScalar(type, f + 1, prev, o, row_bytes, bpp);
    }
    prev = o;
  }
  return true;
}

}  // namespace img::detail
