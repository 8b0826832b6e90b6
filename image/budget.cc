/*
 * Checks a single picture's size without any state, and keeps a process-wide count of pixel bytes
 * and its limit in two atomics. Each Hold needs a Release of the same size, or the count drifts
 * from what is allocated.
 */
#include "image/budget.h"

#include <atomic>
#include <string>

#include "image/image.h"

namespace img {
namespace {

std::atomic<uint64_t> held{0};
std::atomic<uint64_t> limit{kMaxJobBytes};

std::string MiB(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

}  // namespace

bool WithinPictureBudget(int64_t width, int64_t height) {
  // The side checks come first, so the product cannot overflow; 16384 x 16384 x 4 is exactly 1 GiB
  // and passes.
  return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 <= kMaxPictureBytes;
}

void CheckPictureBudget(int64_t width, int64_t height, std::string_view what) {
  if (WithinPictureBudget(width, height)) return;
  throw ImageError(std::string(what) + " of " + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels is past the budget of " +
                   std::to_string(kMaxPictureSide) + " pixels a side and 1 GiB: refused");
}

void SetHeldLimit(uint64_t bytes) { limit.store(bytes); }
uint64_t HeldLimit() { return limit.load(); }
uint64_t HeldBytes() { return held.load(); }

namespace detail {

void Hold(uint64_t bytes) {
  const uint64_t cap = limit.load(std::memory_order_relaxed);
  uint64_t now = held.load(std::memory_order_relaxed);
  // A failed exchange reloads now, so the limit is tested again against the fresh count.
  do {
    // Subtracting keeps the test free of overflow: with cap 100 and now 70, 30 passes and 31
    // throws.
    if (bytes > cap || now > cap - bytes) {
      throw ImageError("holding " + MiB(now + bytes) + " of pictures at once would pass the budget of " +
                       MiB(cap) + ": refused");
    }
  } while (!held.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
}

void Release(uint64_t bytes) noexcept { held.fetch_sub(bytes, std::memory_order_relaxed); }

}  // namespace detail
}  // namespace img
