// Merging a folder of paintings with `vren-cli merge` on one and two workers, and the
// same bundles merged the way the window merges them, one after the other, in the
// same run:
//   demo:  40 demo-sized paintings (copies of the demo's aurora and bramble);
//   large: 10 paintings of a 2048 x 2048 base and four 2048 x 2048 layers, whose
//          merged picture is 2208 x 2168.
// Arguments of BM_CliMerge: the folder (0 demo, 1 large), the workers, the threads
// each may use for its image steps (-j 1 runs with 2), the cores (0: all; 1: the
// run and every tool it starts kept on one core, which measures what the second core
// adds to two workers), and the reader (0: built in, as vren-cli reads; 1: the tools,
// as with --tools and in the window).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/log_sink.h"
#include "base/parallel_for.h"
#include "base/run_tool.h"
#include "bundle/reader.h"
#include "cli/merge.h"
#include "cli/scratch.h"
#include "image/image.h"
#include "painting/core/analysis.h"
#include "painting/core/layer_set.h"
#include "painting/core/naming.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
namespace w = unity::writer;

struct Folder {
  fs::path bundles, images;
  std::vector<std::string> names;  // the painting bundles, in name order
};

void PutToolsOnPath() {
  static const bool done = [] {
    const char* path = std::getenv("PATH");
    setenv("PATH", (std::string(VREN_BIN_DIR) + ":" + (path ? path : "")).c_str(), 1);
    return true;
  }();
  (void)done;
}

// 40 copies of the demo's two layered paintings beside their texture bundles.
const Folder& DemoFolder() {
  static const Folder folder = [] {
    Folder f;
    const fs::path root = fs::temp_directory_path() / "vren_bench_cli_demo";
    fs::remove_all(root);
    f.bundles = root / "painting";
    f.images = fs::path(VREN_DEMO_DIR) / "images";
    fs::create_directories(f.bundles);
    const fs::path demo = fs::path(VREN_DEMO_DIR) / "painting";
    for (const auto& e : fs::directory_iterator(demo)) {
      if (e.is_regular_file() && e.path().filename().string().find("_tex") != std::string::npos) {
        fs::copy_file(e.path(), f.bundles / e.path().filename());
      }
    }
    for (int i = 0; i < 40; ++i) {
      const std::string source = i % 2 ? "bramble" : "aurora";
      const std::string name = source + "-" + std::to_string(100 + i).substr(1);
      fs::copy_file(demo / source, f.bundles / name);
      f.names.push_back(name);
    }
    std::sort(f.names.begin(), f.names.end());
    return f;
  }();
  return folder;
}

constexpr int kSide = 2048;

// A layer picture: soft colour bands with a hashed speckle, opaque in the middle and
// fading to transparent at the rim.
img::Image LayerPicture(int seed) {
  img::Image im = img::Create(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    uint8_t* p = im.Row(y);
    for (int x = 0; x < kSide; ++x, p += 4) {
      const uint32_t speckle =
          (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
           static_cast<uint32_t>(seed) * 83492791u) >>
          29;
      const int rim = std::min(std::min(x, kSide - 1 - x), std::min(y, kSide - 1 - y));
      p[0] = static_cast<uint8_t>((x / 8 + seed * 40 + static_cast<int>(speckle)) & 255);
      p[1] = static_cast<uint8_t>((y / 10 + static_cast<int>(speckle)) & 255);
      p[2] = static_cast<uint8_t>((x + y) / 16 & 255);
      p[3] = static_cast<uint8_t>(std::min(rim * 2, 255));
    }
  }
  return im;
}

