// ASTC through the reference decoder library (astcenc), LDR profile, 8-bit output.
#include <astcenc.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/parallel_for.h"
#include "texture/families.h"

namespace texture::detail {
namespace {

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
  Check(astcenc_context_alloc(&config, threads, &raw), "context");
  cache.push_back({block_w, block_h, threads, std::unique_ptr<astcenc_context, ContextDeleter>(raw)});
  return raw;
}

}  // namespace

void DecodeAstc(int block_w, int block_h, std::span<const uint8_t> bytes, img::Image& out) {
  // A second thread pays off only for large textures.
  const int64_t pixels = int64_t{out.width} * out.height;
  const unsigned threads =
      pixels >= 256 * 256 ? static_cast<unsigned>(base::MaxThreads()) : 1;
  const std::lock_guard lock(cache_mutex);
  astcenc_context* const context = ContextFor(block_w, block_h, threads);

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
}

}  // namespace texture::detail
