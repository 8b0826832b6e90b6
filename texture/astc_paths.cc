// The choice among the ASTC decoder's code paths, and DecodeAstc.
#include "texture/astc_paths.h"

#include <atomic>
#include <cstddef>

#include "texture/families.h"

namespace texture::detail {

extern const AstcPath kAstcBaseline;
#ifdef VREN_ASTC_HAS_AVX2
extern const AstcPath kAstcAvx2;
#endif
#ifdef VREN_ASTC_HAS_SSE41
extern const AstcPath kAstcSse41;
#endif

namespace {

const AstcPath* const kPaths[] = {
#ifdef VREN_ASTC_HAS_AVX2
    &kAstcAvx2,
#endif
#ifdef VREN_ASTC_HAS_SSE41
    &kAstcSse41,
#endif
    &kAstcBaseline,
};
constexpr size_t kPathCount = sizeof kPaths / sizeof kPaths[0];

size_t FirstUsable() {
  size_t i = 0;
  while (i + 1 < kPathCount && !kPaths[i]->usable()) ++i;
  return i;
}

// The index of the path in use; it only moves to slower paths.
std::atomic<size_t>& Chosen() {
  static std::atomic<size_t> chosen{FirstUsable()};
  return chosen;
}

}  // namespace

std::span<const AstcPath* const> AstcPaths() { return kPaths; }

const AstcPath& ChosenAstcPath() { return *kPaths[Chosen().load()]; }

void DecodeAstc(int block_w, int block_h, std::span<const uint8_t> bytes, img::Image& out) {
  std::atomic<size_t>& chosen = Chosen();
  for (size_t i = chosen.load(); i < kPathCount; ++i) {
    if (kPaths[i]->decode(block_w, block_h, bytes, out)) return;
    // The library refused this processor for the path: a slower one from now on.
    size_t expected = i;
    chosen.compare_exchange_strong(expected, i + 1);
  }
  throw TextureError("ASTC decoder: the library runs on no code path of this processor");
}

}  // namespace texture::detail