// 10 copies of a painting with a 2048 x 2048 base and four 2048 x 2048 layers (two
// of them at three quarters), and one picture per layer.
const Folder& LargeFolder() {
  static const Folder folder = [] {
    PutToolsOnPath();
    Folder f;
    const fs::path root = fs::temp_directory_path() / "vren_bench_cli_large";
    fs::remove_all(root);
    f.bundles = root / "painting";
    f.images = root / "images";
    fs::create_directories(f.bundles);
    fs::create_directories(f.images);
    w::PaintingBundle p;
    p.name = "painting/large";
    p.root = {.name = "large",
              .size_delta = {kSide, kSide},
              .scale = {1, 1, 1},
              .sprite = 1000,
              .raw_sprite_size = {kSide, kSide}};
    w::PaintingNode layers{
        .name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}, .scale = {1, 1, 1}};
    for (int i = 1; i <= 4; ++i) {
      w::PaintingNode layer{.name = "l" + std::to_string(i),
                            .anchored_position = {i * 40.0f, -i * 30.0f},
                            .size_delta = {kSide, kSide},
                            .scale = {1, 1, 1},
                            .sprite = 1000 + i,
                            .sprite_dependency = i,
                            .raw_sprite_size = {kSide, kSide}};
      if (i % 2 == 0) layer.scale = {0.75f, 0.75f, 1};
      layers.children.push_back(layer);
    }
    p.root.children.push_back(layers);
    for (int i = 0; i <= 4; ++i) {
      const std::string name = "large" + std::to_string(i) + "_tex";
      p.dependencies.push_back("painting/" + name);
      w::WriteBundle(
          w::DescribeTextureBundle(w::SingleSpriteBundle("painting/" + name, 1000 + i, 16, 16))
              .desc,
          f.bundles / name);
    }
    const w::BundleDesc desc = w::DescribePainting(p).desc;
    for (int i = 0; i < 10; ++i) {
      const std::string name = "large-" + std::to_string(i);
      w::WriteBundle(desc, f.bundles / name);
      f.names.push_back(name);
    }
    // The layer names, from the analysis, name the pictures.
    cli::ScratchFolder scratch;
    base::UselessReflector log;
    struct : painting::AnalysisObserver {
      void DependenciesChecked(const std::vector<painting::Dependency>&) override {}
    } observer;
    const auto analysis =
        painting::AnalysePainting(bundle::BuiltinReader(), (f.bundles / f.names[0]).string(), log,
                                  f.images.string(), observer, scratch.Sub("p"));
    if (!analysis) std::abort();
    for (size_t i = 0; i < analysis->display_names.size(); ++i) {
      img::SavePng(LayerPicture(static_cast<int>(i)),
                   f.images / (analysis->display_names[i] + ".png"));
    }
    return f;
  }();
  return folder;
}

const Folder& FolderOf(int64_t kind) { return kind == 0 ? DemoFolder() : LargeFolder(); }

void SetLabels(benchmark::State& state, const Folder& f, const std::string& label) {
  state.counters["bundles/s"] = benchmark::Counter(
      static_cast<double>(f.names.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.SetLabel((state.range(0) == 0 ? "demo, " : "2048² layers, ") + label);
}

// With `cores` 1, keeps the calling thread, and so the workers it starts and the
// tools they start, on the first core it may use (the benchmark is skipped with an
// error where that cannot be done); the destructor gives back the cores it had.
// With 0 it does nothing.
class OneCore {
 public:
  OneCore(benchmark::State& state, int64_t cores) {
    if (cores != 1) return;
    if (sched_getaffinity(0, sizeof saved_, &saved_) == 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &saved_)) {
          CPU_SET(c, &one);
          break;
        }
      }
      pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    failed_ = !pinned_;
    if (failed_) state.SkipWithError("cannot keep the run on one core");
  }
  ~OneCore() {
    if (pinned_) sched_setaffinity(0, sizeof saved_, &saved_);
  }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;
  bool failed() const { return failed_; }
  // What the benchmark's label adds.
  std::string Label() const { return pinned_ ? ", on one core" : ""; }

 private:
  cpu_set_t saved_{};
  bool pinned_ = false;
  bool failed_ = false;
};

