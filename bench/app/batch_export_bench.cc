// The window's batch export (文件 > 批量导出) against `vren-cli export` on the same
// folder: 8 copies of the demo's paintings and face bundles (40 paintings, 16 with a
// face bundle, 96 pictures), every picture written afresh each time (the output
// folder is removed first), on every core the run may use. Needs a display (Xvfb).
// Arguments: 0 vren-cli export, 1 the window's dialog (both read the bundles in
// process). Run them interleaved, with
// medians, pinned to two cores:
//   taskset -c 13,14 xvfb-run -a -s "-screen 0 1600x900x24" build/bin/batch_export_bench
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
// Counters of the window's run: peak_rss_MiB, the bench process's largest resident set
// so far, and before_MiB, the same before the first export (the toolkit, the dialog
// and the placeholder). vren-cli's peak is its own process's: measure it apart, with
// `/usr/bin/time -f %M build/bin/vren-cli export FOLDER -o DIR` (a child's figure here
// would hold the bench process's pages at the time it was started).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/batch_export_dialog.h"
#include "app/startup.h"
#include "base/path_text.h"
#include "base/run_tool.h"
#include "bundle/reader.h"
#include "preview/preview_view.h"

namespace {

namespace fs = std::filesystem;

struct Bench {
  fs::path root, source, output;
  app::StartupState state;
  wxBitmap placeholder;
  ui::DialogFileChooser chooser;
  preview::SystemLauncher launcher;
  bundle::ToolReader tab_reader;  // the tabs' (the dialog reads in process)
  wxFrame* frame = nullptr;
  app::BatchExportDialog* dialog = nullptr;
  double before_mib = 0;
};

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

Bench& TheBench() {
  static Bench* bench = [] {
    auto* b = new Bench;
    const char* path = std::getenv("PATH");
    setenv("PATH", (std::string(VREN_BIN_DIR) + ":" + (path ? path : "")).c_str(), 1);
    b->root = fs::temp_directory_path() / "vren_bench_batch_export";
    fs::remove_all(b->root);
    b->source = b->root / "src";
    b->output = b->root / "export";
    for (int i = 0; i < 8; ++i) {
      for (const char* sub : {"painting", "paintingface"}) {
        const fs::path to = b->source / ("set" + std::to_string(i)) / sub;
        fs::create_directories(to);
        fs::copy(fs::path(VREN_DEMO_DIR) / sub, to, fs::copy_options::recursive);
      }
    }
    const fs::path work = b->root / "run";
    fs::create_directories(work);
    std::ofstream(work / ui::kSettingsFileName)
        << "painting: {}\npaintingface:\n  ApplyCorrection: yes\n";
    b->state = app::PrepareStartup(work);
    b->placeholder = preview::BitmapFromRgb(864, 540, b->state.InitImgData);
    b->frame = new wxFrame(nullptr, wxID_ANY, "bench");
    b->dialog = new app::BatchExportDialog(
        b->frame,
        ui::TabEnv{*b->state.PaintingConfigs, *b->state.PaintingfaceConfigs, b->state.InitImg,
                   b->placeholder, b->chooser, b->launcher, b->tab_reader},
        work);
    b->dialog->SetSource(base::PathToUtf8(b->source));
    b->dialog->SetOutput(base::PathToUtf8(b->output));
    b->dialog->Show();
    b->before_mib = PeakMiB();
    return b;
  }();
  return *bench;
}

void BM_BatchExport(benchmark::State& state) {
  Bench& b = TheBench();
  const bool window = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(b.output);
    state.ResumeTiming();
    if (window) {
      b.dialog->Start();
      while (b.dialog->Running()) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    } else {
      std::vector<std::string> args = {"export", base::PathToUtf8(b.source), "-o",
                                       base::PathToUtf8(b.output)};
      const int status = base::RunTool(VREN_BIN_DIR "/vren-cli", args, [](std::string_view) {});
      if (status != 0) state.SkipWithError("vren-cli export failed");
    }
  }
  state.counters["paintings_per_s"] = benchmark::Counter(
      40.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (window) {
    state.counters["peak_rss_MiB"] = PeakMiB();
    state.counters["before_MiB"] = b.before_mib;
  }
}
BENCHMARK(BM_BatchExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  wxApp::SetInstance(new wxApp);
  wxLog::SetActiveTarget(new wxLogStderr);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
