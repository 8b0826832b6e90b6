// Splitting a large text dump (a 2048 x 2048 RGBA32 texture printed by binary2text,
// about 60 MB) into object dumps, beside the plain copy of the same file with cat
// as the reference: the split should take at most twice as long.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bundle/unpacker.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  fs::path dir;
  fs::path dump;
  size_t bytes = 0;

  Fixture() {
    dir = fs::temp_directory_path() / ("vren-split-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "out");
    dump = dir / "CAB-bench.txt";
    std::ofstream f(dump, std::ios::binary);
    std::string s =
        "External References\n\n"
        "ID: 1 (ClassID: 142) AssetBundle\n\tm_Name \"bench\" (string)\n\n"
        "ID: -4242424242424242424 (ClassID: 28) Texture2D\n"
        "\tm_Name \"big\" (string)\n\tm_Width 2048 (int)\n\tm_Height 2048 (int)\n"
        "\tm_TextureFormat 4 (int)\n\tsize 16777216 (int)\n";
    std::mt19937 rng(7);
    const size_t values = size_t{2048} * 2048 * 4;
    for (size_t i = 0; i < values; i += 25) {
      s += "\t\tdata (UInt8) #" + std::to_string(i) + ":";
      for (size_t k = i; k < i + 25 && k < values; ++k) {
        s += ' ';
        s += std::to_string(rng() & 0xff);
      }
      s += '\n';
      if (s.size() > (1 << 20)) {
        f << s;
        bytes += s.size();
        s.clear();
      }
    }
    s += "\tm_StreamData  (StreamingInfo)\n\t\toffset 0 (UInt64)\n\t\tsize 0 (unsigned int)\n"
         "\t\tpath \"\" (string)\n\n";
    f << s;
    bytes += s.size();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

void BM_SplitTextDump(benchmark::State& state) {
  Fixture& d = Data();
  for (auto _ : state) bundle::SplitTextDump(d.dump, (d.dir / "out").string());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes));
}

// The reference: read the file and write the same bytes back out.
void BM_CatReference(benchmark::State& state) {
  Fixture& d = Data();
  std::string cmd = "cat '" + d.dump.string() + "' > '" + (d.dir / "copy.txt").string() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cat failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes));
}

BENCHMARK(BM_CatReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitTextDump)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