void BM_CliMerge(benchmark::State& state) {
  PutToolsOnPath();
  const Folder& f = FolderOf(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  const OneCore one_core(state, state.range(3));
  if (one_core.failed()) return;
  const fs::path out = f.bundles.parent_path() / "out";
  std::ostream quiet(nullptr);
  const bundle::Readers readers;
  const bool tools = state.range(4) != 0;
  const bundle::Reader& reader =
      readers.Get(tools ? bundle::ReaderChoice::kTools : bundle::ReaderChoice::kBuiltin);
  for (auto _ : state) {
    base::SetMaxThreads(static_cast<int>(state.range(2)));
    const cli::MergeRequest request{.inputs = {f.bundles.string()},
                                    .images = f.images.string(),
                                    .output = out.string(),
                                    .workers = workers};
    if (cli::RunMerge(request, reader, quiet, false, 80) != 0) {
      state.SkipWithError("a merge failed");
    }
  }
  base::SetMaxThreads(2);
  SetLabels(state, f,
            std::to_string(workers) + " worker(s), " + std::to_string(state.range(2)) +
                " thread(s) each" + one_core.Label() + (tools ? ", the tools" : ", built in"));
}

// The window's steps for each bundle: the analysis (the bundles read with the tools,
// as the window reads them by default), each layer loaded with the merged picture
// recomposed for the preview, the save.
void BM_WindowMerge(benchmark::State& state) {
  PutToolsOnPath();
  const Folder& f = FolderOf(state.range(0));
  const fs::path out = f.bundles.parent_path() / "window";
  fs::create_directories(out);
  base::SetMaxThreads(2);
  base::UselessReflector log;
  struct : painting::AnalysisObserver {
    void DependenciesChecked(const std::vector<painting::Dependency>&) override {}
  } observer;
  for (auto _ : state) {
    for (const std::string& name : f.names) {
      cli::ScratchFolder cache;
      auto analysis = painting::AnalysePainting(bundle::ToolReader(), (f.bundles / name).string(),
                                                log, out.string(), observer, cache.Sub("painting"));
      if (!analysis) {
        state.SkipWithError("the analysis gave up");
        break;
      }
      const std::string file = analysis->file_name;
      painting::LayerSet layers(std::move(*analysis));
      base::Result<img::Image> merged = img::Image{};
      for (size_t i = 0; i < layers.size(); ++i) {
        layers.Load(img::LoadRgba(f.images / (layers.current_name() + ".png")));
        merged = layers.Compose();
      }
      img::SavePng(*merged, file);
    }
  }
  SetLabels(state, f, "the window's steps, one bundle after the other");
}

// The reference for what a second core can add to a folder of small paintings: a
// small bundle is mostly starts of our tools. Here binary2text is started with no
// argument (it prints its usage to the standard error, sent to /dev/null here, and
// ends), 100 times on each of THREADS threads at once; CORES as for BM_CliMerge.
void BM_ToolStarts(benchmark::State& state) {
  PutToolsOnPath();
  const int threads = static_cast<int>(state.range(0));
  const OneCore one_core(state, state.range(1));
  if (one_core.failed()) return;
  constexpr int kStarts = 100;
  const int saved_error = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_error < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) std::abort();
  ::close(null);
  for (auto _ : state) {
    auto starts = [] {
      for (int i = 0; i < kStarts; ++i) base::RunTool("binary2text", {}, [](std::string_view) {});
    };
    std::vector<std::jthread> others;
    for (int t = 1; t < threads; ++t) others.emplace_back(starts);
    starts();
  }
  ::dup2(saved_error, STDERR_FILENO);
  ::close(saved_error);
  state.counters["starts/s"] = benchmark::Counter(
      static_cast<double>(kStarts * threads) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(threads) + " thread(s)" + one_core.Label());
}

BENCHMARK(BM_ToolStarts)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowMerge)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliMerge)
    ->Args({0, 1, 1, 1, 1})
    ->Args({0, 1, 1, 0, 1})
    ->Args({0, 2, 1, 0, 1})
    ->Args({0, 1, 1, 1, 0})
    ->Args({0, 1, 1, 0, 0})
    ->Args({0, 1, 2, 0, 0})
    ->Args({0, 2, 1, 0, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowMerge)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliMerge)
    ->Args({1, 1, 1, 1, 0})
    ->Args({1, 1, 1, 0, 0})
    ->Args({1, 1, 2, 0, 0})
    ->Args({1, 2, 1, 0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
