/*
 * Resizes rasters with a three-lobe Lanczos filter in two separable passes, horizontal before
 * vertical. LanczosKernel gives each output position a window of input positions and its weights,
 * once as doubles and once in fixed point. Resample8 uses the fixed-point weights on interleaved
 * bytes, splits the rows over ParallelFor, and can premultiply by alpha before filtering and
 * divide it out afterwards. Resample32 uses the doubles on single-channel integers, on the calling
 * thread. AddPairs must run on a horizontal kernel before Horizontal sees it, because a filled
 * pairs array is what selects the vector loop there.
 */
#include "image/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/parallel_for.h"
#include "image/image.h"
#include "image/internal.h"
#include "image/resample_simd.h"

namespace img::detail {
namespace {

double Sinc(double x) {
  // The limit at zero; 0/0 would give a NaN that spreads through the weight sum to the whole
  // window.
  if (x == 0.0) return 1.0;
  x = x * std::numbers::pi;
  return std::sin(x) / x;
}

double Lanczos(double x) {
  if (-3.0 <= x && x < 3.0) return Sinc(x) * Sinc(x / 3);
  return 0.0;
}

// Callers start acc at half a unit, so the shift rounds to nearest. The negative lobes can push a
// sum outside 0..255, and both ends are tested before the narrowing cast because 300, for example,
// would wrap to 44.
inline uint8_t Clip8(int32_t acc) {
  if (acc >= (1 << kPrecisionBits << 8)) return 255;
  if (acc <= 0) return 0;
  return static_cast<uint8_t>(acc >> kPrecisionBits);
}

// Rows [y0, y1) of the horizontal pass.
template <int C>
void HorizontalRows(const uint8_t* src, int w, const Kernel& kx, uint8_t* dst, int y0, int y1) {
  const int out_w = kx.out_size;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * w * C;
    // Source rows count from the top of the image, but dst begins at row y0.
    uint8_t* d = dst + static_cast<size_t>(y - y0) * out_w * C;
    for (int x = 0; x < out_w; ++x) {
      const int32_t* k = kx.k.data() + static_cast<size_t>(x) * kx.ksize;
      const uint8_t* p = s + static_cast<size_t>(kx.lo[x]) * C;
      const int n = kx.n[x];
      int32_t acc[C];
      for (int c = 0; c < C; ++c) acc[c] = 1 << (kPrecisionBits - 1);
      for (int j = 0; j < n; ++j) {
        for (int c = 0; c < C; ++c) acc[c] += p[j * C + c] * k[j];
      }
      // Rounded and clipped to bytes already here, so a following vertical pass works on 8-bit
      // values.
      for (int c = 0; c < C; ++c) d[x * C + c] = Clip8(acc[c]);
    }
  }
}

const bool kAvx2 = HaveAvx2();

// 255 * c / a clipped to 255, for a in 1..254; a of 0 or 255 keeps c.
struct UnpremultiplyTable {
  std::array<uint8_t, 256 * 256> t;  // [a * 256 + c]
  UnpremultiplyTable() {
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned c = 0; c < 256; ++c) {
        // The minimum is taken before narrowing, for colours above their alpha: c = 200 with a =
        // 100 gives 510, stored as 255. The division truncates: c = 64 with a = 128 gives 127.
        t[a * 256 + c] = (a == 0 || a == 255) ? static_cast<uint8_t>(c)
                                              : static_cast<uint8_t>(std::min(255u, 255 * c / a));
      }
    }
  }
};

const uint8_t* UnpremultiplyBytes() {
  // Built on the first call; the language makes other threads arriving meanwhile wait until it is
  // complete.
  static const UnpremultiplyTable table;
  return table.t.data();
}

