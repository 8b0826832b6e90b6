// A whole face bundle import: unpacking by our tools, decoding and composing twelve
// 512 x 512 faces onto a 2048 x 2048 main painting.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log_sink.h"
#include "face/core/face_bundle.h"
#include "face/core/face_compose.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
namespace uw = unity::writer;

using NullLog = base::UselessReflector;

// Keeps the faces as the tab does: each one a picture as soon as it is built.
struct FaceCollector final : face::FaceImportObserver {
  void DumpFolder(const std::string&) override {}
  void FaceNames(const std::vector<std::string>&) override { faces.clear(); }
  void FaceBuilt(img::Image face) override { faces.push_back(img::FromImage(std::move(face))); }
  void FaceSkipped(const std::string& name, const std::string& reason) override {
    throw std::runtime_error("face " + name + " skipped: " + reason);
  }
  std::vector<img::Picture> faces;
};

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// A scratch folder with a face bundle of twelve 512 x 512 textures in `format`,
// one sprite each, streamed from the bundle's resource file.
class Fixture {
 public:
  explicit Fixture(uw::TextureFormat format) {
    const char* path = std::getenv("PATH");
    setenv("PATH", (std::string(VREN_BIN_DIR) + ":" + (path ? path : "")).c_str(), 1);
    dir_ = fs::temp_directory_path() / ("vren-face-bench-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(static_cast<int>(format)));
    fs::create_directories(dir_);
    uw::TextureBundle b;
    b.name = "paintingface/bench";
    for (uint32_t i = 0; i < 12; ++i) {
      const size_t n = format == uw::TextureFormat::kRGBA32 ? 512 * 512 * 4 : 512 * 512;
      b.textures.push_back({.name = "t" + std::to_string(i),
                            .width = 512,
                            .height = 512,
                            .format = format,
                            .bytes = std::make_shared<std::vector<uint8_t>>(Noise(n, i)),
                            .streamed = true});
      b.sprites.push_back({.name = std::to_string(i),
                           .rect = {0, 0, 512, 512},
                           .texture_rect = {0, 0, 512, 512},
                           .texture = i});
    }
    bundle_ = dir_ / "bench_face";
    uw::WriteBundle(uw::DescribeTextureBundle(b).desc, bundle_);
    main_ = img::FromRaw(2048, 2048, Noise(2048 * 2048 * 4, 99));
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // One import as the tab runs it: faces built, every face composed, the selected
  // composition made whole.
  size_t Run() {
    FaceCollector collected;
    NullLog log;
    if (!face::BuildFaces(bundle::ToolReader(),
                          {bundle_.string(), (dir_ / "Texture2D").string(), "bench", {}}, log,
                          collected)) {
      throw std::runtime_error("face bundle import failed");
    }
    const std::vector<img::Picture>& faces = collected.faces;
    const std::vector<face::Composition> out = face::ComposeFaces(main_, faces, {700, 900});
    const img::Image shown = out.front().Render();  // the preview of the selected face
    return out.size() + shown.px.size();
  }

 private:
  fs::path dir_;
  fs::path bundle_;
  img::Image main_;
};

void BM_FaceBundleTwelveFaces(benchmark::State& state, uw::TextureFormat format) {
  Fixture fixture(format);
  for (auto _ : state) benchmark::DoNotOptimize(fixture.Run());
}
BENCHMARK_CAPTURE(BM_FaceBundleTwelveFaces, Etc2Rgba8, uw::TextureFormat::kETC2_RGBA8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FaceBundleTwelveFaces, Rgba32, uw::TextureFormat::kRGBA32)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
