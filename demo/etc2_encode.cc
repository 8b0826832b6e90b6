/*
 * Compresses an image block by block, searching for the encoding with the least squared error.
 * EncodeEtc2Rgba8 reads each block once and passes the same pixels to EncodeAlpha and
 * EncodeColour, which each return a 64-bit word that is stored most significant byte first.
 * EncodeColour splits the block into halves and gets scored base colours from HalfCandidates,
 * which calls FitHalf for each. Index bits are placed during fitting, so the words are finished by
 * OR-ing the parts together. Pixels run down the columns throughout, and that order must stay the
 * same in ReadBlock, the fits and the halves.
 */
#include "demo/etc2_encode.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "texture/etc_tables.h"
#include "texture/texture.h"

namespace demo {
namespace {

using texture::etc::kAlphaModifiers;
using texture::etc::kModifiers;

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// The 16 pixels of a block, indexed x * 4 + y as the index bits are.
using BlockPixels = std::array<img::Rgba, 16>;

BlockPixels ReadBlock(const img::Image& image, int bx, int by) {
  BlockPixels out;
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) {
      out[x * 4 + y] =
          image.At(std::min(bx * 4 + x, image.width - 1), std::min(by * 4 + y, image.height - 1));
    }
  }
  return out;
}

void StoreBigEndian(uint64_t v, uint8_t* out) {
  // The lowest byte is written last, so the top bits of the word land in out[0].
  for (int i = 7; i >= 0; --i, v >>= 8) out[i] = static_cast<uint8_t>(v);
}

// ---- alpha --------------------------------------------------------------------

uint64_t EncodeAlpha(const BlockPixels& px) {
  int lo = 255, hi = 0;
  for (const img::Rgba& p : px) {
    lo = std::min<int>(lo, p.a);
    hi = std::max<int>(hi, p.a);
  }
  long best_err = LONG_MAX;
  uint64_t best = 0;
  for (int t = 0; t < 16 && best_err > 0; ++t) {
    const int* mods = kAlphaModifiers[t];
    const int mn = *std::min_element(mods, mods + 8), mx = *std::max_element(mods, mods + 8);
    for (int m = 1; m < 16 && best_err > 0; ++m) {
      // Puts the middle of the scaled modifiers on the middle of the block's alpha range. For
      // alphas 100 to 200, a table spanning -15 to 14 and m = 4, the base is 150 + 2 = 152, which
      // reaches from 92 to 208. Bases up to 2 away are tried as well, since rounding and clamping
      // can make a neighbour better.
      const int fitted =
          Clamp255(static_cast<int>(std::lround((lo + hi) / 2.0 - (mn + mx) * m / 2.0)));
      for (int base = std::max(0, fitted - 2); base <= std::min(255, fitted + 2); ++base) {
        int values[8];
        for (int i = 0; i < 8; ++i) values[i] = Clamp255(base + mods[i] * m);
        long err = 0;
        uint64_t indices = 0;
        // Stops as soon as this trial can't beat the best one. The indices are then incomplete,
        // but the comparison after the loop fails, so they are not kept.
        for (int i = 0; i < 16 && err < best_err; ++i) {
          int bi = 0, be = INT_MAX;
          for (int k = 0; k < 8; ++k) {
            const int d = values[k] - px[i].a;
            if (d * d < be) be = d * d, bi = k;
          }
          err += be;
          // Three bits per pixel from the top down: pixel 0 takes bits 47 to 45, pixel 15 bits 2
          // to 0. Base, multiplier and table fill the 16 bits above.
          indices |= uint64_t(bi) << (45 - 3 * i);
        }
        if (err < best_err) {
          best_err = err;
          best = uint64_t(base) << 56 | uint64_t(m) << 52 | uint64_t(t) << 48 | indices;
        }
      }
    }
  }
  return best;
}

// ---- colour -------------------------------------------------------------------

struct HalfFit {
  long err = LONG_MAX;
  int table = 0;
  uint64_t indices = 0;  // this half's index bits, already in place
};

// The best table and modifiers for the pixels `members` (positions x * 4 + y) around
// the expanded base colour (r, g, b).
HalfFit FitHalf(const BlockPixels& px, const std::array<int, 8>& members, int r, int g, int b) {
  HalfFit best;
  for (int t = 0; t < 8; ++t) {
    // The order matters: the high bit of k is the sign and the low bit the table column, which is
    // how the index bits are split below.
    const int deltas[4] = {kModifiers[t][0], kModifiers[t][1], -kModifiers[t][0],
                           -kModifiers[t][1]};
    long err = 0;
    uint64_t indices = 0;
    for (int i : members) {
      int bi = 0;
      long be = LONG_MAX;
      for (int k = 0; k < 4; ++k) {
        // Clamped before comparing, so that the error is measured against the colour a decoder
        // would produce.
        const int dr = Clamp255(r + deltas[k]) - px[i].r, dg = Clamp255(g + deltas[k]) - px[i].g,
                  db = Clamp255(b + deltas[k]) - px[i].b;
        const long e = long(dr) * dr + long(dg) * dg + long(db) * db;
        if (e < be) be = e, bi = k;
      }
      err += be;
      // The two index bits lie 16 apart. Pixel 5 with k = 2 sets bit 21 and leaves bit 5 clear.
      indices |= uint64_t(bi >> 1) << (16 + i) | uint64_t(bi & 1) << i;
    }
    if (err < best.err) best = {err, t, indices};
  }
  return best;
}

// Widen to 8 bits by repeating the top bits, so that the extremes map to 0 and 255: 4-bit 10
// becomes 170, 5-bit 16 becomes 132.
int Expand4(int v) { return (v << 4) | v; }
int Expand5(int v) { return (v << 3) | (v >> 2); }