// Scales colour by alpha so that a transparent pixel's colour does not bleed into its neighbours
// when they are averaged.
void PremultiplyRow(const uint8_t* src, uint8_t* dst, int n) {
  if (kAvx2) return PremultiplyRowAvx2(src, dst, n);
  for (int i = 0; i < n; ++i, src += 4, dst += 4) {
    const unsigned a = src[3];
    dst[0] = MulDiv255(src[0], a), dst[1] = MulDiv255(src[1], a), dst[2] = MulDiv255(src[2], a);
    dst[3] = static_cast<uint8_t>(a);
  }
}

// The horizontal kernel as the vector loop reads it (Kernel::pairs); only that loop
// needs it, so only a horizontal kernel on a processor with AVX2 gets it, and only
// when a row holds every output pixel's padded taps.
void AddPairs(Kernel& kr) {
  if (!kAvx2) return;
  for (int xx = 0; xx < kr.out_size; ++xx) {
    // Tap counts are rounded up to a multiple of four, so 6 taps need 8 pixels. Returning here
    // leaves pairs empty, which sends Horizontal to the scalar loop.
    if ((kr.n[xx] + 3) / 4 * 4 > kr.in_size) return;
  }
  kr.pair_stride = (kr.ksize + 3) / 4 * 4;
  kr.pair_lo.resize(kr.out_size);
  kr.pairs.assign(static_cast<size_t>(kr.out_size) * kr.pair_stride, 0);
  for (int xx = 0; xx < kr.out_size; ++xx) {
    const int padded = (kr.n[xx] + 3) / 4 * 4;
    // Near the right edge the padded window is moved left to end inside the row. With in_size 10,
    // lo 4 and n 6, padded is 8, first is 2 and offset is 2, so the weights still meet pixels 4 to
    // 9.
    const int first = std::min(kr.lo[xx], kr.in_size - padded);
    const int offset = kr.lo[xx] - first;  // zero weights before the kernel's own
    kr.pair_lo[xx] = first;
    const int32_t* k = kr.k.data() + static_cast<size_t>(xx) * kr.ksize;
    uint32_t* p = kr.pairs.data() + static_cast<size_t>(xx) * kr.pair_stride;
    for (int x = 0; x < kr.n[xx]; ++x) {
      const int j = x + offset;
      const auto lo = static_cast<uint32_t>(k[x] & ((1 << Kernel::kLoBits) - 1));
      // The high part keeps the sign: with 2 low bits, -5 would split into -2 and 3, as -2 * 4 + 3
      // = -5. Going through uint16_t stops the sign bits from spilling into the neighbouring tap's
      // half.
      const auto hi = static_cast<uint32_t>(static_cast<uint16_t>(k[x] >> Kernel::kLoBits));
      const int shift = j % 2 * 16;
      // Two taps share a pair of words, low parts in the first and high parts in the second. Tap 3
      // goes to the upper halves of p[2] and p[3]. The OR relies on the zero fill above.
      p[j / 2 * 2] |= lo << shift;
      p[j / 2 * 2 + 1] |= hi << shift;
    }
  }
}

