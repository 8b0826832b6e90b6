// The S3TC/RGTC family: DXT1 (BC1), DXT5 (BC3), BC4 and BC5. Blocks are 4x4 pixels,
// little-endian, indices in row-major pixel order from the lowest bits up.
#include "texture/blocks.h"
#include "texture/families.h"

namespace texture::detail {
namespace {

// The point w/256 of the way from a to b, in the 8-bit fixed point the reference
// decoder uses: the thirds are w = 85 and w = 170.
int Lerp256(int a, int b, int w) { return ((256 - w) * a + w * b) >> 8; }

// The eight values of a BC4 block (also DXT5's alpha and each half of BC5). The
// points between the two ends are taken at w/256 of the way, as the reference
// decoder does: w = 36, 72, 109, 145, 182, 218 for sevenths, 51, 102, 153, 204 for
// fifths.
void SingleChannelPalette(const uint8_t* block, int (&v)[8]) {
  static constexpr int kSevenths[6] = {36, 72, 109, 145, 182, 218};
  static constexpr int kFifths[4] = {51, 102, 153, 204};
  const int a0 = block[0], a1 = block[1];
  v[0] = a0;
  v[1] = a1;
  if (a0 > a1) {
    for (int i = 2; i < 8; ++i) v[i] = Lerp256(a0, a1, kSevenths[i - 2]);
  } else {
    for (int i = 2; i < 6; ++i) v[i] = Lerp256(a0, a1, kFifths[i - 2]);
    v[6] = 0;
    v[7] = 255;
  }
}

// Writes the 16 values of a single-channel block into channel `channel` of px,
// keeping the other channels.
void SingleChannelBlock(const uint8_t* block, int channel, uint32_t (&px)[16]) {
  int v[8];
  SingleChannelPalette(block, v);
  const uint64_t bits = LoadLittleEndian64(block) >> 16;
  const uint32_t shift = ChannelShift(channel), keep = ~(0xFFu << shift);
  for (int p = 0; p < 16; ++p) {
    px[p] = (px[p] & keep) | static_cast<uint32_t>(v[(bits >> (3 * p)) & 7]) << shift;
  }
}

// A BC1 colour block. `four_colours` forces the four-colour mode (DXT5); otherwise
// c0 <= c1 selects three colours and transparent black (BC1 with its 1-bit alpha).
void ColourBlock(const uint8_t* block, bool four_colours, uint32_t (&px)[16]) {
  const unsigned c0 = block[0] | unsigned{block[1]} << 8, c1 = block[2] | unsigned{block[3]} << 8;
  int e[2][3];
  for (int k = 0; k < 2; ++k) {
    const unsigned c = k ? c1 : c0;
    const unsigned r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    e[k][0] = static_cast<int>(r << 3 | r >> 2);
    e[k][1] = static_cast<int>(g << 2 | g >> 4);
    e[k][2] = static_cast<int>(b << 3 | b >> 2);
  }
  uint32_t colours[4];
  colours[0] = Pack(e[0][0], e[0][1], e[0][2], 255);
  colours[1] = Pack(e[1][0], e[1][1], e[1][2], 255);
  if (four_colours || c0 > c1) {
    colours[2] = Pack(Lerp256(e[0][0], e[1][0], 85), Lerp256(e[0][1], e[1][1], 85),
                      Lerp256(e[0][2], e[1][2], 85), 255);
    colours[3] = Pack(Lerp256(e[0][0], e[1][0], 170), Lerp256(e[0][1], e[1][1], 170),
                      Lerp256(e[0][2], e[1][2], 170), 255);
  } else {
    colours[2] = Pack((e[0][0] + e[1][0] + 1) / 2, (e[0][1] + e[1][1] + 1) / 2,
                      (e[0][2] + e[1][2] + 1) / 2, 255);
    colours[3] = Pack(0, 0, 0, 0);  // transparent black
  }
  const uint32_t indices =
      block[4] | uint32_t{block[5]} << 8 | uint32_t{block[6]} << 16 | uint32_t{block[7]} << 24;
  for (int p = 0; p < 16; ++p) px[p] = colours[(indices >> (2 * p)) & 3];
}

}  // namespace

void DecodeS3tcFamily(TextureFormat format, const uint8_t* data, img::Image& out) {
  switch (format) {
    case TextureFormat::kDXT1:
      ForEachBlock4x4(data, 8, out,
                      [](const uint8_t* in, uint32_t(&px)[16]) { ColourBlock(in, false, px); });
      break;
    case TextureFormat::kDXT5:
      ForEachBlock4x4(data, 16, out, [](const uint8_t* in, uint32_t(&px)[16]) {
        ColourBlock(in + 8, true, px);
        SingleChannelBlock(in, 3, px);
      });
      break;
    case TextureFormat::kBC4:
      ForEachBlock4x4(data, 8, out, [](const uint8_t* in, uint32_t(&px)[16]) {
        for (uint32_t& p : px) p = Pack(0, 0, 0, 255);
        SingleChannelBlock(in, 0, px);
      });
      break;
    default:  // BC5: red block, then green block
      ForEachBlock4x4(data, 16, out, [](const uint8_t* in, uint32_t(&px)[16]) {
        for (uint32_t& p : px) p = Pack(0, 0, 0, 255);
        SingleChannelBlock(in, 0, px);
        SingleChannelBlock(in + 8, 1, px);
      });
      break;
  }
}

}  // namespace texture::detail
