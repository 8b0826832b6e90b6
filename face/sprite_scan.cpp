/*
 * Turns a texture's text dump or raw bytes into an image and cuts faces out of it.
 * TextureDataFromDump picks the data lines and AppendDataLine adds their numbers to one byte
 * vector; TextureToImage takes such bytes, and CutFace crops the resulting image. The functions
 * keep no state between calls and report bad input by throwing.
 */
#include "face/sprite_scan.h"

#include <cstring>
#include <string>

#include "image/etc.h"

namespace face {
namespace {

// The blank is left out because it separates pieces.
bool IsSpaceAround(char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Quotes at most 40 characters of each text, since a data line can be very long.
[[noreturn]] void BadPiece(std::string_view line, std::string_view piece) {
  constexpr size_t kShown = 40;
  std::string shown(piece.substr(0, kShown));
  if (piece.size() > kShown) shown += "...";
  std::string where(line.substr(0, kShown));
  if (line.size() > kShown) where += "...";
  throw TextureDataError("texture data line \"" + where + "\": \"" + shown +
                         "\" is no number from 0 to 255");
}

}  // namespace

void AppendDataLine(std::string_view line, std::vector<uint8_t>& out) {
  const size_t colon = line.find(": ");
  if (colon == std::string_view::npos) {
    throw TextureDataError("texture data line without \": \": \"" +
                           std::string(line.substr(0, 40)) + "\"");
  }
  std::string_view text = line.substr(colon + 2);
  // Of "data: 1 2: 3" only "1 2" is kept.
  if (const size_t second = text.find(": "); second != std::string_view::npos) {
    text = text.substr(0, second);
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const void* blank = std::memchr(p, ' ', static_cast<size_t>(end - p));
    const char* const piece_end = blank ? static_cast<const char*>(blank) : end;
    const char* c = p;
    while (c < piece_end && IsSpaceAround(*c)) ++c;
    const char* const digits = c;
    unsigned value = 0;
    while (c < piece_end && *c >= '0' && *c <= '9') {
      value = value * 10 + static_cast<unsigned>(*c - '0');
      // Checking after every digit keeps the value at 2559 or less, so a long run of digits cannot
      // overflow.
      if (value > 255) BadPiece(line, std::string_view(p, piece_end - p));
      ++c;
    }
    const bool has_digits = c > digits;
    while (c < piece_end && IsSpaceAround(*c)) ++c;
    // Rejects an empty piece, which has no digits, and "1x", where the scan stops at the x; "12\r"
    // passes.
    if (!has_digits || c != piece_end) BadPiece(line, std::string_view(p, piece_end - p));
    out.push_back(static_cast<uint8_t>(value));
    // After a trailing blank p equals end, so the next round finds an empty piece and throws.
    if (piece_end == end) break;
    p = piece_end + 1;
  }
}

std::vector<uint8_t> TextureDataFromDump(std::string_view dump) {
  std::vector<uint8_t> out;
  out.reserve(dump.size() / 4);  // "255 " at most four characters a byte
  size_t pos = 0;
  while (pos < dump.size()) {
    size_t eol = dump.find('\n', pos);
    if (eol == std::string_view::npos) eol = dump.size();
    const std::string_view line = dump.substr(pos, eol - pos);
    pos = eol + 1;
    if (line.find("data") == std::string_view::npos) continue;
    // A line naming the width or the height is that field, whatever else it holds.
    if (line.find("m_Width") != std::string_view::npos ||
        line.find("m_Height") != std::string_view::npos) {
      continue;
    }
    AppendDataLine(line, out);
  }
  return out;
}

img::Image TextureToImage(std::span<const uint8_t> bytes, int width, int height) {
  if (width < 0 || height < 0) {
    throw img::ImageError("texture with a negative size " + std::to_string(width) + "x" +
                          std::to_string(height));
  }
  // The product is taken in 64 bits: 100000 x 100000 would overflow an int before the limit is
  // checked.
  const int64_t pixels = int64_t{width} * height;
  if (pixels > img::kMaxPixels) {
    throw img::ImageError("texture of " + std::to_string(width) + "x" + std::to_string(height) +
                          " pixels is too large");
  }
  const size_t raw_size = static_cast<size_t>(pixels) * 4;
  // Length alone decides: a 2x2 texture is raw from 16 bytes up and ETC below that.
  if (bytes.size() >= raw_size) return img::FromRaw(width, height, bytes.first(raw_size));
  return img::DecodeEtc(bytes, width, height);
}

img::Image CutFace(const img::Image& texture, int x, int y, int width, int height) {
  if (width < 0 || height < 0) {
    throw img::ImageError("face box with a negative size " + std::to_string(width) + "x" +
                          std::to_string(height));
  }
  // Only the upper edges need a check, because x and y are ints and the sizes are not negative.
  const int64_t right = int64_t{x} + width, top = int64_t{y} + height;
  if (right > INT32_MAX || top > INT32_MAX) {
    throw img::ImageError("face box beyond the coordinate range");
  }
  // Crop takes edges: x = 10 and width = 5 give right = 15, columns 10 to 14.
  return img::Crop(texture, x, y, static_cast<int>(right), static_cast<int>(top));
}

}  // namespace face
