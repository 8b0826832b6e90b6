/*
 * Decodes both files to RGBA and compares size and pixels; an exception while loading counts as a
 * difference.
 */
#include "bench/support/same_pixels.h"

#include <exception>

#include "image/image.h"

namespace benchsupport {

bool SamePixels(const std::filesystem::path& a, const std::filesystem::path& b) {
  try {
    const img::Image x = img::LoadRgba(a), y = img::LoadRgba(b);
    return x.width == y.width && x.height == y.height && x.px == y.px;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace benchsupport
