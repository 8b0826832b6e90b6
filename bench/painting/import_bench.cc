// The import of a painting: the analysis with all its unpacking, on bundles from the
// bundle writer, a base and four layers whose textures are 2048 x 2048 RGBA32,
// either inside the serialized file or streamed from its .resS file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "base/log_sink.h"
#include "painting/core/analysis.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
namespace w = unity::writer;

class NoObserver : public painting::AnalysisObserver {
 public:
  void DependenciesChecked(const std::vector<painting::Dependency>&) override {}
};

// Clears and refills a fixed folder under the temp directory, so leftovers of an earlier run
// cannot mix with this one. It writes texture bundles bench0_tex to bench4_tex and the painting
// bundle "bench" side by side and returns the folder. `streamed` changes both the folder name and
// where each texture keeps its pixels.
fs::path MakeBundles(bool streamed) {
  const fs::path dir = fs::temp_directory_path() /
                       (streamed ? "vren_bench_import_streamed" : "vren_bench_import_inline");
  fs::remove_all(dir);
  fs::create_directories(dir);
  w::PaintingBundle p;
  p.name = "painting/bench";
  p.root = {
      .name = "bench", .size_delta = {2048, 2048}, .sprite = 1000, .raw_sprite_size = {2048, 2048}};
  w::PaintingNode layers{.name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}};
  for (int i = 1; i <= 4; ++i) {
    // The numbers must agree with the texture bundles written below: layer 2 sits at (80, -60) and
    // uses sprite 1002 of dependency 2, which is bench2_tex, while the base uses sprite 1000 of
    // bench0_tex.
    layers.children.push_back({.name = "l" + std::to_string(i),
                               .anchored_position = {i * 40.0f, -i * 30.0f},
                               .size_delta = {2048, 2048},
                               .sprite = 1000 + i,
                               .sprite_dependency = i,
                               .raw_sprite_size = {2048, 2048}});
  }
  p.root.children.push_back(layers);
  for (int i = 0; i <= 4; ++i) {
    const std::string name = "bench" + std::to_string(i) + "_tex";
    p.dependencies.push_back("painting/" + name);
    w::TextureBundle t = w::SingleSpriteBundle("painting/" + name, 1000 + i, 2048, 2048);
    t.textures[0].streamed = streamed;
    w::WriteBundle(w::DescribeTextureBundle(t).desc, dir / name);
  }
  w::WriteBundle(w::DescribePainting(p).desc, dir / "bench");
  return dir;
}

void BM_Import(benchmark::State& state) {
  const char* path = std::getenv("PATH");
  // Puts VREN_BIN_DIR ahead of the inherited PATH, so that programs started by name are looked up
  // there first.
  setenv("PATH", (std::string(VREN_BIN_DIR) + ":" + (path ? path : "")).c_str(), 1);
  // The bundles are built before the loop, so writing them is not part of the measured time.
  const fs::path dir = MakeBundles(state.range(0) != 0);
  // The cache path lies inside dir, so the remove_all after the loop also deletes what is written
  // there.
  const std::string cache = (dir / "cache").string();
  base::UselessReflector log;
  NoObserver observer;
  for (auto _ : state) {
    auto out =
        painting::AnalysePainting(bundle::ToolReader(), (dir / "bench").string(), log,
                                  dir.string(), observer, cache);
    if (!out) state.SkipWithError("the import failed");
  }
  state.SetLabel(state.range(0) ? "textures streamed" : "textures inline");
  fs::remove_all(dir);
}
BENCHMARK(BM_Import)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
