// Reading a demo bundle's object dumps into a cache folder: the built-in reader (in
// process) against the tool reader (WebExtract and binary2text) on the same bundle.
// Timed: the read alone, into an empty cache folder. Arguments: the bundle (0: the
// painting "aurora" in TextAsset mode, as an analysis opens it; 1 and 2: the texture
// bundles "aurora_tex" (its texture inline, 0.7 MB of pixels) and "aurora_halo_tex"
// (a small texture and its mesh) in their one run for pictures, as the analysis reads
// each texture bundle; 3: the face bundle "cedar" in Texture2D mode) and the reader
// (0 built in, 1 the tools).
//
// Run the two readers interleaved and take medians, pinned to cores of their own:
//   taskset -c 13 build/bin/reader_bench --benchmark_repetitions=15
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/log_sink.h"
#include "bundle/reader.h"
#include "demo/demo_data.h"

namespace {

namespace fs = std::filesystem;

struct Demo {
  fs::path root;
  Demo() : root(fs::temp_directory_path() / "vren_bench_reader") {
    fs::remove_all(root);
    demo::WriteDemo(root / "demo");
    const char* path = std::getenv("PATH");
    setenv("PATH", (std::string(VREN_BIN_DIR) + ":" + (path ? path : "")).c_str(), 1);
  }
  ~Demo() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const Demo& TheDemo() {
  static const Demo demo;
  return demo;
}

void BM_ReadBundle(benchmark::State& state) {
  const Demo& demo = TheDemo();
  const int which = static_cast<int>(state.range(0));
  const bool tools = state.range(1) != 0;
  const bundle::Readers readers;
  const bundle::Reader& reader =
      readers.Get(tools ? bundle::ReaderChoice::kTools : bundle::ReaderChoice::kBuiltin);
  const char* names[] = {"painting/aurora", "painting/aurora_tex", "painting/aurora_halo_tex",
                         "paintingface/cedar"};
  const std::string bundle_path = (demo.root / "demo" / names[which]).string();
  const fs::path cache = demo.root / (std::string("cache-") + (tools ? "tools" : "builtin"));
  base::UselessReflector log;
  for (auto _ : state) {
    // Each read fills an empty folder, as an import does after emptying its cache
    // (files rewritten in place would be written back to the disk at once). Making
    // and emptying the folder is not timed: both readers need it alike.
    state.PauseTiming();
    fs::remove_all(cache);
    fs::create_directories(cache);
    state.ResumeTiming();
    base::Result<bundle::Unpacked> r = bundle::Unpacked{};
    switch (which) {
      case 0:
        r = reader.ExtractAssetBundle(bundle_path, cache.string(), log, bundle::kTextAsset);
        break;
      case 1:
      case 2:
        r = reader.ExtractTextureBundle(bundle_path, cache.string(), log);
        break;
      default:
        r = reader.ExtractAssetBundle(bundle_path, cache.string(), log, bundle::kTexture2D);
        break;
    }
    if (!r) state.SkipWithError("the reader gave up");
  }
  state.SetLabel(std::string(names[which]) + (tools ? ", the tools" : ", built in"));
}

BENCHMARK(BM_ReadBundle)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->UseRealTime();

}  // namespace
