#include <libdeflate.h>
#include <spng.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/path_text.h"
#include "image/budget.h"
#include "image/image.h"
#include "image/internal.h"
#include "image/png_unfilter.h"

namespace img {
namespace {

struct CtxDeleter {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxDeleter>;

[[noreturn]] void Fail(const std::string& what, int err) {
  throw ImageError("PNG: " + what + ": " + spng_strerror(err));
}

// Unpacks rows of `depth`-bit samples (1, 2 or 4) into one byte each, times `scale`.
void UnpackRows(const uint8_t* raw, size_t raw_row, int w, int h, int depth, int scale,
                uint8_t* out) {
  const int per_byte = 8 / depth;
  const unsigned mask = (1u << depth) - 1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = raw + static_cast<size_t>(y) * raw_row;
    uint8_t* d = out + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      int shift = 8 - depth * (x % per_byte + 1);
      d[x] = static_cast<uint8_t>(((s[x / per_byte] >> shift) & mask) * scale);
    }
  }
}

// The palette and transparency chunks that come before the image data.
void AddPaletteAndKey(spng_ctx* ctx, Picture& pic) {
  if (pic.mode == Mode::P) {
    spng_plte plte{};
    if (int e = spng_get_plte(ctx, &plte)) Fail("palette", e);
    pic.palette.resize(plte.n_entries);
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
      pic.palette[i] = {plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue, 255};
    }
  }
  spng_trns trns{};
  if (spng_get_trns(ctx, &trns) == 0) {
    if (pic.mode == Mode::P) {
      // One fully transparent entry among opaque ones names a transparent index;
      // otherwise the entries carry their own alpha.
      int zeros = 0, opaque = 0, zero_at = -1;
      for (uint32_t i = 0; i < trns.n_type3_entries && i < pic.palette.size(); ++i) {
        pic.palette[i].a = trns.type3_alpha[i];
      }
      for (uint32_t i = 0; i < trns.n_type3_entries; ++i) {
        if (trns.type3_alpha[i] == 0) ++zeros, zero_at = static_cast<int>(i);
        if (trns.type3_alpha[i] == 255) ++opaque;
      }
      if (zeros == 1 && zeros + opaque == static_cast<int>(trns.n_type3_entries)) {
        pic.transparent_index = zero_at;
      }
    } else if (pic.mode == Mode::RGB) {
      pic.has_color_key = true;
      pic.color_key = {static_cast<uint8_t>(trns.red & 0xff),
                       static_cast<uint8_t>(trns.green & 0xff),
                       static_cast<uint8_t>(trns.blue & 0xff), 0};
    } else if (pic.mode == Mode::L || pic.mode == Mode::One || pic.mode == Mode::I) {
      // The key is compared, low byte only, with the 8-bit grey of the converted pixel.
      auto g = static_cast<uint8_t>(trns.gray & 0xff);
      pic.has_color_key = true;
      pic.color_key = {g, g, g, 0};
    }
  }
}

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The image data of a non-interlaced 8-bit PNG in one pass: the checksums of the
// critical chunks before the image data are verified, the IDAT chunks joined, inflated whole and unfiltered. False when anything is off
// (the caller then decodes with libspng, which reports the fault).
bool DecodeRows8(std::span<const uint8_t> bytes, size_t row_bytes, int h, int bpp, Bytes& out) {
  std::vector<std::span<const uint8_t>> parts;  // the IDAT chunks' data
  size_t z_bytes = 0;
  for (size_t pos = 8; pos + 12 <= bytes.size();) {
    const uint32_t len = Be32(bytes.data() + pos);
    if (len > 0x7fffffffu || len > bytes.size() - pos - 12) return false;
    const uint8_t* type = bytes.data() + pos + 4;
    const bool critical = (type[0] & 0x20) == 0;
    if (std::memcmp(type, "IDAT", 4) == 0) {  // checksums not verified, as the reference
      parts.emplace_back(type + 4, len);
      z_bytes += len;
    } else if (!parts.empty()) {
      break;  // the IDAT chunks are consecutive
    } else if (critical && libdeflate_crc32(0, type, len + 4) != Be32(type + 4 + len)) {
      return false;
    }
    pos += 12 + size_t{len};
  }
  if (parts.empty()) return false;
  // One chunk is inflated where it lies; several are joined into one buffer first.
  Bytes joined;
  std::span<const uint8_t> z = parts.front();
  if (parts.size() > 1) {
    joined = detail::AllocUninit(z_bytes, "PNG");
    size_t at = 0;
    for (const std::span<const uint8_t> part : parts) {
      std::memcpy(joined.data() + at, part.data(), part.size());
      at += part.size();
    }
    z = joined;
  }
  const size_t filtered_bytes = (row_bytes + 1) * static_cast<size_t>(h);
  Bytes filtered = detail::AllocUninit(filtered_bytes, "PNG");
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (!d) return false;
  size_t got = 0;
  if (libdeflate_zlib_decompress(d.get(), z.data(), z.size(), filtered.data(), filtered_bytes,
                                 &got) != LIBDEFLATE_SUCCESS ||
      got != filtered_bytes) {
    return false;
  }
  // Unfiltered in place: the picture keeps the inflated buffer, h bytes longer than
  // its rows, instead of faulting in a second one of the same size.
  if (!detail::Unfilter(filtered.data(), row_bytes, h, bpp, filtered.data())) return false;
  filtered.resize(row_bytes * h);
  out = std::move(filtered);
  return true;
}

}  // namespace

