// The picture budget: how large one picture may be, and how many bytes of pixel
// buffers the process may hold at once.
//
// Every picture the program makes (a texture decoded, a layer on its way to its size,
// a picture restored through a mesh, a face, a main painting on its canvas, the merged
// picture) is checked against the picture budget before its memory is taken. Every
// pixel buffer (img::Bytes: pictures, and the buffers of PNG reading and writing) is
// counted while it lives; a buffer that would take the count past the limit is
// refused before it is allocated.
#pragma once

#include <cstdint>
#include <string_view>

namespace img {

// One picture: at most 16384 pixels a side and 1 GiB as RGBA (16384 x 16384).
inline constexpr int64_t kMaxPictureSide = 16384;
inline constexpr uint64_t kMaxPictureBytes = uint64_t{1} << 30;

// What one job (a painting merged, the faces of one face bundle composed) may hold
// at once: 1.5 GiB, a picture of the largest size and half of another; the process
// limit is this once per job that runs at the same time.
inline constexpr uint64_t kMaxJobBytes = uint64_t{3} << 29;

// Whether a picture of width x height RGBA pixels is within the picture budget
// (negative sizes are not).
bool WithinPictureBudget(int64_t width, int64_t height);

// Throws ImageError for a picture past the budget, as
// "<what> of <w> x <h> pixels is past the budget of 16384 pixels a side and 1 GiB:
// refused". `what` names the picture ("the merged picture").
void CheckPictureBudget(int64_t width, int64_t height, std::string_view what);

// The pixel buffers held at once. The limit starts at kMaxJobBytes; SetHeldLimit
// changes it (vren-cli: once per worker). Thread-safe.
void SetHeldLimit(uint64_t bytes);
uint64_t HeldLimit();
uint64_t HeldBytes();

namespace detail {
// Counts `bytes` as held, or throws ImageError (before anything is allocated) when
// that would pass the limit.
void Hold(uint64_t bytes);
// Counts `bytes` given back.
void Release(uint64_t bytes) noexcept;
}  // namespace detail

}  // namespace img
