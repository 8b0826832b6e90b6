// Speed of the image core on large pictures. Arg(1) runs on one core, Arg(2) lets
// the resampler use two threads. docs/perf/image.md lists the figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/parallel_for.h"
#include "image/image.h"
#include "image/resample.h"

namespace {

// A deterministic test picture that compresses like artwork: colour ramps with a
// little hash noise, an alpha ramp along the diagonal, a transparent hole whose
// colours are not black and a sharp opaque stripe.
img::Image Gradient(int w, int h, int variant = 0) {
  img::Image im = img::Create(w, h);
  for (int64_t y0 = 0; y0 < h; ++y0) {
    uint8_t* row = im.Row(static_cast<int>(y0));
    for (int64_t x0 = 0; x0 < w; ++x0) {
      int64_t x = variant & 1 ? w - 1 - x0 : x0, y = variant & 2 ? h - 1 - y0 : y0;
      int64_t noise = ((x * 2654435761LL + y * 40503 + variant * 977) >> 7) & 15;
      uint8_t* p = row + x0 * 4;
      p[0] = static_cast<uint8_t>((x * 255 / std::max(w - 1, 1)) ^ noise);
      p[1] = static_cast<uint8_t>((y * 255 / std::max(h - 1, 1)) ^ noise);
      p[2] = static_cast<uint8_t>((x * 5 + y * 3 + 40 * variant) % 256);
      int64_t ramp = (x * h + y * w) * 384 / std::max<int64_t>(2LL * w * h, 1) - 64;
      int64_t alpha = std::clamp<int64_t>(ramp, 0, 255);
      if (std::abs(2 * x - w) * 8 < w && std::abs(2 * y - h) * 8 < h) alpha = 0;
      if (x * 16 / std::max(w, 1) == 11) alpha = 255;
      p[3] = static_cast<uint8_t>(alpha);
    }
  }
  return im;
}

const img::Image& Big() {
  static const img::Image im = Gradient(4096, 4096);
  return im;
}

void BM_Resize4096To2048(benchmark::State& state) {
  base::SetMaxThreads(static_cast<int>(state.range(0)));
  const img::Image& big = Big();
  for (auto _ : state) benchmark::DoNotOptimize(img::Resize(big, 2048, 2048));
}
BENCHMARK(BM_Resize4096To2048)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Fitting a picture into the 864 x 540 preview: resize, then paste on a canvas.
void BM_Fit4096(benchmark::State& state) {
  base::SetMaxThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    img::Image canvas = img::Create(864, 540);
    img::Paste(canvas, img::Resize(Big(), 540, 540), 162, 0);
    benchmark::DoNotOptimize(canvas);
  }
}
BENCHMARK(BM_Fit4096)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_Over4096(benchmark::State& state) {
  base::SetMaxThreads(static_cast<int>(state.range(0)));
  static const img::Image top = Gradient(4096, 4096, 3);
  const img::Image& big = Big();
  for (auto _ : state) benchmark::DoNotOptimize(img::Over(big, top));
}
BENCHMARK(BM_Over4096)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PngDecode4096(benchmark::State& state) {
  static const img::Bytes png = img::EncodePng(Big());
  for (auto _ : state) benchmark::DoNotOptimize(img::DecodePng(png));
}
BENCHMARK(BM_PngDecode4096)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// From a file, as a layer is loaded: one read, then the decode. VREN_BENCH_PNG names
// the file (the reference's own, to load the same bytes); else Big() is saved once.
void BM_PngLoadFile4096(benchmark::State& state) {
  static const std::filesystem::path file = [] {
    if (const char* given = std::getenv("VREN_BENCH_PNG")) return std::filesystem::path(given);
    const auto saved = std::filesystem::temp_directory_path() / "vren_bench_load.png";
    img::SavePng(Big(), saved);
    return saved;
  }();
  for (auto _ : state) benchmark::DoNotOptimize(img::LoadRgba(file));
}
BENCHMARK(BM_PngLoadFile4096)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Arg(2): filters and deflate on two threads (the deflate in two joined parts).
void BM_PngEncode4316x4326(benchmark::State& state) {
  base::SetMaxThreads(static_cast<int>(state.range(0)));
  static const img::Image im = Gradient(4316, 4326, 1);
  size_t bytes = 0;
  for (auto _ : state) bytes = img::EncodePng(im).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PngEncode4316x4326)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
