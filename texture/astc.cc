// ASTC through the reference decoder library (astcenc), LDR profile, 8-bit output:
// one code path of it (texture/astc_paths.h). Compiled once against the library as
// linked, the baseline path, and once more for each faster path of the build, with
// VREN_ASTC_PATH_SSE41 or VREN_ASTC_PATH_AVX2 set, against the library compiled
// into the namespace vren_astcenc_sse41 or vren_astcenc_avx2 (texture/CMakeLists.txt).
#if defined(VREN_ASTC_PATH_SSE41) || defined(VREN_ASTC_PATH_AVX2)
// The library's declarations in its namespace, with the C++ linkage it was built with.
#undef ASTCENC_DYNAMIC_LIBRARY
#include "texture/astc_library.h"
#if defined(VREN_ASTC_PATH_AVX2)
namespace vren_astcenc_avx2 {
#include <astcenc.h>
}
#define VREN_ASTC_LIBRARY vren_astcenc_avx2
#else
namespace vren_astcenc_sse41 {
#include <astcenc.h>
}
#define VREN_ASTC_LIBRARY vren_astcenc_sse41
#endif
#else
#include <astcenc.h>
#endif

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/parallel_for.h"
#include "texture/astc_paths.h"
#include "texture/families.h"

namespace texture::detail {
namespace {

#ifdef VREN_ASTC_LIBRARY
using namespace ::VREN_ASTC_LIBRARY;
#endif

#if defined(VREN_ASTC_PATH_AVX2)
constexpr const char* kName = "AVX2";
bool Usable() {
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("f16c") != 0 &&
         __builtin_cpu_supports("popcnt") != 0 && __builtin_cpu_supports("sse4.1") != 0;
}
#elif defined(VREN_ASTC_PATH_SSE41)
constexpr const char* kName = "SSE4.1";
bool Usable() {
  return __builtin_cpu_supports("sse4.1") != 0 && __builtin_cpu_supports("popcnt") != 0;
}
#else
constexpr const char* kName = "baseline";
bool Usable() { return true; }
#endif

struct ContextDeleter {
  void operator()(astcenc_context* context) const { astcenc_context_free(context); }
};

void Check(astcenc_error status, const char* step) {
  if (status != ASTCENC_SUCCESS) {
    throw TextureError(std::string("ASTC decoder: ") + step + ": " +
                       astcenc_get_error_string(status));
  }
}

// Contexts are costly to make (tens of milliseconds: the library builds its tables
// for the block size), so one is kept per block size and thread count; the lock
// lets one decoding use a context at a time.
struct CachedContext {
  int block_w, block_h;
  unsigned threads;
  std::unique_ptr<astcenc_context, ContextDeleter> context;
};
std::mutex cache_mutex;
std::vector<CachedContext> cache;

// The context, or null when the library refuses this processor.
astcenc_context* ContextFor(int block_w, int block_h, unsigned threads) {
  for (const CachedContext& c : cache) {
    if (c.block_w == block_w && c.block_h == block_h && c.threads == threads) {
      return c.context.get();
    }
  }
  astcenc_config config;
  Check(astcenc_config_init(ASTCENC_PRF_LDR, static_cast<unsigned>(block_w),
                            static_cast<unsigned>(block_h), 1, ASTCENC_PRE_FASTEST,
                            ASTCENC_FLG_DECOMPRESS_ONLY, &config),
        "configuration");
  astcenc_context* raw = nullptr;
  const astcenc_error status = astcenc_context_alloc(&config, threads, &raw);
  if (status == ASTCENC_ERR_BAD_CPU_ISA) return nullptr;
  Check(status, "context");
  cache.push_back({block_w, block_h, threads, std::unique_ptr<astcenc_context, ContextDeleter>(raw)});
  return raw;
}

bool Decode(int block_w, int block_h, std::span<const uint8_t> bytes, img::Image& out) {
  // A second thread pays off only for large textures.
  const int64_t pixels = int64_t{out.width} * out.height;
  const unsigned threads =
      pixels >= 256 * 256 ? static_cast<unsigned>(base::MaxThreads()) : 1;
  const std::lock_guard lock(cache_mutex);
  astcenc_context* const context = ContextFor(block_w, block_h, threads);
  if (!context) return false;

  void* slices[1] = {out.px.data()};
  astcenc_image image{};
  image.dim_x = static_cast<unsigned>(out.width);
  image.dim_y = static_cast<unsigned>(out.height);
  image.dim_z = 1;
  image.data_type = ASTCENC_TYPE_U8;
  image.data = slices;
  const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

  std::vector<astcenc_error> status(threads, ASTCENC_SUCCESS);
  const auto work = [&](unsigned index) {
    status[index] =
        astcenc_decompress_image(context, bytes.data(), bytes.size(), &image, &swizzle, index);
  };
  {
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work, i);
    work(0);
  }
  astcenc_decompress_reset(context);
  for (const astcenc_error s : status) Check(s, "decompression");
  return true;
}

}  // namespace

#if defined(VREN_ASTC_PATH_AVX2)
extern const AstcPath kAstcAvx2;
const AstcPath kAstcAvx2{kName, &Usable, &Decode};
#elif defined(VREN_ASTC_PATH_SSE41)
extern const AstcPath kAstcSse41;
const AstcPath kAstcSse41{kName, &Usable, &Decode};
#else
extern const AstcPath kAstcBaseline;
const AstcPath kAstcBaseline{kName, &Usable, &Decode};
#endif

}  // namespace texture::detail