struct Candidate {
  int q[3];  // quantised base colour
  HalfFit fit;
};

// Fits for each base colour within one quantisation step of the half's average.
std::vector<Candidate> HalfCandidates(const BlockPixels& px, const std::array<int, 8>& members,
                                      int bits) {
  const int levels = (1 << bits) - 1;
  double sum[3] = {0, 0, 0};
  for (int i : members) sum[0] += px[i].r, sum[1] += px[i].g, sum[2] += px[i].b;
  int q[3];
  // An average of 100 at 5 bits gives 12.16, so 12, and the loops try 11 to 13. The rounded value
  // itself is within range, so the result has at least one entry, which EncodeColour relies on
  // when it dereferences the minimum.
  for (int c = 0; c < 3; ++c) q[c] = static_cast<int>(std::lround(sum[c] / 8 / 255 * levels));
  std::vector<Candidate> out;
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dg = -1; dg <= 1; ++dg) {
      for (int db = -1; db <= 1; ++db) {
        Candidate c{{q[0] + dr, q[1] + dg, q[2] + db}, {}};
        if (std::min({c.q[0], c.q[1], c.q[2]}) < 0 || std::max({c.q[0], c.q[1], c.q[2]}) > levels)
          continue;
        const auto expand = bits == 4 ? Expand4 : Expand5;
        c.fit = FitHalf(px, members, expand(c.q[0]), expand(c.q[1]), expand(c.q[2]));
        out.push_back(c);
      }
    }
  }
  return out;
}

uint64_t EncodeColour(const BlockPixels& px) {
  long best_err = LONG_MAX;
  uint64_t best = 0;
  for (int flip = 0; flip < 2; ++flip) {
    std::array<int, 8> halves[2];
    int n[2] = {0, 0};
    for (int x = 0; x < 4; ++x) {
      for (int y = 0; y < 4; ++y) {
        // Without flip the halves are left and right, with it the first two and last two rows.
        // Either way each half gets exactly 8 pixels.
        const int h = flip ? y >> 1 : x >> 1;
        halves[h][n[h]++] = x * 4 + y;
      }
    }
    // Individual mode: the halves are independent.
    {
      const Candidate* pick[2];
      std::vector<Candidate> cands[2] = {HalfCandidates(px, halves[0], 4),
                                         HalfCandidates(px, halves[1], 4)};
      for (int h = 0; h < 2; ++h) {
        // The pointers refer into cands, so the word must be assembled before this scope ends.
        pick[h] = &*std::min_element(
            cands[h].begin(), cands[h].end(),
            [](const Candidate& a, const Candidate& b) { return a.fit.err < b.fit.err; });
      }
      const long err = pick[0]->fit.err + pick[1]->fit.err;
      if (err < best_err) {
        best_err = err;
        // The two bases alternate in 4-bit fields per channel. Bit 33 stays 0, which marks the
        // individual mode.
        best = uint64_t(pick[0]->q[0]) << 60 | uint64_t(pick[1]->q[0]) << 56 |
               uint64_t(pick[0]->q[1]) << 52 | uint64_t(pick[1]->q[1]) << 48 |
               uint64_t(pick[0]->q[2]) << 44 | uint64_t(pick[1]->q[2]) << 40 |
               uint64_t(pick[0]->fit.table) << 37 | uint64_t(pick[1]->fit.table) << 34 |
               uint64_t(flip) << 32 | pick[0]->fit.indices | pick[1]->fit.indices;
      }
    }
    // Differential mode: the second base lies within -4..3 of the first per channel.
    {
      std::vector<Candidate> cands[2] = {HalfCandidates(px, halves[0], 5),
                                         HalfCandidates(px, halves[1], 5)};
      // The halves can't be chosen separately here, because the best base of one may be out of
      // reach of the other; up to 27 x 27 pairs are checked.
      for (const Candidate& a : cands[0]) {
        for (const Candidate& b : cands[1]) {
          bool ok = true;
          for (int c = 0; c < 3; ++c) ok = ok && b.q[c] - a.q[c] >= -4 && b.q[c] - a.q[c] <= 3;
          if (!ok) continue;
          const long err = a.fit.err + b.fit.err;
          if (err >= best_err) continue;
          best_err = err;
          // Three-bit two's complement: a step of -3 is stored as 5. Both bases are valid 5-bit
          // values, so first plus step stays within 0 to 31; a sum outside that would make an ETC2
          // decoder read another mode.
          const auto delta = [&](int c) { return uint64_t((b.q[c] - a.q[c]) & 7); };
          best = uint64_t(a.q[0]) << 59 | delta(0) << 56 | uint64_t(a.q[1]) << 51 | delta(1) << 48 |
                 uint64_t(a.q[2]) << 43 | delta(2) << 40 | uint64_t(a.fit.table) << 37 |
                 uint64_t(b.fit.table) << 34 | uint64_t(1) << 33 | uint64_t(flip) << 32 |
                 a.fit.indices | b.fit.indices;
        }
      }
    }
  }
  return best;
}

}  // namespace

std::vector<uint8_t> EncodeEtc2Rgba8(const img::Image& image) {
  std::vector<uint8_t> out(
      texture::TextureByteCount(texture::TextureFormat::kETC2_RGBA8, image.width, image.height));
  const int bw = (image.width + 3) / 4, bh = (image.height + 3) / 4;
  // Advances 16 bytes per block without a bounds check, so the byte count above must cover bw * bh
  // blocks.
  uint8_t* p = out.data();
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx, p += 16) {
      const BlockPixels px = ReadBlock(image, bx, by);
      // The alpha word comes first in a block, the colour word after it.
      StoreBigEndian(EncodeAlpha(px), p);
      StoreBigEndian(EncodeColour(px), p + 8);
    }
  }
  return out;
}

}  // namespace demo
