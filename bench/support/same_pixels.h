// Whether two saved pictures are the same picture: what the benchmarks check after
// each comparison with the reference.
#pragma once

#include <filesystem>

namespace benchsupport {

// Whether both PNG files decode to the same RGBA pixels (false when either cannot
// be read).
bool SamePixels(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace benchsupport
