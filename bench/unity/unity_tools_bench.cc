// Our WebExtract and binary2text on a painting-sized texture bundle.
//
// The bundle holds one 2048x2048 RGBA32 texture inline (16 MiB of pixels, whose
// dump is about 77 MB of text), stored LZ4 or LZMA. Each tool runs as its own
// process, as the program runs it. References, on the same data in the same run:
// `lz4 -d` of the CAB file (as an LZ4 frame) and `cat` of the dump, both to
// /dev/null. Targets: the dump is written at 300 MB/s or more, and WebExtract
// plus binary2text on the LZ4 bundle take at most 3x the two references.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "unity/writer/painting_bundles.h"

namespace fs = std::filesystem;
namespace uw = unity::writer;

namespace {

struct Data {
  fs::path dir;
  fs::path bundle[2];  // LZ4, LZMA
  fs::path cab;        // extracted CAB (from the LZ4 bundle)
  fs::path cab_lz4;    // the CAB as an LZ4 frame, for the reference
  fs::path dump;
  uintmax_t dump_size = 0, cab_size = 0;
};

void Sh(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
}

// CPU time (user + system) used so far by finished child processes, in seconds.
double ChildCpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

// Reports the children's CPU time per iteration (ms) beside the wall time: on a
// loaded machine the wall time includes waiting for a core, the CPU time does not.
class CpuCounter {
 public:
  explicit CpuCounter(benchmark::State& st) : st_(st), start_(ChildCpu()) {}
  ~CpuCounter() {
    st_.counters["cpu_ms"] = benchmark::Counter(
        (ChildCpu() - start_) * 1e3 / static_cast<double>(std::max<int64_t>(1, st_.iterations())));
  }

