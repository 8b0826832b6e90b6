// Small helpers for the image tests: literal images and a raw PNG writer that can
// produce every colour type, bit depth and interlacing, with or without tRNS.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "image/image.h"

namespace imgtest {

// Builds test images in memory and writes PNG files by hand. Pixels and AllPixels convert between
// literal pixel lists and an Image, both row by row from the top, so expected values can be
// written in reading order. RandomImage gives repeatable noise from a seed. RawPng turns raw
// samples into scanlines, compresses them with zlib and wraps the result in chunks through
// PutChunk; callers fill its fields first and then call Encode.
inline img::Image Pixels(int w, int h, std::initializer_list<img::Rgba> px) {
  std::vector<uint8_t> raw;
  for (const img::Rgba& p : px) raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
  return img::FromRaw(w, h, raw);
}

inline std::vector<img::Rgba> AllPixels(const img::Image& im) {
  std::vector<img::Rgba> out;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) out.push_back(im.At(x, y));
  return out;
}

// Random RGBA pixels whose alpha is drawn from `alphas` (all values when empty).
inline img::Image RandomImage(int w, int h, uint32_t seed, std::vector<uint8_t> alphas = {}) {
  std::mt19937 rng(seed);
  img::Image im = img::Create(w, h);
  // Every fourth byte is alpha. With a list it takes a second draw, so the same seed gives
  // different colours after the first pixel than it does without a list.
  for (size_t i = 0; i < im.px.size(); ++i) {
    im.px[i] = static_cast<uint8_t>(rng());
    if (i % 4 == 3 && !alphas.empty()) im.px[i] = alphas[rng() % alphas.size()];
  }
  return im;
}

// Appends one chunk: length, four-letter type, data, CRC. An empty payload is valid and takes 12
// bytes, as for IEND.
inline void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& d) {
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  be32(static_cast<uint32_t>(d.size()));
  // The CRC covers type and data but not the length, so the start is noted after the length is
  // written.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), d.begin(), d.end());
  be32(static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A PNG of `samples` (channels per pixel by colour type, each < 2^depth), rows top
// first, with optional PLTE / tRNS payloads and Adam7 interlacing.
struct RawPng {
  int w = 0, h = 0, depth = 8, color_type = 6;
  bool interlaced = false;
  // Must hold w * h * Channels() values; Encode indexes it without checking.
  std::vector<uint16_t> samples;
  std::vector<uint8_t> plte, trns;
  // Values are the PNG filter types 0 to 4, used as an index into pred.
  std::vector<uint8_t> filters;  // 8-bit, not interlaced: row y uses filters[y % size]
  int idat_parts = 1;            // the compressed stream split over this many IDAT chunks

  int Channels() const {
    switch (color_type) {
      case 0: case 3: return 1;
      case 4: return 2;
      case 2: return 3;
      default: return 4;
    }
  }
  std::vector<uint8_t> Encode() const {
    const int ch = Channels();
    std::vector<uint8_t> raw;
    // Appends one scanline made of columns x0, x0 + dx and so on, so the same code serves full
    // rows and interlace passes.
    auto row = [&](int y, int x0, int dx) {
      raw.push_back(0);  // filter: none
      uint32_t acc = 0;
      int bits = 0;
      for (int x = x0; x < w; x += dx) {
        for (int c = 0; c < ch; ++c) {
          uint16_t v = samples[(static_cast<size_t>(y) * w + x) * ch + c];
          if (depth == 16) {
            raw.push_back(static_cast<uint8_t>(v >> 8));
            raw.push_back(static_cast<uint8_t>(v));
            continue;
          }
          // Packs samples from the high bits down: at depth 4, samples 3 and 10 become 58. Depths
          // 1, 2, 4 and 8 divide 8, so the count hits 8 exactly. A sample too large for its depth
          // would spill into its neighbour.
          acc = acc << depth | v;
          bits += depth;
          if (bits == 8) raw.push_back(static_cast<uint8_t>(acc)), acc = 0, bits = 0;
        }
      }
      // Left-aligns an unfinished last byte: 11 one-bit pixels leave 3 bits, shifted up by 5.
      if (bits) raw.push_back(static_cast<uint8_t>(acc << (8 - bits)));
    };
    if (!interlaced && !filters.empty() && depth == 8) {
      const size_t n = static_cast<size_t>(w) * ch;
      // PNG treats the row above the first as zeros, hence the initial prev.
      std::vector<uint8_t> prev(n, 0), cur(n);
      for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < n; ++i) cur[i] = static_cast<uint8_t>(samples[y * n + i]);
        const uint8_t type = filters[y % filters.size()];
        raw.push_back(type);
        for (size_t i = 0; i < n; ++i) {
          // The left neighbour is the same channel one pixel back, ch bytes away, and counts as 0
          // in the first pixel.
          const int a = i >= size_t(ch) ? cur[i - ch] : 0, b = prev[i];
          const int c = i >= size_t(ch) ? prev[i - ch] : 0;
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          // Ties go to a, then b, then c, as decoders expect. With a = 50, b = 60, c = 40, p is 70
          // and the nearest is b.
          const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          const int pred[5] = {0, a, b, (a + b) / 2, paeth};
          // The difference wraps modulo 256: 5 minus a prediction of 10 is stored as 251.
          raw.push_back(static_cast<uint8_t>(cur[i] - pred[type]));
        }
        prev = cur;
      }
    } else if (!interlaced) {
      for (int y = 0; y < h; ++y) row(y, 0, 1);
    } else {
      const int px0[7] = {0, 4, 0, 2, 0, 1, 0}, py0[7] = {0, 0, 4, 0, 2, 0, 1};
      const int pdx[7] = {8, 8, 4, 4, 2, 2, 1}, pdy[7] = {8, 8, 8, 4, 4, 2, 2};
      for (int p = 0; p < 7; ++p) {
        // A pass without columns must leave no bytes, not even the filter byte; at width 1 this
        // skips the second, fourth and sixth passes.
        if (px0[p] >= w) continue;
        for (int y = py0[p]; y < h; y += pdy[p]) row(y, px0[p], pdx[p]);
      }
    }
    // compressBound is the worst case, so the output fits; the buffer is then cut to the length
    // actually used.
    std::vector<uint8_t> z(compressBound(static_cast<uLong>(raw.size())));
    uLongf zlen = static_cast<uLongf>(z.size());
    compress(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()));
    z.resize(zlen);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
      for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
    ihdr.insert(ihdr.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(color_type), 0, 0,
                             static_cast<uint8_t>(interlaced)});
    PutChunk(out, "IHDR", ihdr);
    // PNG requires PLTE before tRNS, and both before the first IDAT.
    if (!plte.empty()) PutChunk(out, "PLTE", plte);
    if (!trns.empty()) PutChunk(out, "tRNS", trns);
    for (int i = 0; i < idat_parts; ++i) {
      // Neighbouring parts share a boundary, so nothing is lost or doubled: 10 bytes in 3 parts
      // split as 0-3, 3-6 and 6-10.
      PutChunk(out, "IDAT", std::vector<uint8_t>(z.begin() + z.size() * i / idat_parts,
                                                 z.begin() + z.size() * (i + 1) / idat_parts));
    }
    PutChunk(out, "IEND", {});
    return out;
  }
};

}  // namespace imgtest
