#include <immintrin.h>
#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <algorithm>
#include <exception>
#include <functional>

#include "image/png_options.h"

#include "base/atomic_replace.h"
#include "base/parallel_for.h"
#include "image/image.h"
#include "image/internal.h"
#include "image/zlib_stream.h"

namespace img {
namespace {

// PNG filter types.
enum : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAvg = 3, kPaeth = 4 };

// Picks the neighbour (a left, b above, c above left) closest to a + b - c. For a=10, b=20, c=12
// the estimate is 18, the distances are 8, 2 and 6, and the result is b=20. Ties prefer a, then b;
// a decoder repeats this choice, so the order is part of the format.
inline uint8_t PaethPredict(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Sum of the filtered bytes read as signed values, the usual cost of a filter.
inline uint32_t Cost(const uint8_t* f, size_t n) {
  uint32_t sum = 0;
  // Byte 255 counts as 1 and byte 128 as 128: abs works on an int, so -128 doesn't overflow.
  for (size_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(std::abs(static_cast<int8_t>(f[i])));
  return sum;
}

// Filters one RGBA row into out[0] (type) and out[1..]; picks, per row, whichever
// of Sub, Up, Average and Paeth gives the smallest cost (the first on a tie).
void FilterRowScalar(const uint8_t* row, const uint8_t* prev, size_t n, uint8_t* out,
                     std::vector<uint8_t>& scratch) {
  // The caller passes the same vector for each row of a range, so later rows reuse its storage.
  scratch.resize(n * 4);
  uint8_t* sub = scratch.data();
  uint8_t* up = sub + n;
  uint8_t* avg = up + n;
  uint8_t* paeth = avg + n;
  for (size_t i = 0; i < n; ++i) {
    // Four bytes back is the same channel of the previous pixel; the first pixel has no left
    // neighbour and uses 0.
    const int a = i >= 4 ? row[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
    sub[i] = static_cast<uint8_t>(row[i] - a);
    up[i] = static_cast<uint8_t>(row[i] - b);
    avg[i] = static_cast<uint8_t>(row[i] - ((a + b) >> 1));
    paeth[i] = static_cast<uint8_t>(row[i] - PaethPredict(a, b, c));
  }
  const uint8_t* best = sub;
  uint8_t type = kSub;
  uint32_t best_cost = Cost(sub, n);
  const std::pair<uint8_t, const uint8_t*> others[] = {{kUp, up}, {kAvg, avg}, {kPaeth, paeth}};
  for (auto [t, f] : others) {
    uint32_t c = Cost(f, n);
    // The strict comparison keeps the earlier filter on a tie, as the AVX2 version does.
    if (c < best_cost) best_cost = c, best = f, type = t;
  }
  out[0] = type;
  std::memcpy(out + 1, best, n);
}

// Lets single functions use AVX2 while the rest is built for the baseline processor; call them
// only when kAvx2 is true.
#define VREN_AVX2 __attribute__((target("avx2")))

// Adds the magnitudes of sixteen signed bytes to two 64-bit sums, one per eight bytes. The
// magnitude of -128 stays 0x80, which the unsigned sum reads as 128, matching Cost.
VREN_AVX2 inline __m128i AbsSum(__m128i acc, __m128i v) {
  return _mm_add_epi64(acc, _mm_sad_epu8(_mm_abs_epi8(v), _mm_setzero_si128()));
}

// The same choice, sixteen bytes at a time. `row` and `prev` have four readable
// zero bytes before them (the pixel left of the first).
VREN_AVX2 void FilterRowAvx2(const uint8_t* row, const uint8_t* prev, size_t n, uint8_t* out,
                             std::vector<uint8_t>& scratch) {
  scratch.resize(n * 4 + 64);
  uint8_t* cand[4] = {scratch.data(), scratch.data() + n + 16, scratch.data() + 2 * n + 32,
                      scratch.data() + 3 * n + 48};
  __m128i cost[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                     _mm_setzero_si128()};
  const __m128i one = _mm_set1_epi8(1);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i x = load(row + i), a = load(row + i - 4), b = load(prev + i),
                  c = load(prev + i - 4);
    const __m128i sub = _mm_sub_epi8(x, a), up = _mm_sub_epi8(x, b);
    // _mm_avg_epu8 rounds up, but PNG's Average rounds down, so 1 is taken off where a + b is odd.
    // For a=3, b=4 the average is 4, the low bit of a ^ b is 1, and the result is 3.
    const __m128i avg_floor = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    const __m128i avg = _mm_sub_epi8(x, avg_floor);
    // The Paeth distances reach 510, so they are computed in 16-bit lanes.
    const __m256i a16 = _mm256_cvtepu8_epi16(a), b16 = _mm256_cvtepu8_epi16(b),
                  c16 = _mm256_cvtepu8_epi16(c);
    // With p = a + b - c, p - a is b - c, p - b is a - c, and p - c is the sum of the two.
    const __m256i bc = _mm256_sub_epi16(b16, c16), ac = _mm256_sub_epi16(a16, c16);
    const __m256i pa = _mm256_abs_epi16(bc), pb = _mm256_abs_epi16(ac),
                  pc = _mm256_abs_epi16(_mm256_add_epi16(bc, ac));
    const __m256i smallest = _mm256_min_epi16(pa, _mm256_min_epi16(pb, pc));
    // Starts from c, then overwrites with b and last with a, so ties resolve in PaethPredict's
    // order.
    __m256i pred = _mm256_blendv_epi8(c16, b16, _mm256_cmpeq_epi16(pb, smallest));
    pred = _mm256_blendv_epi8(pred, a16, _mm256_cmpeq_epi16(pa, smallest));
    // The pack works within 128-bit halves and leaves the wanted bytes in quadwords 0 and 2; the
    // permute brings them together in the low half.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(pred, pred), 0x08);
    const __m128i paeth = _mm_sub_epi8(x, _mm256_castsi256_si128(packed));
    const __m128i v[4] = {sub, up, avg, paeth};
    for (int k = 0; k < 4; ++k) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cand[k] + i), v[k]);
      cost[k] = AbsSum(cost[k], v[k]);
    }
  }
  uint32_t total[4];
  for (int k = 0; k < 4; ++k) {
    total[k] = static_cast<uint32_t>(_mm_cvtsi128_si64(cost[k]) +
                                     _mm_cvtsi128_si64(_mm_unpackhi_epi64(cost[k], cost[k])));
  }
  // The last n % 16 bytes, or the whole row if it is under four pixels wide. The index i - 4 may
  // reach into the zero bytes before the row.
  for (; i < n; ++i) {
    const int a = row[i - 4], b = prev[i], c = prev[i - 4];
    const uint8_t v[4] = {static_cast<uint8_t>(row[i] - a), static_cast<uint8_t>(row[i] - b),
                          static_cast<uint8_t>(row[i] - ((a + b) >> 1)),
                          static_cast<uint8_t>(row[i] - PaethPredict(a, b, c))};
    for (int k = 0; k < 4; ++k) {
      cand[k][i] = v[k];
      total[k] += static_cast<uint32_t>(std::abs(static_cast<int8_t>(v[k])));
    }
  }
  int best = 0;
  for (int k = 1; k < 4; ++k) {
    if (total[k] < total[best]) best = k;
  }
  // Works because the candidates are stored in the order of the type values 1 to 4.
  out[0] = static_cast<uint8_t>(kSub + best);
  std::memcpy(out + 1, cand[best], n);
}

