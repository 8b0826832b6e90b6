// BC7 (BPTC): 16-byte blocks of 4x4 pixels in one of eight modes, each with its own
// subsets, endpoint precision, p-bits and index sizes; little-endian bit stream.
#include <utility>

#include "texture/blocks.h"
#include "texture/families.h"

namespace texture::detail {
namespace {

// One row of kModes. The fields are widths in bits, except subsets, a count, and the two p-bit
// fields, which act as flags. A width of 0 means the block lacks that field. Each row must use up
// exactly 128 bits: mode 6 takes 7 mode bits, 42 colour bits, 14 alpha bits, 2 p-bits and 63 index
// bits.
struct Mode {
  int subsets, partition_bits, rotation_bits, selection_bits, colour_bits, alpha_bits;
  int endpoint_pbits, shared_pbits, index_bits, index2_bits;
};
// Indexed by mode number. The endpoint widths leave out the p-bit, so mode 0 stores 4 bits per
// colour channel but works with 5.
constexpr Mode kModes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0},
    {3, 6, 0, 0, 5, 0, 0, 0, 2, 0}, {2, 6, 0, 0, 7, 0, 1, 0, 2, 0},
    {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

// The subset of each pixel (bit i: pixel i, row-major) for the 64 two-subset
// partitions, and two bits per pixel for the 64 three-subset partitions.
constexpr uint16_t kPartitions2[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80, 0xC800, 0xFFEC, 0xFE80,
    0xE800, 0xFFE8, 0xFF00, 0xFFF0, 0xF000, 0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310,
    0x3100, 0x8CCE, 0x088C, 0x3110, 0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C, 0xAAAA,
    0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696, 0xA55A, 0x73CE, 0x13C8, 0x324C, 0x3BDC,
    0x6996, 0xC33C, 0x9966, 0x0660, 0x0272, 0x04E4, 0x4E40, 0x2720, 0xC936, 0x936C, 0x39C6,
    0x639C, 0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22,
};
// Pixel i takes bits 2i and 2i+1. In entry 0 the low byte 0x50 puts pixels 0 and 1 in subset 0 and
// pixels 2 and 3 in subset 1.
constexpr uint32_t kPartitions3[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050, 0x5555A0A0,
    0x5A5A5050, 0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090, 0x94949494, 0xA4A4A4A4,
    0xA9A59450, 0x2A0A4250, 0xA5945040, 0x0A425054, 0xA5A5A500, 0x55A0A0A0, 0xA8A85454,
    0x6A6A4040, 0xA4A45000, 0x1A1A0500, 0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400,
    0xA08585A0, 0xAA821414, 0x50A4A450, 0x6A5A0200, 0xA9A58000, 0x5090A0A8, 0xA8A09050,
    0x24242424, 0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50, 0x500AA550, 0xAAAA4444,
    0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600, 0xAA444444,
    0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580, 0xAA141414, 0x96960000,
    0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000, 0x40804080, 0xA9A8A9A8, 0xAAAAAA44,
    0x2A4A5254,
};
// Anchor pixels (whose index has one bit less) of the second subset of two, and of
// the second and third subsets of three; subset 0's anchor is pixel 0.
constexpr uint8_t kAnchor2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8,  2,  2,  8,
    8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2,  8,  2,  2,
    2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2,  15,
};
// Must stay in step with kPartitions3: in partition 0, pixel 3 belongs to subset 1 and pixel 15,
// from kAnchor3Third, to subset 2.
constexpr uint8_t kAnchor3Second[64] = {
    3,  3,  15, 15, 8,  3,  15, 15, 8,  8,  6,  6,  6,  5,  3,  3,  3,  3,  8,  15, 3, 3,
    6,  10, 5,  8,  8,  6,  8,  5,  15, 15, 8,  15, 3,  5,  6,  10, 8,  15, 15, 3,  15, 5,
    15, 15, 15, 15, 3,  15, 5,  5,  5,  8,  5,  10, 5,  10, 8,  13, 15, 12, 3,  3,
};
constexpr uint8_t kAnchor3Third[64] = {
    15, 8,  8,  3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
    15, 8,  3,  15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
    3,  6,  6,  8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
};

// Weights are in 64ths, running from 0 to 64 so that the first and last index give the endpoints
// exactly.
constexpr int kWeights2[4] = {0, 21, 43, 64};
constexpr int kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr int kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// The modes use index widths 2, 3 and 4 only; any other value would get the 4-bit table.
const int* Weights(int bits) {
  return bits == 2 ? kWeights2 : bits == 3 ? kWeights3 : kWeights4;
}

// Reads the block's 128 bits from the lowest up.
class BitReader {
 public:
  explicit BitReader(const uint8_t* block)
      : lo_(LoadLittleEndian64(block)), hi_(LoadLittleEndian64(block + 8)) {}
  int Read(int count) {
    // Besides letting callers read absent fields as 0, this avoids a shift of hi_ by 64, which is
    // undefined. For the same reason count must stay below 64.
    if (count == 0) return 0;
    const uint64_t value = lo_ & ((uint64_t{1} << count) - 1);
    lo_ = (lo_ >> count) | (hi_ << (64 - count));
    hi_ >>= count;
    return static_cast<int>(value);
  }

