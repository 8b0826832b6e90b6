// Speed of the bundle engine on a big inline texture: a 2048x2048 RGBA32 image
// (16 MiB of pixels) dumped as text, and an LZ4 archive of it unpacked.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "tests/unity/synth.h"
#include "unity/archive.h"
#include "unity/serialized_file.h"
#include "unity/text_dump.h"

namespace {

const std::vector<uint8_t>& BigFile() {
  static const std::vector<uint8_t> file = [] {
    synth::FileOptions o;
    o.image_bytes = 2048 * 2048 * 4;
    return synth::SerializedFile(o);
  }();
  return file;
}

void BM_TextDumpOfBigTexture(benchmark::State& state) {
  unity::SerializedFile f = unity::ParseSerializedFile(BigFile());
  std::FILE* null = std::fopen("/dev/null", "wb");
  size_t text = unity::TextDump(f).size();
  for (auto _ : state) unity::WriteTextDump(f, null);
  std::fclose(null);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text));
  state.counters["text_MB"] = static_cast<double>(text) / 1e6;
}
BENCHMARK(BM_TextDumpOfBigTexture)->Unit(benchmark::kMillisecond);

void BM_ReadLz4ArchiveOfBigTexture(benchmark::State& state) {
  synth::ArchiveOptions o;
  o.block_compression = 2;
  std::vector<uint8_t> bundle = synth::Archive({{"CAB-1", BigFile()}}, o);
  for (auto _ : state) benchmark::DoNotOptimize(unity::ReadArchive(bundle));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BigFile().size()));
}
BENCHMARK(BM_ReadLz4ArchiveOfBigTexture)->Unit(benchmark::kMillisecond);

}  // namespace
