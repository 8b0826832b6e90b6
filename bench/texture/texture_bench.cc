// Decoding speed of DecodeTexture on 2048 x 2048 textures: random blocks for the
// hand-written decoders (every mode occurs), a picture compressed by the library for
// ASTC (random bytes would be mostly error blocks). One and two threads for ASTC;
// the others run on one. items/s = pixels per second.
//
// BM_AstcPath: each code path of the ASTC decoder that this processor runs, on one
// thread, the baseline (the library as Debian builds it) being the reference. Run
// them interleaved, with medians:
//   texture_bench --benchmark_filter=AstcPath --benchmark_repetitions=9
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// peak_MiB: the process's peak resident memory so far.
#include <astcenc.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <random>
#include <string>
#include <vector>

#include "base/parallel_for.h"
#include "texture/astc_paths.h"
#include "texture/texture.h"

namespace {

using texture::TextureFormat;
constexpr int kSize = 2048;

// Fills exactly the byte count the format needs for one picture. The fixed seed gives the same
// blocks on each call, so repeated runs decode equal input.
std::vector<uint8_t> RandomBlocks(TextureFormat format) {
  std::vector<uint8_t> data(texture::TextureByteCount(format, kSize, kSize));
  std::mt19937 rng(42);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

// Draws a picture of slow gradients, an XOR pattern that repeats every 256 pixels and a little
// noise in blue, then compresses it with square blocks of side `block`. The seed is fixed here
// too, so that timings of different code paths rest on the same picture.
std::vector<uint8_t> AstcPicture(int block) {
  std::vector<uint8_t> px(size_t{kSize} * kSize * 4);
  std::mt19937 rng(7);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      uint8_t* p = px.data() + (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
      p[0] = static_cast<uint8_t>(x / 8);
      p[1] = static_cast<uint8_t>((x ^ y) & 0xFF);
      p[2] = static_cast<uint8_t>(y / 8 + rng() % 16);
      p[3] = static_cast<uint8_t>((x + y) / 16);
    }
  }
  astcenc_config config;
  astcenc_config_init(ASTCENC_PRF_LDR, block, block, 1, ASTCENC_PRE_FASTEST, 0, &config);
  astcenc_context* context = nullptr;
  astcenc_context_alloc(&config, 1, &context);
  void* slice = px.data();
  // The library takes an array of slice pointers; a picture of depth 1 has a single one.
  astcenc_image image{kSize, kSize, 1, ASTCENC_TYPE_U8, &slice};
  const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
  // Rounds up, because a partly covered block at the edge is still stored whole: side 6 gives
  // (2048 + 5) / 6 = 342 blocks per row, and at 16 bytes each 342 x 342 x 16 = 1871424 bytes.
  const size_t blocks = static_cast<size_t>((kSize + block - 1) / block);
  std::vector<uint8_t> out(blocks * blocks * 16);
  // The context was allocated for one thread, so the only valid thread index is 0.
  astcenc_compress_image(context, &image, &swizzle, out.data(), out.size(), 0);
  astcenc_context_free(context);
  return out;
}

// The benchmark's first argument is the thread limit. The limit is global to the process, so it is
// set back to 2 after the loop for whatever runs next. Each iteration includes creating the
// decoded image, as DecodeTexture returns a new one.
void Run(benchmark::State& state, TextureFormat format, const std::vector<uint8_t>& data) {
  base::SetMaxThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    img::Image image = texture::DecodeTexture(format, kSize, kSize, data);
    benchmark::DoNotOptimize(image.px.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kSize} * kSize);
  base::SetMaxThreads(2);
}

void BM_Blocks(benchmark::State& state, TextureFormat format) {
  static std::vector<uint8_t> data;
  // The benchmark library may call this function several times while it settles the iteration
  // count; the data is made anew each time, outside the timed loop.
  data = RandomBlocks(format);
  Run(state, format, data);
}

void BM_Astc(benchmark::State& state, TextureFormat format, int block) {
  const std::vector<uint8_t> data = AstcPicture(block);
  Run(state, format, data);
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Calls one decoder path directly instead of going through DecodeTexture. The target image is
// created once before the loop, so its allocation is not timed, unlike in Run.
void BM_AstcPath(benchmark::State& state, const texture::detail::AstcPath* path, int block) {
  const std::vector<uint8_t> data = AstcPicture(block);
  base::SetMaxThreads(1);
  img::Image image = img::Create(kSize, kSize);
  for (auto _ : state) {
    if (!path->decode(block, block, data, image)) state.SkipWithError("refused by the library");
    benchmark::DoNotOptimize(image.px.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kSize} * kSize);
  // The peak covers the whole process and never falls, so a benchmark that runs later reports at
  // least what the earlier ones reached.
  state.counters["peak_MiB"] = PeakMiB();
  base::SetMaxThreads(2);
}

// The list of paths is known only at run time, so they cannot be registered with the BENCHMARK
// macros. Initialising this constant runs the lambda before main, in time for the library to find
// the benchmarks.
const bool kPathsRegistered = [] {
  for (const int block : {4, 6}) {
    for (const texture::detail::AstcPath* path : texture::detail::AstcPaths()) {
      if (!path->usable()) continue;
      const std::string name = "BM_AstcPath/ASTC_" + std::to_string(block) + "x" +
                               std::to_string(block) + "/" + path->name;
      benchmark::RegisterBenchmark(name.c_str(), BM_AstcPath, path, block)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  return true;
}();

BENCHMARK_CAPTURE(BM_Blocks, ETC2_RGBA8, TextureFormat::kETC2_RGBA8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Blocks, ETC2_RGB, TextureFormat::kETC2_RGB)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Blocks, DXT5, TextureFormat::kDXT5)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Blocks, BC7, TextureFormat::kBC7)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// The last argument is the block side used for compressing and must match the format, which
// decides how the decoder reads the blocks.
BENCHMARK_CAPTURE(BM_Astc, ASTC_4x4, TextureFormat::kASTC_RGBA_4x4, 4)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Astc, ASTC_6x6, TextureFormat::kASTC_RGBA_6x6, 6)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Astc, ASTC_8x8, TextureFormat::kASTC_RGBA_8x8, 8)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
