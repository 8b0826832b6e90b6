// Finding texture bundles by CAB name in a crowded folder, as the game's own
// AssetBundles folders are: 5,000 small UnityFS files beside the painting.
//   BM_CabIndexFirst: the first lookup in the folder, which reads every file's
//     archive directory (the whole index);
//   BM_CabIndexLater: a lookup once the index is built;
//   BM_ImportBesideCrowd/<form>: the import of a small painting of two layers in
//     that folder, its texture bundles named by file (0, the older form) or by CAB
//     name (1, the index already built, as for every import after the first).
// The current form's import should cost no more than the older form's plus one
// first lookup.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/log_sink.h"
#include "assets/archive_index.h"
#include "painting/core/analysis.h"
#include "unity/writer/archive.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
namespace w = unity::writer;

constexpr int kCrowd = 5000;

class NoObserver : public painting::AnalysisObserver {
 public:
  void DependenciesChecked(const std::vector<painting::Dependency>&) override {}
};

std::string LowerCab(const std::string& bundle_name) {
  std::string c = w::CabNameFor(bundle_name);
  for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return c;
}

// The folder, made once per process: the crowd, and the painting in both forms.
const fs::path& Folder() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "vren_bench_cab_index";
    fs::remove_all(d);
    fs::create_directories(d);
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>(64, 7));
    for (int i = 0; i < kCrowd; ++i) {
      const std::string name = "crowd" + std::to_string(i);
      const std::vector<uint8_t> archive = w::BuildArchive(
          {{w::CabNameFor("painting/" + name), 4, bytes}}, 6, "2020.3.48f1", w::Compression::kLz4);
      std::FILE* f = std::fopen((d / name).string().c_str(), "wb");
      std::fwrite(archive.data(), 1, archive.size(), f);
      std::fclose(f);
    }
    for (bool cab : {false, true}) {
      w::PaintingBundle p;
      p.name = cab ? "painting/knot" : "painting/plait";
      const std::string stem = cab ? "knot" : "plait";
      p.root = {.name = stem, .size_delta = {64, 64}, .sprite = 1000, .raw_sprite_size = {64, 64}};
      w::PaintingNode layers{.name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}};
      layers.children.push_back({.name = "l1",
                                 .size_delta = {32, 32},
                                 .sprite = 1001,
                                 .sprite_dependency = 1,
                                 .raw_sprite_size = {32, 32}});
      p.root.children.push_back(layers);
      for (int i = 0; i <= 1; ++i) {
        const std::string name = stem + std::to_string(i) + "_tex";
        p.dependencies.push_back(cab ? LowerCab("painting/" + name) : "painting/" + name);
        w::WriteBundle(
            w::DescribeTextureBundle(w::SingleSpriteBundle("painting/" + name, 1000 + i, 32, 32))
                .desc,
            d / name);
      }
      w::WriteBundle(w::DescribePainting(p).desc, d / stem);
    }
    return d;
  }();
  return dir;
}

void BM_CabIndexFirst(benchmark::State& state) {
  const fs::path& dir = Folder();
  const std::string cab = LowerCab("painting/knot0_tex");
  for (auto _ : state) {
    assets::ArchiveIndex::Shared().Clear();
    if (!assets::ArchiveIndex::Shared().Find(dir, cab)) state.SkipWithError("not found");
  }
  state.SetLabel(std::to_string(kCrowd + 6) + " files");
}
BENCHMARK(BM_CabIndexFirst)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_CabIndexLater(benchmark::State& state) {
  const fs::path& dir = Folder();
  const std::string cab = LowerCab("painting/knot1_tex");
  assets::ArchiveIndex::Shared().Clear();
  assets::ArchiveIndex::Shared().Find(dir, cab);
  for (auto _ : state) {
    if (!assets::ArchiveIndex::Shared().Find(dir, cab)) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_CabIndexLater)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ImportBesideCrowd(benchmark::State& state) {
  const char* path = std::getenv("PATH");
  setenv("PATH", (std::string(VREN_BIN_DIR) + ":" + (path ? path : "")).c_str(), 1);
  const fs::path& dir = Folder();
  const bool cab = state.range(0) != 0;
  const std::string cache = (dir.parent_path() / "vren_bench_cab_index_cache").string();
  base::UselessReflector log;
  NoObserver observer;
  assets::ArchiveIndex::Shared().Find(dir, LowerCab("painting/knot0_tex"));
  for (auto _ : state) {
    auto out = painting::AnalysePainting(bundle::ToolReader(),
                                         (dir / (cab ? "knot" : "plait")).string(), log,
                                         dir.string(), observer, cache);
    if (!out) state.SkipWithError("the import failed");
  }
  state.SetLabel(cab ? "named by CAB" : "named by file");
  fs::remove_all(cache);
}
BENCHMARK(BM_ImportBesideCrowd)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
