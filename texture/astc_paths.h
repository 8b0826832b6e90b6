// The code paths of the ASTC decoder: the reference library (astcenc) as linked,
// for the x86-64 baseline, and, where the build has the library's sources, the
// same library compiled again for SSE4.1 and for AVX2, each into a namespace of its
// own. Every path decodes every block to the same bytes (the library keeps its
// floating point invariant across instruction sets); the faster ones only need a
// processor that has their instructions. Not part of the public interface.
#pragma once

#include <cstdint>
#include <span>

#include "image/image.h"

namespace texture::detail {

struct AstcPath {
  const char* name;  // "baseline", "SSE4.1", "AVX2"
  // Whether this processor (and its system) runs the path's instructions.
  bool (*usable)();
  // Decodes as DecodeAstc (texture/families.h). False, leaving `out` as it was,
  // when the library refuses to run on this processor; throws TextureError when it
  // fails otherwise. Thread-safe: one decoding at a time per path and block size.
  bool (*decode)(int block_w, int block_h, std::span<const uint8_t> bytes, img::Image& out);
};

// The paths of this build, fastest first; the baseline, usable everywhere, last.
std::span<const AstcPath* const> AstcPaths();

// The path DecodeAstc takes: the first usable one of AstcPaths(), or a slower one
// after a faster one was refused by the library.
const AstcPath& ChosenAstcPath();

}  // namespace texture::detail
