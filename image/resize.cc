#include <array>
#include <cstring>

#include "base/parallel_for.h"
#include "image/image.h"
#include "image/internal.h"
#include "image/resample.h"

namespace img {
namespace {

// The target is tested before the source, so a zero-width target on an empty image reports the
// target size.
void CheckTarget(int width, int height, int src_w, int src_h, const char* what) {
  if (width < 1 || height < 1) {
    throw ImageError(std::string(what) + ": target size " + std::to_string(width) + "x" +
                     std::to_string(height) + " is not positive");
  }
  if (src_w < 1 || src_h < 1) {
    throw ImageError(std::string(what) + ": cannot resample an empty image");
  }
  detail::BufferBytes(width, height, 4, what);
}

// Premultiplies `n` pixels of `channels` bytes whose last byte is alpha.
void Premultiply(const uint8_t* src, uint8_t* dst, size_t n, int channels) {
  for (size_t i = 0; i < n; ++i, src += channels, dst += channels) {
    const unsigned a = src[channels - 1];
    for (int c = 0; c + 1 < channels; ++c) dst[c] = detail::MulDiv255(src[c], a);
    dst[channels - 1] = static_cast<uint8_t>(a);
  }
}

// Resamples premultiplied copies of the pixels and un-premultiplies the result.
Bytes ResampleAlpha(const uint8_t* src, int w, int h, int channels, int out_w, int out_h) {
  const size_t m = static_cast<size_t>(out_w) * out_h;
  Bytes out = detail::AllocUninit(m * channels, "Resize");
  if (channels == 4) {  // premultiplied row by row, un-premultiplied band by band inside
    detail::Resample8(src, w, h, channels, out.data(), out_w, out_h, true);
    return out;
  }
  // Resample8 premultiplies only four-channel input, so other layouts need a whole premultiplied
  // copy here. Weighting by alpha first keeps the colour of fully transparent pixels from bleeding
  // into their neighbours.
  const size_t n = static_cast<size_t>(w) * h;
  Bytes pre = detail::AllocUninit(n * channels, "Resize");
  Premultiply(src, pre.data(), n, channels);
  detail::Resample8(pre.data(), w, h, channels, out.data(), out_w, out_h);
  // Each band [y0, y1) converts its own output rows in place, so bands share no bytes.
  base::ParallelFor(out_h, double(m) * 8, [&](int y0, int y1) {
    detail::Unpremultiply(out.data() + static_cast<size_t>(y0) * out_w * channels,
                          static_cast<size_t>(y1 - y0) * out_w, channels);
  });
  return out;
}

// Nearest neighbour as the reference does it: the source coordinate of output
// pixel x is the running double sum in/out * 0.5 + x * in/out, truncated.
Bytes Nearest(const uint8_t* src, int w, int h, int bpp, int out_w, int out_h) {
  std::vector<int> xin(out_w), yin(out_h);
  auto table = [](std::vector<int>& v, int in, int out) {
    const double a = static_cast<double>(in) / out;
    double o = a * 0.5;
    // The repeated addition accumulates rounding, so computing (i + 0.5) * a instead could pick
    // another pixel. For 5 pixels to 2, a is 2.5 and o runs 1.25, 3.75, giving 1 and 3. The min
    // keeps a sum that drifts up to `in` inside the source.
    for (int i = 0; i < out; ++i, o += a) v[i] = std::min(static_cast<int>(o), in - 1);
  };
  table(xin, w, out_w);
  table(yin, h, out_h);
  Bytes out = detail::AllocUninit(static_cast<size_t>(out_w) * out_h * bpp, "Resize");
  for (int y = 0; y < out_h; ++y) {
    const uint8_t* s = src + static_cast<size_t>(yin[y]) * w * bpp;
    uint8_t* d = out.data() + static_cast<size_t>(y) * out_w * bpp;
    for (int x = 0; x < out_w; ++x) std::memcpy(d + x * bpp, s + xin[x] * bpp, bpp);
  }
  return out;
}

}  // namespace

Image Resize(const Image& src, int width, int height) {
  // Past this line at least one axis changes, which Resample8 requires.
  if (src.width == width && src.height == height) return src;
  CheckTarget(width, height, src.width, src.height, "Resize");
  Image out;
  out.width = width;
  out.height = height;
  out.px = ResampleAlpha(src.px.data(), src.width, src.height, 4, width, height);
  return out;
}

Picture Resize(const Picture& pic, int width, int height) {
  if (pic.width == width && pic.height == height) return pic;
  CheckTarget(width, height, pic.width, pic.height, "Resize");
  const int bpp = detail::BytesPerPixel(pic.mode);
  // The resamplers get no buffer length, so it is checked here; extra bytes at the end are
  // accepted and ignored.
  if (pic.data.size() < static_cast<size_t>(pic.width) * pic.height * bpp) {
    throw ImageError("Resize: picture data is shorter than its size");
  }
  Picture out;
  out.mode = pic.mode;
  out.width = width;
  out.height = height;
  out.palette = pic.palette;
  out.transparent_index = pic.transparent_index;
  out.has_color_key = pic.has_color_key;
  out.color_key = pic.color_key;
  const uint8_t* s = pic.data.data();
  switch (pic.mode) {
    case Mode::RGBA:
    case Mode::LA:
      out.data = ResampleAlpha(s, pic.width, pic.height, bpp, width, height);
      break;
    case Mode::RGB:
    case Mode::L:
      out.data = detail::AllocUninit(static_cast<size_t>(width) * height * bpp, "Resize");
      detail::Resample8(s, pic.width, pic.height, bpp, out.data.data(), width, height);
      break;
    // Palette indices must be picked, not blended: the average of entries 2 and 8 would be the
    // unrelated entry 5. Picked indices still match the palette and transparent_index copied
    // above.
    case Mode::P:
    case Mode::One:
      out.data = Nearest(s, pic.width, pic.height, bpp, width, height);
      break;
    case Mode::I: {
      // The copies give Resample32 aligned int32_t values, which a byte buffer does not promise.
      // They take 4 bytes a pixel, so the length check above covers them only while BytesPerPixel
      // gives 4 here.
      std::vector<int32_t> in(static_cast<size_t>(pic.width) * pic.height);
      std::memcpy(in.data(), s, in.size() * 4);
      std::vector<int32_t> res(static_cast<size_t>(width) * height);
      detail::Resample32(in.data(), pic.width, pic.height, res.data(), width, height);
      out.data = detail::AllocUninit(res.size() * 4, "Resize");
      std::memcpy(out.data.data(), res.data(), res.size() * 4);
      break;
    }
  }
  return out;
}

}  // namespace img
