#include "face/core/face_compose.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/parallel_for.h"
#include "face/core/sprite_scan.h"
#include "image/budget.h"

namespace face {
namespace {

// FlipTopBottom, writing each byte once: a texture-sized composition is mostly this
// copy, and zero-filling the buffer first would cost as much again.
img::Image FlippedCopy(const img::Image& src) {
  img::Image out;
  out.width = src.width;
  out.height = src.height;
  const size_t stride = static_cast<size_t>(src.width) * 4;
  out.px.resize(stride * static_cast<size_t>(src.height));  // not cleared
  for (int y = 0; y < src.height; ++y) {
    std::memcpy(out.Row(src.height - 1 - y), src.Row(y), stride);
  }
  return out;
}

}  // namespace

img::Image MainPaintingCanvas(const img::Picture& picture, int node_width, int node_height) {
  img::CheckPictureBudget(std::max(node_width, picture.width), std::max(node_height, picture.height),
                          "the main painting");
  // Converting each pixel and reversing the rows commute; convert first so that the
  // flip moves RGBA rows whatever the file's mode.
  img::Image flipped = img::FlipTopBottom(img::ToRgba(picture));
  const int width = std::max(node_width, flipped.width);
  const int height = std::max(node_height, flipped.height);
  if (width == flipped.width && height == flipped.height) return flipped;
  img::Image canvas = img::Create(width, height);
  img::Paste(canvas, flipped, 0, 0);
  return canvas;
}

int ScaledLength(int length, const base::Decimal& scale) {
  const int64_t scaled = (base::Decimal(length) * scale).RoundHalfEven();
  if (scaled < INT32_MIN || scaled > INT32_MAX) {
    throw base::DataError("scaled length out of range: " + std::to_string(length) + " x " +
                          scale.ToString());
  }
  return static_cast<int>(scaled);
}

img::Picture FaceFromPicture(const img::Picture& picture, int width, int height) {
  CheckFaceBudget(width, height);
  return img::Resize(img::FlipTopBottom(picture), width, height);
}

img::Image ComposeFace(const img::Image& main_painting, const img::Picture& face, Point at) {
  return ComposeFace(main_painting, img::ToRgba(face), at);
}

namespace {

// The blended rectangle of a face laid at `at` over the bottom-up main painting,
// flipped to normal orientation, and its top-left corner in the flipped picture;
// no patch when the face lies off the canvas. Over leaves every pixel where the face
// layer is transparent exactly as the painting has it, so only this rectangle changes.
struct Patch {
  std::shared_ptr<const img::Image> pixels;
  int x = 0, y = 0;
};

Patch FacePatch(const img::Image& main_painting, const img::Image& face_rgba, Point at) {
  const int width = main_painting.width, height = main_painting.height;
  const int64_t left = std::max<int64_t>(at.x, 0);
  const int64_t bottom = std::max<int64_t>(at.y, 0);
  const int64_t right = std::min<int64_t>(int64_t{at.x} + face_rgba.width, width);
  const int64_t top = std::min<int64_t>(int64_t{at.y} + face_rgba.height, height);
  if (left >= right || bottom >= top) return {};

  const int l = static_cast<int>(left), b = static_cast<int>(bottom);
  const int r = static_cast<int>(right), t = static_cast<int>(top);
  const img::Image under = img::Crop(main_painting, l, b, r, t);
  const img::Image over =
      img::Crop(face_rgba, static_cast<int>(left - at.x), static_cast<int>(bottom - at.y),
                static_cast<int>(right - at.x), static_cast<int>(top - at.y));
  // Rows b..t-1 of the bottom-up canvas are rows height-t..height-1-b once flipped.
  return {std::make_shared<const img::Image>(img::FlipTopBottom(img::Over(under, over))), l,
          height - t};
}

}  // namespace

img::Image Composition::Render() const {
  if (!base_) return {};
  img::Image out = *base_;
  if (patch_) img::Paste(out, *patch_, x_, y_);
  return out;
}

img::Image ComposeFace(const img::Image& main_painting, const img::Image& face_rgba, Point at) {
  img::Image result = FlippedCopy(main_painting);
  const Patch patch = FacePatch(main_painting, face_rgba, at);
  if (patch.pixels) img::Paste(result, *patch.pixels, patch.x, patch.y);
  return result;
}

void CheckFacesBudget(std::span<const std::pair<int64_t, int64_t>> sizes) {
  uint64_t bytes = 0;  // each at most 1 GiB: no overflow for any count that fits in memory
  for (const auto& [width, height] : sizes) {
    if (!img::WithinPictureBudget(width, height)) continue;  // refused where it is made
    bytes += static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  }
  if (bytes > kMaxFacesBytes) {
    throw img::ImageError(std::to_string(sizes.size()) + " faces of " +
                          std::to_string((bytes + (1 << 20) - 1) >> 20) +
                          " MiB together are past the budget of " +
                          std::to_string(kMaxFacesBytes >> 20) +
                          " MiB for the faces of one bundle: refused");
  }
}

std::vector<Composition> ComposeFaces(const img::Image& main_painting,
                                      std::span<const img::Picture> faces, Point at) {
  std::vector<Composition> out;
  if (faces.empty()) return out;
  out.reserve(faces.size());
  auto flipped = std::make_shared<const img::Image>(FlippedCopy(main_painting));
  // Each face's rectangle is blended on its own: half of the faces on a second thread.
  std::vector<Patch> patches(faces.size());
  double pixels = 0;
  for (const img::Picture& f : faces) pixels += double(f.width) * f.height;
  base::ParallelFor(static_cast<int>(faces.size()), pixels * 16, [&](int i0, int i1) {
    for (auto i = static_cast<size_t>(i0); i < static_cast<size_t>(i1); ++i) {
      patches[i] = FacePatch(main_painting, img::ToRgba(faces[i]), at);
    }
  });
  for (Patch& patch : patches) out.emplace_back(flipped, std::move(patch.pixels), patch.x, patch.y);
  return out;
}

}  // namespace face