const bool kAvx2 = detail::HaveAvx2();

// Share of the rows the first of two deflate threads takes: that thread also
// inflates its output once to find where its last block starts (about a tenth of
// the deflate time at level 6).
constexpr double kFirstPartShare = 0.48;

// Writes the length, type, data and CRC. The CRC covers type and data but not the length, so
// `start` is taken after the length has gone out.
void PutChunk(Bytes& out, const char* type, const uint8_t* data, size_t n) {
  detail::PutBigEndian32(out, static_cast<uint32_t>(n));
  const size_t start = out.size();
  out.Append(reinterpret_cast<const uint8_t*>(type), 4);
  out.Append(data, n);
  detail::PutBigEndian32(out, libdeflate_crc32(0, out.data() + start, n + 4));
}

}  // namespace

Bytes EncodePng(const Image& image, int level, int threads, size_t two_part_min) {
  if (image.width < 1 || image.height < 1) {
    throw ImageError("PNG encode: an image of " + std::to_string(image.width) + "x" +
                     std::to_string(image.height) + " pixels cannot be written as PNG");
  }
  const size_t row = static_cast<size_t>(image.width) * 4;
  const size_t stride = row + 1;
  const int h = image.height;
  Bytes filtered = detail::AllocUninit(stride * h, "PNG encode");
  auto filter = [&](int y0, int y1) {
    // Rows are copied behind four zero bytes, the pixel left of the first.
    std::vector<uint8_t> scratch, pad_a(row + 4, 0), pad_b(row + 4, 0);
    uint8_t* cur = pad_a.data() + 4;
    uint8_t* prev = pad_b.data() + 4;
    if (y0 > 0) std::memcpy(prev, image.Row(y0 - 1), row);
    for (int y = y0; y < y1; ++y) {
      std::memcpy(cur, image.Row(y), row);
      uint8_t* out = filtered.data() + stride * y;
      if (kAvx2) {
        FilterRowAvx2(cur, prev, row, out, scratch);
      } else {
        FilterRowScalar(cur, prev, row, out, scratch);
      }
      std::swap(cur, prev);
    }
  };

  // Large images deflate in two parts, on two threads where the process may use
  // two; the first part is a little smaller because its thread then scans its output
  // for the join. The parts are the same whatever the threads, so the file's bytes
  // do not depend on how many a process has (the window and the commands write the
  // same bytes). Each part's rows are filtered by the thread that deflates them,
  // right before: no pass over all rows first.
  Bytes stream;
  const size_t total = filtered.size();
  if (threads > 1 && h >= 2 && total >= two_part_min) {
    const int split_row = std::clamp(static_cast<int>(h * kFirstPartShare + 0.5), 1, h - 1);
    stream = detail::ZlibCompressInTwo(
        filtered.data(), total, stride * split_row, level, base::MaxThreads() > 1,
        [&](int part) { part == 0 ? filter(0, split_row) : filter(split_row, h); });
  } else if (threads > 1) {
    base::ParallelFor(h, double(row) * h * 8, filter);
  } else {
    filter(0, h);
  }
  if (stream.empty()) stream = detail::ZlibCompress(filtered.data(), total, level);

  Bytes out;
  out.reserve(8 + 25 + stream.size() + stream.size() / (1 << 20) * 12 + 64);
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.Append(kSignature, sizeof kSignature);
  uint8_t ihdr[13] = {};
  for (int i = 0; i < 4; ++i) {
    ihdr[i] = static_cast<uint8_t>(static_cast<uint32_t>(image.width) >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(image.height) >> (24 - 8 * i));
  }
  ihdr[8] = 8;  // bits per sample
  ihdr[9] = 6;  // RGBA
  PutChunk(out, "IHDR", ihdr, sizeof ihdr);
  for (size_t pos = 0; pos < stream.size(); pos += 1 << 20) {
    PutChunk(out, "IDAT", stream.data() + pos, std::min<size_t>(stream.size() - pos, 1 << 20));
  }
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

Bytes EncodePng(const Image& image) {
  return EncodePng(image, 6, 2, kPngTwoPartMin);
}

// Encoding finishes before the file is touched, so an image that can't be encoded leaves `path` as
// it was. File errors reach the caller as ImageError too.
void SavePng(const Image& image, const std::filesystem::path& path) {
  const Bytes bytes = EncodePng(image);
  try {
    base::ReplaceFile(path, bytes);
  } catch (const base::IoError& e) {
    throw ImageError(e.what());
  }
}

}  // namespace img
