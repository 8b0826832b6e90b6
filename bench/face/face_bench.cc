// Face composition and texture dump parsing at the sizes of real face bundles.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bundle/texture2d.h"
#include "face/core/face_compose.h"
#include "face/core/sprite_scan.h"

namespace {

img::Image Noise(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  img::Image im = img::Create(width, height);
  for (uint8_t& b : im.px) b = static_cast<uint8_t>(rng());
  return im;
}

// One 512 x 512 face onto a 2048 x 2048 main painting.
void BM_ComposeOneFace(benchmark::State& state) {
  const img::Image main = Noise(2048, 2048, 1);
  const img::Picture face = img::FromImage(Noise(512, 512, 2));
  for (auto _ : state) {
    img::Image out = face::ComposeFace(main, face, {700, 900});
    benchmark::DoNotOptimize(out.px.data());
  }
}
BENCHMARK(BM_ComposeOneFace)->Unit(benchmark::kMillisecond);

// A bundle's worth as the tab does it: 12 faces of 512 x 512 composed onto a
// 2048 x 2048 main painting, and the selected composition made whole for the preview.
void BM_ComposeTwelveFaces(benchmark::State& state) {
  const img::Image main = Noise(2048, 2048, 1);
  std::vector<img::Picture> faces;
  for (uint32_t i = 0; i < 12; ++i) faces.push_back(img::FromImage(Noise(512, 512, 10 + i)));
  for (auto _ : state) {
    std::vector<face::Composition> out = face::ComposeFaces(main, faces, {700, 900});
    img::Image shown = out[0].Render();
    benchmark::DoNotOptimize(shown.px.data());
  }
}
BENCHMARK(BM_ComposeTwelveFaces)->Unit(benchmark::kMillisecond);

// The same with all twelve pictures made whole, as twelve full compositions.
void BM_RenderTwelveFaces(benchmark::State& state) {
  const img::Image main = Noise(2048, 2048, 1);
  std::vector<img::Picture> faces;
  for (uint32_t i = 0; i < 12; ++i) faces.push_back(img::FromImage(Noise(512, 512, 10 + i)));
  for (auto _ : state) {
    std::vector<img::Image> pictures;
    for (const face::Composition& c : face::ComposeFaces(main, faces, {700, 900})) {
      pictures.push_back(c.Render());
    }
    benchmark::DoNotOptimize(pictures.data());
  }
}
BENCHMARK(BM_RenderTwelveFaces)->Unit(benchmark::kMillisecond);

// The inline pixel bytes of a texture dump of about 60 MB (25 values a line).
void BM_InlineTextureBytes(benchmark::State& state) {
  std::mt19937 rng(3);
  bundle::Lines dump = {"Texture2D\n", "\tm_Width 2048 (int)\n"};
  size_t index = 0, chars = 0;
  while (chars < 60'000'000) {
    std::string line = "\tdata (UInt8) #" + std::to_string(index) + ":";
    for (int i = 0; i < 25; ++i) line += " " + std::to_string(rng() % 256);
    line += "\n";
    chars += line.size();
    dump.push_back(std::move(line));
    index += 25;
  }
  for (auto _ : state) {
    std::vector<uint8_t> bytes = bundle::InlineTextureBytes(dump);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chars));
}
BENCHMARK(BM_InlineTextureBytes)->Unit(benchmark::kMillisecond);

}  // namespace
