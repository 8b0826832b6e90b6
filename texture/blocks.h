// Helpers shared by the block decoders: pixels packed as they lie in memory and the
// walk over a grid of 4x4 blocks. Not part of the public interface.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/image.h"

namespace texture::detail {

// A pixel as it lies in memory: bytes R, G, B, A.
inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if constexpr (std::endian::native == std::endian::little) {
    return r | g << 8 | b << 16 | a << 24;
  } else {
    return r << 24 | g << 16 | b << 8 | a;
  }
}

// Bit position of one channel (0 = R ... 3 = A) in a packed pixel.
inline constexpr uint32_t ChannelShift(int channel) {
  return std::endian::native == std::endian::little ? 8u * channel : 8u * (3 - channel);
}
inline constexpr uint32_t kAlphaMask = 0xFFu << ChannelShift(3);

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline uint64_t LoadLittleEndian64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// Decodes a grid of 4x4 blocks of `block_bytes` each into `out`, block row by block
// row: decode(in, px) fills px[16] (row-major, y * 4 + x) from the block at `in`.
// Pixels of edge blocks beyond the image are dropped.
template <class DecodeBlock>
void ForEachBlock4x4(const uint8_t* data, size_t block_bytes, img::Image& out,
                     DecodeBlock&& decode) {
  const int width = out.width, height = out.height;
  const size_t stride = static_cast<size_t>(width) * 4;
  const int blocks_x = (width + 3) / 4, blocks_y = (height + 3) / 4;
  uint32_t px[16];
  for (int by = 0; by < blocks_y; ++by) {
    const int rows = std::min(4, height - by * 4);
    uint8_t* const band = out.px.data() + static_cast<size_t>(by) * 4 * stride;
    for (int bx = 0; bx < blocks_x; ++bx) {
      decode(data, px);
      data += block_bytes;
      const size_t cols = static_cast<size_t>(std::min(4, width - bx * 4));
      uint8_t* dst = band + static_cast<size_t>(bx) * 16;
      if (cols == 4 && rows == 4) {
        for (int y = 0; y < 4; ++y) std::memcpy(dst + y * stride, &px[y * 4], 16);
      } else {
        for (int y = 0; y < rows; ++y) std::memcpy(dst + y * stride, &px[y * 4], cols * 4);
      }
    }
  }
}

}  // namespace texture::detail