Picture DecodePng(std::span<const uint8_t> bytes) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    throw ImageError("not a PNG image (the file does not start with the PNG signature)");
  }
  Ctx ctx(spng_ctx_new(0));
  if (!ctx) throw ImageError("PNG: out of memory");
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  if (int e = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size())) Fail("input", e);
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr)) Fail("header", e);
  if (ihdr.width > INT32_MAX || ihdr.height > INT32_MAX) {
    throw ImageError("PNG: size " + std::to_string(ihdr.width) + "x" +
                     std::to_string(ihdr.height) + " is too large");
  }
  // The picture budget, on the header's size before any buffer is taken.
  CheckPictureBudget(ihdr.width, ihdr.height, "a PNG picture");
  const int w = static_cast<int>(ihdr.width), h = static_cast<int>(ihdr.height);
  const int depth = ihdr.bit_depth;

  Picture pic;
  pic.width = w;
  pic.height = h;
  switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
      pic.mode = depth == 1 ? Mode::One : depth == 16 ? Mode::I : Mode::L;
      break;
    case SPNG_COLOR_TYPE_TRUECOLOR:
      pic.mode = Mode::RGB;
      break;
    case SPNG_COLOR_TYPE_INDEXED:
      pic.mode = Mode::P;
      break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      pic.mode = depth == 16 ? Mode::RGBA : Mode::LA;  // 16-bit grey+alpha opens as RGBA
      break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      pic.mode = Mode::RGBA;
      break;
    default:
      throw ImageError("PNG: unknown colour type " + std::to_string(ihdr.color_type));
  }
  const int bpp = detail::BytesPerPixel(pic.mode);
  const size_t out_bytes = detail::BufferBytes(w, h, bpp, "PNG");

  if (depth == 8 && ihdr.interlace_method == 0 &&
      DecodeRows8(bytes, static_cast<size_t>(w) * bpp, h, bpp, pic.data)) {
    AddPaletteAndKey(ctx.get(), pic);
    return pic;
  }

  size_t raw_size = 0;
  if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RAW, &raw_size)) Fail("size", e);
  const bool direct = depth == 8;  // raw bytes are already the picture's data
  // Interlaced and sub-byte rows are assembled by OR-ing bits into a zeroed buffer.
  Bytes raw = depth >= 8 && ihdr.interlace_method == 0 ? detail::AllocUninit(raw_size, "PNG")
                                                       : detail::AllocBytes(raw_size, "PNG");
  if (int e = spng_decode_image(ctx.get(), raw.data(), raw.size(), SPNG_FMT_RAW, 0)) {
    Fail("image data", e);
  }

  if (direct) {
    pic.data = std::move(raw);
  } else {
    pic.data = detail::AllocUninit(out_bytes, "PNG");
    const size_t raw_row = h ? raw_size / h : 0;
    uint8_t* d = pic.data.data();
    if (depth == 16) {
      const size_t samples = static_cast<size_t>(w) * h * (pic.mode == Mode::I ? 1 : bpp);
      if (pic.mode == Mode::I) {
        for (size_t i = 0; i < samples; ++i) {
          int32_t v = raw[i * 2] << 8 | raw[i * 2 + 1];
          std::memcpy(d + i * 4, &v, 4);
        }
      } else if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) {
        const size_t n = static_cast<size_t>(w) * h;
        for (size_t i = 0; i < n; ++i) {
          d[i * 4] = d[i * 4 + 1] = d[i * 4 + 2] = raw[i * 4];
          d[i * 4 + 3] = raw[i * 4 + 2];
        }
      } else {
        for (size_t i = 0; i < samples; ++i) d[i] = raw[i * 2];  // the high byte
      }
    } else {
      // 1, 2 or 4 bits: grey scales up to 0..255, palette indices stay.
      int scale = pic.mode == Mode::P ? 1 : 255 / ((1 << depth) - 1);
      UnpackRows(raw.data(), raw_row, w, h, depth, scale, d);
    }
  }

  AddPaletteAndKey(ctx.get(), pic);
  return pic;
}

Picture LoadPicture(const std::filesystem::path& path) {
  const std::string name = base::PathToUtf8(path);
  base::LargeBuffer bytes;
  try {
    bytes = base::ReadFile(path);
  } catch (const base::IoError& e) {
    throw ImageError(std::string("cannot open image ") + name + ": " + std::strerror(e.code()));
  }
  try {
    return DecodePng(bytes.span());
  } catch (const ImageError& e) {
    throw ImageError(name + ": " + e.what());
  }
}

Image LoadRgba(const std::filesystem::path& path) {
  Picture pic = LoadPicture(path);
  if (pic.mode == Mode::RGBA) {
    Image out;
    out.width = pic.width;
    out.height = pic.height;
    out.px = std::move(pic.data);
    return out;
  }
  return ToRgba(pic);
}

}  // namespace img
