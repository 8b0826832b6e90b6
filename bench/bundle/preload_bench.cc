// The preload table of a bundle info object with 80,000 entries (a 23 KB bundle
// can hold that many): reading its element references must stay linear in the
// dump's length, well under a second.
#include <benchmark/benchmark.h>

#include <string>

#include "bundle/dump.h"

namespace {

bundle::Lines InfoWithPreload(size_t entries) {
  bundle::Lines info = {"AssetBundle\n", "\tm_PreloadTable  (vector)\n",
                        "\t\tsize " + std::to_string(entries) + " (int)\n"};
  for (size_t i = 0; i < entries; ++i) {
    info.push_back("\t\tdata  (PPtr<Object>)\n");
    info.push_back("\t\t\tm_FileID 0 (int)\n");
    info.push_back("\t\t\tm_PathID " + std::to_string(i + 1) + " (SInt64)\n");
  }
  return info;
}

void BM_PreloadElements(benchmark::State& state) {
  const bundle::Lines info = InfoWithPreload(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bundle::PreloadElements(info));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PreloadElements)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
