// ETC decoding speed on a 2048 x 2048 texture of random blocks (every mode occurs).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "image/etc.h"

namespace {

// The fixed seed gives every run the same blocks, so timings of one format stay comparable between
// runs.
std::vector<uint8_t> RandomBlocks(img::EtcFormat format, int width, int height) {
  std::vector<uint8_t> data(img::EtcByteCount(format, width, height));
  std::mt19937 rng(42);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

void BM_DecodeEtc(benchmark::State& state, img::EtcFormat format) {
  const int size = 2048;
  const std::vector<uint8_t> data = RandomBlocks(format, size, size);
  for (auto _ : state) {
    // The result is built anew in each pass, so the time includes allocating and freeing the
    // picture as well as decoding.
    img::Image image = img::DecodeEtc(data, size, size, format);
    benchmark::DoNotOptimize(image.px.data());
  }
  // items/s = pixels per second.
  state.SetItemsProcessed(state.iterations() * int64_t{size} * size);
}

BENCHMARK_CAPTURE(BM_DecodeEtc, Etc2Rgba8_2048, img::EtcFormat::kEtc2Rgba8)
    ->Unit(benchmark::kMillisecond);
// ETC2 RGB packs a 4 x 4 block into 8 bytes against 16 for RGBA8, so this case reads 2 MiB, not 4.
BENCHMARK_CAPTURE(BM_DecodeEtc, Etc2Rgb_2048, img::EtcFormat::kEtc2Rgb)
    ->Unit(benchmark::kMillisecond);

}  // namespace
