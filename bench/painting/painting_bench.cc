// A painting with a 2048 x 2048 base and four 2048 x 2048 layers (two of them
// scaled), whose merged picture is 2268 x 2278: the time of loading one layer
// (normalise, recompose every loaded layer, fit the preview) and of saving.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "image/image.h"
#include "painting/core/layer_set.h"
#include "preview/release_preview.h"

namespace {

constexpr int kSide = 2048;

// Smooth shading with a little grain, opaque in the middle and fading out toward
// transparent corners, roughly as a painting layer compresses and resamples.
img::Image Pattern(int seed) {
  img::Image im = img::Create(kSide, kSide);
  uint32_t h = 2166136261u + static_cast<uint32_t>(seed);
  for (int y = 0; y < kSide; ++y) {
    uint8_t* p = im.Row(y);
    for (int x = 0; x < kSide; ++x, p += 4) {
      h = (h ^ static_cast<uint32_t>(x * 31 + y)) * 16777619u;
      const int grain = static_cast<int>(h >> 29) - 4;  // -4 .. 3
      p[0] = static_cast<uint8_t>(std::clamp((x + seed * 50) / 9 + grain, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp((y + x / 2) / 12 + grain, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(200 - y / 11 + grain, 0, 255));
      const int d = std::min(std::min(x, kSide - 1 - x), std::min(y, kSide - 1 - y));
      p[3] = static_cast<uint8_t>(std::min(d, 255));
    }
  }
  return im;
}

painting::PaintingAnalysis Analysis() {
  painting::PaintingAnalysis a;
  a.cache.ab_basename = "bench";
  a.rect_names = {"base_0", "l_2", "l_3", "l_4", "l_5"};
  a.display_names = {"base", "a", "b", "c", "d"};
  const layout::Vec side{kSide, kSide};
  const layout::Vec one{1, 1, 1};
  const layout::Vec half{base::Decimal::Parse("0.5"), base::Decimal::Parse("0.5"), 1};
  const layout::Vec most{base::Decimal::Parse("0.75"), base::Decimal::Parse("0.75"), 1};
  for (const std::string& k : a.rect_names) {
    a.raw_sizes[k] = side;
    a.stretch_sizes[k] = side;
    a.scales[k] = one;
  }
  a.scales["l_3"] = half;
  a.scales["l_4"] = most;
  a.points = {{"l_2", {0, 0}}, {"l_3", {700, 900}}, {"l_4", {220, 230}}, {"l_5", {110, 115}}};
  a.ex_pixels = {100, 130, 120, 100};  // 2268 x 2278
  return a;
}

// With VREN_BENCH_INPUTS set to a folder, the layer images are also written there
// as PNG files, with the reference script's command lines for the same work.
struct Fixture {
  Fixture() : set(Analysis()) {
    for (int i = 0; i < 5; ++i) images.push_back(Pattern(i * 40));
    for (const img::Image& im : images) set.Load(im);
    // One round of the measured work first, so that the allocator has settled on
    // reusing its large blocks, as it has after the first load in the program.
    for (int i = 0; i < 2; ++i) {
      img::Image merged = *set.Compose();
      benchmark::DoNotOptimize(preview::FitPreview(merged));
    }
    if (const char* dir = std::getenv("VREN_BENCH_INPUTS")) WriteInputs(dir);
  }
  void WriteInputs(const std::filesystem::path& dir) const {
    std::filesystem::create_directories(dir);
    std::string group = "group " + (dir / "group.png").string() + " " + (dir / "n0.png").string();
    for (size_t i = 0; i < images.size(); ++i) {
      img::SavePng(images[i], dir / ("l" + std::to_string(i) + ".png"));
      img::SavePng(*set.image(i), dir / ("n" + std::to_string(i) + ".png"));
      if (i > 0) {
        const painting::Point p = set.analysis().points.at(set.analysis().rect_names[i]);
        group += " " + (dir / ("n" + std::to_string(i) + ".png")).string() + " " +
                 std::to_string(p.x) + " " + std::to_string(p.y);
      }
    }
    std::cerr << "pil_ref.py --time layer " << (dir / "l0.png").string()
              << " 2048 2048 2048 2048 1 1 100 130 120 100 " << (dir / "o0.png").string() << "\n"
              << "pil_ref.py --time layer " << (dir / "l2.png").string()
              << " 2048 2048 2048 2048 0.5 0.5 " << (dir / "o2.png").string() << "\n"
              << "pil_ref.py --time " << group << "\n";
  }
  std::vector<img::Image> images;
  painting::LayerSet set;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

// Loading layer i again with every layer loaded: the full recomposition.
void BM_LoadLayer(benchmark::State& state) {
  Fixture& f = Shared();
  const size_t i = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    f.set.Select(i);
    f.set.Load(f.images[i]);
    img::Image merged = *f.set.Compose();
    benchmark::DoNotOptimize(preview::FitPreview(merged));
    benchmark::DoNotOptimize(merged);
  }
  state.SetLabel(i == 0 ? "base" : i == 2 ? "scale 0.5" : i == 3 ? "scale 0.75" : "scale 1");
}
BENCHMARK(BM_LoadLayer)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Only the normalising of one layer, and only the composition of the full set.
void BM_Normalise(benchmark::State& state) {
  Fixture& f = Shared();
  const size_t i = static_cast<size_t>(state.range(0));
  const painting::Margins& m = f.set.analysis().ex_pixels;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        painting::NormaliseLayer(f.images[i], f.set.analysis().Geometry(i), i == 0 ? &m : nullptr));
  }
}
BENCHMARK(BM_Normalise)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_Compose(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(f.set.Compose());
}
BENCHMARK(BM_Compose)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_Save(benchmark::State& state) {
  const img::Image merged = *Shared().set.Compose();
  const auto file = std::filesystem::temp_directory_path() / "vren_bench_group.png";
  for (auto _ : state) img::SavePng(merged, file);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove(file);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
