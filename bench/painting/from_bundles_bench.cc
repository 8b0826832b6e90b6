// "Import from texture bundles" on a painting whose five layers are 2048 x 2048
// pictures packed as games pack them: cut into pieces, packed into ETC2_RGBA8
// textures in the .resS, with the meshes that put them back. End to end on one
// core: the analysis with all its unpacking, then every layer decoded, restored,
// normalised, given its preview page, and the merged picture composed and fitted
// into the preview. Restoring alone is measured in bytes of picture per second.
// The peak memory of one end-to-end run above the process's resident size before
// it is reported against the size of the final pictures (the five normalised
// layers and the merged picture): counter "peak_over_pictures".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/log_sink.h"
#include "base/parallel_for.h"
#include "demo/draw.h"
#include "demo/pack.h"
#include "image/mesh_restore.h"
#include "painting/core/analysis.h"
#include "painting/core/bundle_layers.h"
#include "preview/release_preview.h"
#include "texture/texture.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
namespace w = unity::writer;

constexpr int kSide = 2048;
constexpr int kLayers = 5;

class NoObserver : public painting::AnalysisObserver, public painting::BundleLoadObserver {
 public:
  void DependenciesChecked(const std::vector<painting::Dependency>&) override {}
  void LayerLoaded(size_t, const std::string&) override {}
};

// Layer i: rings and boxes over a quarter of the picture left empty, so that packing
// drops pieces as it does for real paintings.
img::Image Drawing(int i) {
  img::Image p = img::Create(kSide, kSide);
  const double c = kSide / 2.0;
  demo::FillShape(p, demo::EllipseRing(c, c, c * 0.9, c * (0.6 + 0.05 * i), 40),
                  demo::VerticalGradient(0, {250, 200, 40}, kSide, {40, 90, 220, 200}));
  demo::FillShape(p, demo::RoundedRect(kSide * 0.1, kSide * 0.1, kSide * 0.45, kSide * 0.7, 24),
                  demo::Solid({40.0 * i, 160, 60}));
  return p;
}

struct Painting {
  fs::path dir;
  demo::PackedPicture packed0;  // layer 0, for the restoring benchmark
};

const Painting& Bundles() {
  static const Painting painting = [] {
    Painting out;
    out.dir = fs::temp_directory_path() / "vren_bench_from_bundles";
    fs::remove_all(out.dir);
    fs::create_directories(out.dir);
    w::PaintingBundle p;
    p.name = "painting/bench";
    p.root = {.name = "bench",
              .size_delta = {kSide, kSide},
              .sprite = 1000,
              .raw_sprite_size = {kSide, kSide}};
    w::PaintingNode layers{.name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}};
    for (int i = 1; i < kLayers; ++i) {
      layers.children.push_back({.name = "l" + std::to_string(i),
                                 .anchored_position = {i * 40.0f, -i * 30.0f},
                                 .size_delta = {kSide, kSide},
                                 .sprite = 1000 + i,
                                 .sprite_dependency = i,
                                 .raw_sprite_size = {kSide, kSide}});
    }
    p.root.children.push_back(layers);
    for (int i = 0; i < kLayers; ++i) {
      const std::string name = "bench" + std::to_string(i) + "_tex";
      p.dependencies.push_back("painting/" + name);
      demo::PackedPicture packed;
      const w::TextureBundle t = demo::PackedTextureBundle(
          "painting/" + name, 1000 + i, Drawing(i),
          {.pack = {.piece = 128, .texture_width = kSide, .rotate_every = 5},
           .streamed = true,
           .etc2 = true},
          &packed);
      w::WriteBundle(w::DescribeTextureBundle(t).desc, out.dir / name);
      if (i == 0) out.packed0 = std::move(packed);
    }
    w::WriteBundle(w::DescribePainting(p).desc, out.dir / "bench");
    return out;
  }();
  return painting;
}

void ToolsOnPath() {
  const char* path = std::getenv("PATH");
  const std::string bin = VREN_BIN_DIR;
  if (path && std::string(path).rfind(bin + ":", 0) == 0) return;
  setenv("PATH", (bin + ":" + (path ? path : "")).c_str(), 1);
}

// Resident set figures of this process from /proc/self/status, in bytes.
int64_t StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size())) * 1024;
  }
  return -1;
}

// One "import from texture bundles": what the painting tab does from the import to
// the merged preview. Returns the bytes of the final pictures.
int64_t ImportFromBundles(const Painting& painting) {
  base::UselessReflector log;
  NoObserver observer;
  base::Result<painting::PaintingAnalysis> a =
      painting::AnalysePainting(bundle::ToolReader(), (painting.dir / "bench").string(), log,
                                painting.dir.string(), observer,
                                (painting.dir / "cache").string());
  if (!a) return -1;
  painting::LayerSet layers(std::move(*a));
  // The preview page of each layer, as the tab gives it.
  class Pages final : public painting::BundleLoadObserver {
   public:
    explicit Pages(const painting::LayerSet& s) : set(s) {}
    void LayerLoaded(size_t i, const std::string&) override {
      benchmark::DoNotOptimize(preview::FitPreview(*set.image(i)));
    }
    const painting::LayerSet& set;
  } pages(layers);
  if (painting::LoadLayersFromBundles(layers, false, log, pages).loaded != kLayers) return -1;
  const base::Result<img::Image> merged = layers.Compose();
  benchmark::DoNotOptimize(preview::FitPreview(*merged));
  int64_t bytes = static_cast<int64_t>(merged->px.size());
  for (size_t i = 0; i < layers.size(); ++i)
    bytes += static_cast<int64_t>(layers.image(i)->px.size());
  return bytes;
}

void BM_ImportFromTextureBundles(benchmark::State& state) {
  ToolsOnPath();
  base::SetMaxThreads(1);
  const Painting& painting = Bundles();
  // Peak memory of one run over the resident size before it (the kernel's peak
  // mark reset first).
  std::ofstream("/proc/self/clear_refs") << "5";
  const int64_t before = StatusBytes("VmRSS");
  const int64_t pictures = ImportFromBundles(painting);
  const int64_t peak = StatusBytes("VmHWM") - before;
  if (pictures < 0) {
    state.SkipWithError("the import failed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ImportFromBundles(painting));
  state.counters["pictures_MB"] = static_cast<double>(pictures) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_over_pictures"] = static_cast<double>(peak) / static_cast<double>(pictures);
  base::SetMaxThreads(2);
}
BENCHMARK(BM_ImportFromTextureBundles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Restoring one 2048 x 2048 layer from its decoded packed texture.
void BM_RestoreFromMesh(benchmark::State& state) {
  const demo::PackedPicture& p = Bundles().packed0;
  const img::TextureMesh mesh{p.positions, p.uvs, p.triangles};
  for (auto _ : state) {
    benchmark::DoNotOptimize(img::RestoreFromMesh(p.texture, mesh, kSide, kSide));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_RestoreFromMesh)->Unit(benchmark::kMillisecond);

}  // namespace
