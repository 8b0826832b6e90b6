// Composition of the main painting with its faces (no toolkit code).
//
// Placing works in bottom-up raster: pictures are flipped top to bottom before they
// are placed, so that stored row 0 is the bottom row and a point (x, y) counts x
// from the left and y from the bottom. Compositions are flipped back before they
// are returned, ready to be shown or saved. Results equal those of the Python
// imaging library for the same steps (see image/image.h).
//
// Thread safety: no state; calls may run on several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "base/data_error.h"
#include "base/decimal.h"
#include "image/image.h"

namespace face {

// Where a face's bottom-left corner goes on the main painting, in bottom-up raster.
struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// The main painting on its canvas, in bottom-up raster: `picture` (as loaded, top
// row first) flipped and converted to RGBA, pasted at (0, 0) onto a transparent
// (0,0,0,0) canvas that has, per axis, the larger of the main node's size and the
// picture's size. The node size comes in whole pixels: the caller drops the
// fraction of the node's decimal size. Nothing of the picture is cut. Throws
// img::ImageError, before memory is taken, for a canvas past the picture budget
// (image/budget.h).
img::Image MainPaintingCanvas(const img::Picture& picture, int node_width, int node_height);

// A length in pixels times a face node's scale, rounded half to even (50.5 -> 50,
// 51.5 -> 52): the size a face or texture is resized to. Throws
// base::DataError when the result leaves the int range.
int ScaledLength(int length, const base::Decimal& scale);

// A face from an image file, in bottom-up raster: `picture` flipped, then resized
// (Lanczos) in its own pixel mode to width x height, the file's size times the face
// node's scale rounded half to even (computed by the caller). It stays in its mode
// until it is pasted. Throws img::ImageError, before memory is taken, for a size
// past the face budget (kMaxFaceSide a side).
img::Picture FaceFromPicture(const img::Picture& picture, int width, int height);

// One composition, in normal orientation: a transparent layer the size of
// `main_painting` with `face` (converted to RGBA) pasted at `at` (clipped; negative
// coordinates allowed; all four channels copied), composed over the main painting
// with Porter-Duff over, then flipped top to bottom. The size is the main
// painting's; the face never grows the canvas.
img::Image ComposeFace(const img::Image& main_painting, const img::Picture& face, Point at);
img::Image ComposeFace(const img::Image& main_painting, const img::Image& face_rgba, Point at);

// One composition kept in two parts: the main painting flipped to normal orientation,
// shared by every composition of one run, and the face's blended rectangle with its
// place. Copies are cheap; Render() makes the whole picture, equal to ComposeFace.
class Composition {
 public:
  Composition() = default;
  Composition(std::shared_ptr<const img::Image> base, std::shared_ptr<const img::Image> patch,
              int x, int y)
      : base_(std::move(base)), patch_(std::move(patch)), x_(x), y_(y) {}

  // The picture in normal orientation, the size of the main painting.
  img::Image Render() const;
  int width() const { return base_ ? base_->width : 0; }
  int height() const { return base_ ? base_->height : 0; }

 private:
  std::shared_ptr<const img::Image> base_;   // flipped main painting
  std::shared_ptr<const img::Image> patch_;  // blended face rectangle, normal orientation;
                                             // null when the face lies off the canvas
  int x_ = 0, y_ = 0;                        // its top-left corner in the picture
};

// The faces of one bundle together: at most 1 GiB of RGBA, so that the faces and
// their compositions fit one job's share of memory (image/budget.h).
inline constexpr uint64_t kMaxFacesBytes = uint64_t{1} << 30;
// Throws img::ImageError, naming the count and the size, when faces of these sizes
// (width, height) would pass kMaxFacesBytes together: checked on the sizes before
// the faces are made. A size past the picture budget is not counted (the face is
// refused on its own where it would be made).
void CheckFacesBudget(std::span<const std::pair<int64_t, int64_t>> sizes);

// One composition per face, in the order of `faces`, all at the same point. The main
// painting is flipped once for all of them; each face costs only its rectangle.
std::vector<Composition> ComposeFaces(const img::Image& main_painting,
                                      std::span<const img::Picture> faces, Point at);

}  // namespace face