// Source rows [y0, y1) through the horizontal pass into dst (row y0 first);
// `premultiply` (4 channels only) premultiplies each source row on the way.
void Horizontal(const uint8_t* src, int w, int channels, bool premultiply, const Kernel& kx,
                uint8_t* dst, int y0, int y1) {
  const size_t in_row = static_cast<size_t>(w) * channels;
  const size_t out_row = static_cast<size_t>(kx.out_size) * channels;
  if (channels == 4 && !kx.pairs.empty()) {  // two rows at a time
    std::vector<uint8_t> pre(premultiply ? in_row * 2 : 0);
    for (int y = y0; y < y1; y += 2) {
      // With an odd number of rows the last one is paired with itself, and both results go to the
      // same output row.
      const int next = std::min(y + 1, y1 - 1);
      const uint8_t* s0 = src + static_cast<size_t>(y) * in_row;
      const uint8_t* s1 = src + static_cast<size_t>(next) * in_row;
      if (premultiply) {
        PremultiplyRow(s0, pre.data(), w);
        PremultiplyRow(s1, pre.data() + in_row, w);
        s0 = pre.data();
        s1 = pre.data() + in_row;
      }
      HorizontalRows4Avx2(s0, s1, kx, dst + static_cast<size_t>(y - y0) * out_row,
                          dst + static_cast<size_t>(next - y0) * out_row);
    }
    return;
  }
  if (channels == 4 && premultiply) {
    std::vector<uint8_t> pre(in_row);
    for (int y = y0; y < y1; ++y) {
      PremultiplyRow(src + static_cast<size_t>(y) * in_row, pre.data(), w);
      // pre holds a single row, hence the range 0 to 1 instead of y.
      HorizontalRows<4>(pre.data(), w, kx, dst + static_cast<size_t>(y - y0) * out_row, 0, 1);
    }
    return;
  }
  switch (channels) {
    case 1:
      return HorizontalRows<1>(src, w, kx, dst, y0, y1);
    case 2:
      return HorizontalRows<2>(src, w, kx, dst, y0, y1);
    case 3:
      return HorizontalRows<3>(src, w, kx, dst, y0, y1);
    case 4:
      return HorizontalRows<4>(src, w, kx, dst, y0, y1);
  }
}

// Output rows [i0, i1) of the vertical pass; `src` row r is input row r + row_shift.
void VerticalRows(const uint8_t* src, size_t row_bytes, int row_shift, const Kernel& ky,
                  uint8_t* dst, int i0, int i1) {
  std::vector<const uint8_t*> rows(ky.ksize);
  std::vector<int32_t> acc(kAvx2 ? 0 : row_bytes);
  for (int i = i0; i < i1; ++i) {
    const int32_t* k = ky.k.data() + static_cast<size_t>(i) * ky.ksize;
    const int n = ky.n[i];
    for (int j = 0; j < n; ++j) {
      // For a buffer starting at input row 40, a window with lo 42 finds its tap j = 1 in buffer
      // row 3.
      rows[j] = src + static_cast<size_t>(ky.lo[i] + j - row_shift) * row_bytes;
    }
    uint8_t* d = dst + static_cast<size_t>(i) * row_bytes;
    if (kAvx2) {
      VerticalRowAvx2(rows.data(), k, n, row_bytes, d);
      continue;
    }
    std::fill(acc.begin(), acc.end(), 1 << (kPrecisionBits - 1));
    // Adds up whole rows one after another, so memory is read in sequence and not down columns.
    for (int j = 0; j < n; ++j) {
      const uint8_t* s = rows[j];
      const int32_t kj = k[j];
      int32_t* a = acc.data();
      for (size_t x = 0; x < row_bytes; ++x) a[x] += s[x] * kj;
    }
    for (size_t x = 0; x < row_bytes; ++x) d[x] = Clip8(acc[x]);
  }
}

}  // namespace

void Unpremultiply(uint8_t* px, size_t n, int channels) {
  const uint8_t* t = UnpremultiplyBytes();
  if (channels == 4 && kAvx2) return UnpremultiplyRowAvx2(px, n, t);
  for (size_t i = 0; i < n; ++i, px += channels) {
    // One table row per alpha value; the alpha byte itself is left unchanged.
    const uint8_t* row = t + px[channels - 1] * 256;
    for (int c = 0; c + 1 < channels; ++c) px[c] = row[px[c]];
  }
}

