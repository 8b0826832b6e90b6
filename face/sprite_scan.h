// Face textures from a face bundle's object dumps and resource file: the pixel
// bytes of a texture dump's "data" lines, texture bytes to an image (raw RGBA or
// ETC), and faces cut out of a shared texture. No toolkit code.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "image/image.h"

namespace face {

// A "data" line that does not hold bytes in the expected form.
class TextureDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends the bytes of one "data" line of a dump, such as
// "\t\tdata (UInt8) #0: 1 2 3". The bytes are the text after the first ": ", up to
// a second ": " if there is one, split at every single blank; each piece is a
// decimal number from 0 to 255 (digits only), with tabs, carriage returns and the
// line end around it ignored. An empty piece (two blanks in a row, a blank at the
// end) is no number. Throws TextureDataError for a line without ": " or a piece
// that is no number from 0 to 255; `out` may then hold part of the line.
void AppendDataLine(std::string_view line, std::vector<uint8_t>& out);

// The pixel bytes of a texture's object dump: the bytes of every line that
// contains "data", in order, except lines that contain "m_Width" or "m_Height"
// (those fields come first when a line holds both). Throws as AppendDataLine.
std::vector<uint8_t> TextureDataFromDump(std::string_view dump);

// A texture's pixels from its bytes, rows in stored order. With at least
// width * height * 4 bytes, the first width * height * 4 are the pixels as R, G, B,
// A (further bytes, such as smaller mipmap levels, are ignored); with fewer, the
// bytes are ETC-compressed (see image/etc.h). Throws img::ImageError on negative
// sizes, on a width * height * 4 too large to allocate (see img::kMaxPixels) and
// when the bytes are too few for ETC as well.
img::Image TextureToImage(std::span<const uint8_t> bytes, int width, int height);

// Columns x .. x + width - 1 and rows y .. y + height - 1 of `texture`, rows counted
// in stored order (row 0 is the bottom row of a face texture). Parts of the box
// outside the texture come out (0,0,0,0); the result has exactly width x height
// pixels. Throws img::ImageError on a negative width or height or a box whose
// coordinates leave the int range.
img::Image CutFace(const img::Image& texture, int x, int y, int width, int height);

}  // namespace face