 private:
  uint64_t lo_, hi_;
};

// The 32 rounds to nearest: from 0 to 255 with weight 21 gives (5355 + 32) >> 6 = 84. The result
// lies between the endpoints, so it needs no clamping before Pack.
int Interpolate(int e0, int e1, int weight) { return ((64 - weight) * e0 + weight * e1 + 32) >> 6; }

// Fields are read strictly in stream order, since each Read starts where the last one ended;
// moving or skipping one shifts everything after it.
void DecodeBlock(const uint8_t* block, uint32_t (&px)[16]) {
  // The mode is the number of zero bits below the lowest set bit: a first byte of 0x40 gives mode
  // 6.
  int mode_number = 0;
  while (mode_number < 8 && !((block[0] >> mode_number) & 1)) ++mode_number;
  // Must return before the table lookup, as kModes has no row 8. The pixels become transparent
  // black.
  if (mode_number == 8) {  // reserved: no mode bit set
    for (uint32_t& p : px) p = 0;
    return;
  }
  const Mode& mode = kModes[mode_number];
  BitReader bits(block);
  // Skips the zeros and the set bit that ends them.
  bits.Read(mode_number + 1);
  const int partition = bits.Read(mode.partition_bits);
  const int rotation = bits.Read(mode.rotation_bits);
  const int selection = bits.Read(mode.selection_bits);

  // Endpoints [subset * 2 + end][channel], channels R, G, B, A.
  int endpoints[6][4];
  const int ends = mode.subsets * 2;
  // The stream groups values by channel: the reds of all endpoints, then the greens, then the
  // blues, then the alphas.
  for (int c = 0; c < 3; ++c) {
    for (int e = 0; e < ends; ++e) endpoints[e][c] = bits.Read(mode.colour_bits);
  }
  for (int e = 0; e < ends; ++e) endpoints[e][3] = bits.Read(mode.alpha_bits);
  int pbits[6] = {};
  if (mode.endpoint_pbits) {
    for (int e = 0; e < ends; ++e) pbits[e] = bits.Read(1);
  } else if (mode.shared_pbits) {
    // One bit serves both endpoints of a subset.
    for (int s = 0; s < mode.subsets; ++s) pbits[2 * s] = pbits[2 * s + 1] = bits.Read(1);
  }
  const bool has_pbits = mode.endpoint_pbits || mode.shared_pbits;
  for (int e = 0; e < ends; ++e) {
    for (int c = 0; c < 4; ++c) {
      int precision = c < 3 ? mode.colour_bits : mode.alpha_bits;
      // Tested before the p-bit is added, or modes 0, 1 and 3 would build an alpha value from the
      // p-bit alone.
      if (precision == 0) {  // no alpha in this mode
        endpoints[e][c] = 255;
        continue;
      }
      int v = endpoints[e][c];
      if (has_pbits) {
        // The p-bit becomes the lowest bit of every channel of its endpoint, alpha included.
        v = (v << 1) | pbits[e];
        ++precision;
      }
      // Widens to 8 bits by moving the value to the top and filling the gap with its own highest
      // bits, so full scale reaches 255. A 5-bit 19 becomes 152, then 152 | 4 = 156.
      v <<= 8 - precision;
      endpoints[e][c] = v | (v >> precision);
    }
  }

  // Subset and anchor of each pixel.
  int subset[16] = {};
  bool anchor[16] = {};
  anchor[0] = true;
  if (mode.subsets == 2) {
    for (int i = 0; i < 16; ++i) subset[i] = (kPartitions2[partition] >> i) & 1;
    anchor[kAnchor2[partition]] = true;
  } else if (mode.subsets == 3) {
    for (int i = 0; i < 16; ++i) subset[i] = (kPartitions3[partition] >> (2 * i)) & 3;
    anchor[kAnchor3Second[partition]] = true;
    anchor[kAnchor3Third[partition]] = true;
  }
  int index[16], index2[16] = {};
  // An anchor's highest index bit is not stored and counts as 0. Reading it at full width would
  // misalign every later index.
  for (int i = 0; i < 16; ++i) index[i] = bits.Read(mode.index_bits - (anchor[i] ? 1 : 0));
  if (mode.index2_bits) {
    // Only the single-subset modes 4 and 5 have a second index set, so pixel 0 is its sole anchor.
    for (int i = 0; i < 16; ++i) index2[i] = bits.Read(mode.index2_bits - (i == 0 ? 1 : 0));
  }

  const int* colour_weights = Weights(mode.index_bits);
  const int* alpha_weights = colour_weights;
  const int* colour_index = index;
  const int* alpha_index = index;
  if (mode.index2_bits) {
    alpha_weights = Weights(mode.index2_bits);
    alpha_index = index2;
    // Weights and indices must swap together: in mode 4 the second set is 3 bits wide, and its
    // indices up to 7 would overrun the 4-entry table.
    if (selection) {
      std::swap(colour_weights, alpha_weights);
      std::swap(colour_index, alpha_index);
    }
  }
  for (int i = 0; i < 16; ++i) {
    const int* e0 = endpoints[subset[i] * 2];
    const int* e1 = endpoints[subset[i] * 2 + 1];
    int rgba[4];
    for (int c = 0; c < 3; ++c) rgba[c] = Interpolate(e0[c], e1[c], colour_weights[colour_index[i]]);
    rgba[3] = Interpolate(e0[3], e1[3], alpha_weights[alpha_index[i]]);
    // Rotation 1, 2 or 3 exchanges alpha with red, green or blue. It follows interpolation because
    // the stored alpha has its own precision and indices.
    if (rotation) std::swap(rgba[3], rgba[rotation - 1]);
    px[i] = Pack(rgba[0], rgba[1], rgba[2], rgba[3]);
  }
}

}  // namespace

void DecodeBc7(const uint8_t* data, img::Image& out) { ForEachBlock4x4(data, 16, out, DecodeBlock); }

}  // namespace texture::detail