Kernel LanczosKernel(int in_size, int out_size) {
  Kernel kr;
  kr.in_size = in_size;
  kr.out_size = out_size;
  const double scale = static_cast<double>(in_size) / out_size;
  // Shrinking widens the filter to cover all the input; enlarging keeps it at three pixels a side.
  // From 100 to 50, scale is 2, support 6 and ksize 13; from 50 to 100, support is 3 and ksize 7.
  const double filterscale = std::max(scale, 1.0);
  const double support = 3.0 * filterscale;
  kr.ksize = static_cast<int>(std::ceil(support)) * 2 + 1;
  kr.lo.resize(out_size);
  kr.n.resize(out_size);
  kr.w.assign(static_cast<size_t>(out_size) * kr.ksize, 0.0);
  kr.k.assign(kr.w.size(), 0);
  for (int xx = 0; xx < out_size; ++xx) {
    // The output pixel's centre in input coordinates. From 100 to 50, output 10 has centre 21 and
    // takes inputs 15 to 26.
    const double center = (xx + 0.5) * scale;
    const double ss = 1.0 / filterscale;
    int xmin = static_cast<int>(center - support + 0.5);
    if (xmin < 0) xmin = 0;
    int xmax = static_cast<int>(center + support + 0.5);
    if (xmax > in_size) xmax = in_size;
    xmax -= xmin;
    double* w = kr.w.data() + static_cast<size_t>(xx) * kr.ksize;
    double ww = 0.0;
    for (int x = 0; x < xmax; ++x) {
      w[x] = Lanczos((x + xmin - center + 0.5) * ss);
      ww += w[x];
    }
    int32_t* k = kr.k.data() + static_cast<size_t>(xx) * kr.ksize;
    for (int x = 0; x < xmax; ++x) {
      // Makes the weights sum to one, so flat areas keep their value even where the image edge
      // cuts the window short.
      if (ww != 0.0) w[x] /= ww;
      // The cast truncates toward zero, so half is added away from zero: -2.7 becomes -3.2, then
      // -3.
      k[x] = w[x] < 0 ? static_cast<int32_t>(-0.5 + w[x] * (1 << kPrecisionBits))
                      : static_cast<int32_t>(0.5 + w[x] * (1 << kPrecisionBits));
    }
    kr.lo[xx] = xmin;
    kr.n[xx] = xmax;
  }
  return kr;
}

void Resample8(const uint8_t* src, int w, int h, int channels, uint8_t* dst, int out_w, int out_h,
               bool premultiply) {
  premultiply = premultiply && channels == 4;
  const bool horiz = out_w != w, vert = out_h != h;
  if (horiz && !vert) {
    Kernel kx = LanczosKernel(w, out_w);
    AddPairs(kx);
    base::ParallelFor(h, double(h) * out_w * channels * kx.ksize, [&](int y0, int y1) {
      uint8_t* rows = dst + static_cast<size_t>(y0) * out_w * channels;
      Horizontal(src, w, channels, premultiply, kx, rows, y0, y1);
      if (premultiply) Unpremultiply(rows, static_cast<size_t>(y1 - y0) * out_w, 4);
    });
    return;
  }
  // Output rows go in bands: each band's source rows are premultiplied and/or
  // resampled horizontally into a small buffer that stays in cache, then the band
  // is resampled vertically. (Rows shared by two bands are made once on each
  // thread: the bands of one thread follow each other.)
  Kernel ky = LanczosKernel(h, out_h);
  Kernel kx;
  if (horiz) {
    kx = LanczosKernel(w, out_w);
    AddPairs(kx);
  }
  const size_t row = static_cast<size_t>(out_w) * channels;
  // Aims at about 128 source rows per band: halving the height gives 64 output rows. The limits
  // keep strong reductions from making tiny bands and enlargements from making huge ones.
  const int band = std::clamp(static_cast<int>(128.0 * out_h / h), 16, 256);
  const double work = double(out_h) * row * ky.ksize + (horiz ? double(h) * row * kx.ksize : 0);
  base::ParallelFor(out_h, work, [&](int i0, int i1) {
    // buf holds the source rows [have0, have1) as the vertical pass reads them; rows a
    // band shares with the one before it are kept, not made again.
    std::vector<uint8_t> buf;
    int have0 = 0, have1 = 0;
    for (int b0 = i0; b0 < i1; b0 += band) {
      const int b1 = std::min(b0 + band, i1);
      // Neither end of the window moves backwards as the output row grows, so the first row's
      // start and the last row's end bound the band.
      const int r0 = ky.lo[b0], r1 = ky.lo[b1 - 1] + ky.n[b1 - 1];
      const uint8_t* vsrc = src;
      int shift = 0;
      if (horiz || premultiply) {
        int from = r0;  // the first row to make
        if (r0 >= have0 && r0 < have1) {
          // With rows [0, 70) held and [60, 134) wanted, rows 60 to 69 move to the front and only
          // 70 to 133 are made. This must precede the resize, which could cut off the kept rows
          // when the band is shorter.
          std::memmove(buf.data(), buf.data() + (r0 - have0) * row, (have1 - r0) * row);
          from = have1;
        }
        buf.resize(row * (r1 - r0));
        uint8_t* out = buf.data() + (from - r0) * row;
        if (horiz) {
          Horizontal(src, w, channels, premultiply, kx, out, from, r1);
        } else {
          for (int y = from; y < r1; ++y) {
            // Reached only when the width is unchanged, so row is the source row size too.
            PremultiplyRow(src + y * row, out + (y - from) * row, w);
          }
        }
        have0 = r0;
        have1 = r1;
        vsrc = buf.data();
        shift = r0;
      }
      VerticalRows(vsrc, row, shift, ky, dst, b0, b1);
      // Alpha can be divided out only after the last pass, and only on this band's rows, which no
      // other band writes.
      if (premultiply) Unpremultiply(dst + b0 * row, static_cast<size_t>(b1 - b0) * out_w, 4);
    }
  });
}