 private:
  benchmark::State& st_;
  double start_;
};

std::string Tool(const char* name) { return (fs::path(VREN_BIN_DIR) / name).string(); }

const Data& Get() {
  static Data d = [] {
    Data x;
    x.dir = fs::temp_directory_path() / ("vren-unity-bench-" + std::to_string(getpid()));
    fs::remove_all(x.dir);
    fs::create_directories(x.dir);
    // A picture-like texture: smooth gradients with some noise, so that it
    // compresses about as well as real artwork does.
    const int n = 2048;
    std::vector<uint8_t> px(size_t{n} * n * 4);
    uint32_t r = 12345;
    for (int y = 0; y < n; ++y)
      for (int xx = 0; xx < n; ++xx) {
        r = r * 1103515245u + 12345u;
        uint8_t noise = static_cast<uint8_t>((r >> 16) & 7);
        uint8_t* p = &px[(size_t{static_cast<size_t>(y)} * n + xx) * 4];
        p[0] = static_cast<uint8_t>(xx / 8 + noise);
        p[1] = static_cast<uint8_t>(y / 8 + noise);
        p[2] = static_cast<uint8_t>((xx + y) / 16);
        p[3] = xx < n / 8 ? 0 : 255;
      }
    uw::Compression comps[2] = {uw::Compression::kLz4, uw::Compression::kLzma};
    for (int i = 0; i < 2; ++i) {
      uw::TextureBundle t = uw::SingleSpriteBundle("painting/bench_tex", 77, n, n, px);
      t.options.compression = comps[i];
      x.bundle[i] = x.dir / (i == 0 ? "bench_lz4" : "bench_lzma");
      uw::WriteBundle(uw::DescribeTextureBundle(t).desc, x.bundle[i]);
    }
    Sh(Tool("WebExtract") + " " + x.bundle[0].string() + " > /dev/null");
    // A copy of the CAB outside the folder that the WebExtract runs remove.
    for (const auto& e : fs::directory_iterator(x.bundle[0].string() + "_data")) {
      x.cab = x.dir / e.path().filename();
      fs::copy_file(e.path(), x.cab);
    }
    fs::remove_all(x.bundle[0].string() + "_data");
    x.cab_size = fs::file_size(x.cab);
    Sh(Tool("binary2text") + " " + x.cab.string() + " " + (x.dir / "dump.txt").string());
    x.dump = x.dir / "dump.txt";
    x.dump_size = fs::file_size(x.dump);
    x.cab_lz4 = x.dir / "cab.lz4";
    Sh("lz4 -q -f " + x.cab.string() + " " + x.cab_lz4.string());
    return x;
  }();
  return d;
}

void BM_WebExtract(benchmark::State& st) {
  const Data& d = Get();
  const fs::path& b = d.bundle[st.range(0)];
  CpuCounter cpu(st);
  for (auto _ : st) {
    Sh(Tool("WebExtract") + " " + b.string() + " > /dev/null");
    st.PauseTiming();
    fs::remove_all(b.string() + "_data");
    st.ResumeTiming();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * d.cab_size));
  st.SetLabel(st.range(0) == 0 ? "LZ4" : "LZMA");
}
BENCHMARK(BM_WebExtract)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dump of the CAB file: bytes/s here is the rate at which text is written.
void BM_Binary2Text(benchmark::State& st) {
  const Data& d = Get();
  fs::path out = d.dir / "b2t.txt";
  CpuCounter cpu(st);
  for (auto _ : st) Sh(Tool("binary2text") + " " + d.cab.string() + " " + out.string());
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * d.dump_size));
}
BENCHMARK(BM_Binary2Text)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both tools one after the other on the LZ4 bundle, as the program runs them.
void BM_WebExtractThenBinary2Text_Lz4(benchmark::State& st) {
  const Data& d = Get();
  std::string folder = d.bundle[0].string() + "_data";
  std::string cab = folder + "/" + d.cab.filename().string();
  CpuCounter cpu(st);
  for (auto _ : st) {
    st.PauseTiming();
    fs::remove_all(folder);
    st.ResumeTiming();
    Sh(Tool("WebExtract") + " " + d.bundle[0].string() + " > /dev/null");
    Sh(Tool("binary2text") + " " + cab);
  }
}
BENCHMARK(BM_WebExtractThenBinary2Text_Lz4)->Unit(benchmark::kMillisecond)->UseRealTime();

// References: lz4 -d of the CAB plus cat of the dump, both to /dev/null.
void BM_Reference_Lz4dThenCat(benchmark::State& st) {
  const Data& d = Get();
  CpuCounter cpu(st);
  for (auto _ : st) {
    Sh("lz4 -d -q -c " + d.cab_lz4.string() + " > /dev/null");
    Sh("cat " + d.dump.string() + " > /dev/null");
  }
}
BENCHMARK(BM_Reference_Lz4dThenCat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reference_Lz4d(benchmark::State& st) {
  const Data& d = Get();
  CpuCounter cpu(st);
  for (auto _ : st) Sh("lz4 -d -q -c " + d.cab_lz4.string() + " > /dev/null");
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * d.cab_size));
}
BENCHMARK(BM_Reference_Lz4d)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reference_Cat(benchmark::State& st) {
  const Data& d = Get();
  CpuCounter cpu(st);
  for (auto _ : st) Sh("cat " + d.dump.string() + " > /dev/null");
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * d.dump_size));
}
BENCHMARK(BM_Reference_Cat)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writer itself, for scale: building the LZ4 bundle in memory.
void BM_WriterBuildLz4(benchmark::State& st) {
  uw::TextureBundle t = uw::SingleSpriteBundle("painting/bench_tex", 77, 2048, 2048);
  auto desc = uw::DescribeTextureBundle(t).desc;
  for (auto _ : st) benchmark::DoNotOptimize(uw::BuildBundle(desc));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * 2048 * 2048 * 4);
}
BENCHMARK(BM_WriterBuildLz4)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("vren-unity-bench-" + std::to_string(getpid())),
                   ec);
  }
} cleanup;

}  // namespace