namespace {

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
inline int32_t RoundUp(double f) {
  return static_cast<int32_t>(f >= 0.0 ? std::floor(f + 0.5F) : -std::floor(std::fabs(f) + 0.5F));
}

}  // namespace

void Resample32(const int32_t* src, int w, int h, int32_t* dst, int out_w, int out_h) {
  const bool horiz = out_w != w, vert = out_h != h;
  std::vector<int32_t> tmp;
  const int32_t* vsrc = src;
  int first = 0;
  Kernel ky;
  if (vert) ky = LanczosKernel(h, out_h);
  if (horiz) {
    Kernel kx = LanczosKernel(w, out_w);
    int last = h;
    if (vert) {
      // Only the source rows that the vertical windows reach are resampled, which is why ky is
      // built before this pass.
      first = ky.lo[0];
      last = ky.lo[out_h - 1] + ky.n[out_h - 1];
    }
    int32_t* out = dst;
    if (vert) {
      tmp.resize(static_cast<size_t>(out_w) * (last - first));
      out = tmp.data();
    }
    for (int y = first; y < last; ++y) {
      const int32_t* s = src + static_cast<size_t>(y) * w;
      int32_t* d = out + static_cast<size_t>(y - first) * out_w;
      for (int x = 0; x < out_w; ++x) {
        const double* k = kx.w.data() + static_cast<size_t>(x) * kx.ksize;
        double ss = 0.0;
        for (int j = 0; j < kx.n[x]; ++j) ss += s[kx.lo[x] + j] * k[j];
        d[x] = RoundUp(ss);
      }
    }
    if (!vert) return;
    vsrc = tmp.data();
  }
  const int vw = out_w;  // the width is final by now
  for (int i = 0; i < out_h; ++i) {
    const double* k = ky.w.data() + static_cast<size_t>(i) * ky.ksize;
    int32_t* d = dst + static_cast<size_t>(i) * vw;
    for (int x = 0; x < vw; ++x) {
      double ss = 0.0;
      for (int j = 0; j < ky.n[i]; ++j) {
        // tmp starts at source row first; without a horizontal pass first is 0 and vsrc is the
        // source itself.
        ss += vsrc[static_cast<size_t>(ky.lo[i] + j - first) * vw + x] * k[j];
      }
      d[x] = RoundUp(ss);
    }
  }
}

}  // namespace img::detail
