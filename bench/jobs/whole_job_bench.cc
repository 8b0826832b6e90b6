// Whole jobs as users wait for them, from the input files to the saved picture, each
// run as a process of its own beside the Python imaging reference doing the same whole
// job in one process (bench/jobs/reference_jobs.py), in two states: "fresh" (the
// allocator's defaults) and "warm" (its heap kept and reused between allocations).
//
//   merge2048, merge4096   five layer PNGs (side x side; scales 1, 0.5, 0.75, 1; the
//                          base on margins) loaded, normalised, composed, saved
//   faces                  a 2048 x 2048 main painting PNG and a face bundle of twelve
//                          512 x 512 ETC2 RGBA8 faces: read in process as vren-cli
//                          faces reads it (with --tools: unpacked by our tools, as
//                          the window's tab does by default), decoded, composed; the
//                          selected composition saved (the reference loads the same
//                          faces decoded, as PNG files)
//
// Runs are interleaved, round after round: for each job, every side (ours on one
// thread, ours on two, fresh, warm) once "cold", after an idle pause (--pause, 6 s by
// default: long enough for this kind of virtual machine to hand its free memory back
// to the host, as a user's first run of the day finds it), then every side once more
// "back to back", each run starting right after the one before. Each run is timed
// from the outside with the child's page faults and peak resident memory (wait4).
// The summary gives, per job and state, each side's median and best, the ratios of
// the medians, and whether our picture equals the reference's pixel for pixel.
//
//   build/bin/whole_job_bench [--rounds=N] [--pause=SECONDS] [--jobs=merge2048,faces]
//                             [--tools] [benchmark flags]
//
// --pause=0 runs back to back only. Pin it to two cores (taskset -c 13,14 ...).
//
// VREN_BENCH_JOBS=DIR keeps the generated inputs in DIR for the next run. The same
// program runs our side of a job (--run-job=JOB --dir=DIR --threads=N [--tools]) and
// writes the inputs (--dir=DIR alone).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/log_sink.h"
#include "base/parallel_for.h"
#include "bench/support/child_run.h"
#include "bench/support/same_pixels.h"
#include "bundle/reader.h"
#include "face/core/face_bundle.h"
#include "face/core/face_compose.h"
#include "image/image.h"
#include "painting/core/layer_set.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
namespace uw = unity::writer;

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kFaces = 12;
constexpr int kFaceSide = 512;
constexpr int kMainSide = 2048;
constexpr face::Point kFacePoint{700, 900};
constexpr int kSelectedFace = 0;

// ---------------------------------------------------------------------------------
// Inputs.

// Smooth shading with a little grain, opaque in the middle and fading out toward
// transparent corners, roughly as a painting layer compresses and resamples.
img::Image Pattern(int side, int seed) {
  img::Image im = img::Create(side, side);
  uint32_t h = 2166136261u + static_cast<uint32_t>(seed);
  const int step = side / 2048;
  for (int y = 0; y < side; ++y) {
    uint8_t* p = im.Row(y);
    for (int x = 0; x < side; ++x, p += 4) {
      h = (h ^ static_cast<uint32_t>(x * 31 + y)) * 16777619u;
      const int grain = static_cast<int>(h >> 29) - 4;  // -4 .. 3
      const int u = x / step, v = y / step;
      p[0] = static_cast<uint8_t>(std::clamp((u + seed * 50) / 9 + grain, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp((v + u / 2) / 12 + grain, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(200 - v / 11 + grain, 0, 255));
      const int d = std::min(std::min(x, side - 1 - x), std::min(y, side - 1 - y));
      p[3] = static_cast<uint8_t>(std::min(d, 255));
    }
  }
  return im;
}

const char* const kScales[] = {"1", "1", "0.5", "0.75", "1"};

// A painting of a side x side base and four side x side layers, two of them scaled;
// the merged picture is (side + 220) x (side + 230).
painting::PaintingAnalysis MergeAnalysis(int side) {
  painting::PaintingAnalysis a;
  a.cache.ab_basename = "bench";
  a.rect_names = {"base_0", "l_2", "l_3", "l_4", "l_5"};
  a.display_names = {"base", "a", "b", "c", "d"};
  const int k = side / 2048;
  for (size_t i = 0; i < a.rect_names.size(); ++i) {
    const std::string& key = a.rect_names[i];
    const base::Decimal scale = base::Decimal::Parse(kScales[i]);
    a.raw_sizes[key] = {side, side};
    a.stretch_sizes[key] = {side, side};
    a.scales[key] = {scale, scale, 1};
  }
  a.points = {{"l_2", {0, 0}},
              {"l_3", {700 * k, 900 * k}},
              {"l_4", {220 * k, 230 * k}},
              {"l_5", {110 * k, 115 * k}}};
  a.ex_pixels = {100, 130, 120, 100};
  return a;
}

fs::path LayerFile(const fs::path& dir, int side, size_t i) {
  return dir / ("layer" + std::to_string(side) + "_" + std::to_string(i) + ".png");
}
fs::path FaceFile(const fs::path& dir, int i) {
  return dir / ("face_" + std::to_string(i) + ".png");
}
fs::path FaceBundle(const fs::path& dir) { return dir / "bench_face"; }

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

using NullLog = base::UselessReflector;

// Keeps the faces as the face tab does.
struct FaceCollector final : face::FaceImportObserver {
  void DumpFolder(const std::string&) override {}
  void FaceNames(const std::vector<std::string>&) override { faces.clear(); }
  void FaceBuilt(img::Image face) override { faces.push_back(img::FromImage(std::move(face))); }
  void FaceSkipped(const std::string& name, const std::string& reason) override {
    throw std::runtime_error("face " + name + " skipped: " + reason);
  }
  std::vector<img::Picture> faces;
};

std::vector<img::Picture> ImportFaces(const fs::path& dir, const bundle::Reader& reader) {
  FaceCollector collected;
  NullLog log;
  if (!face::BuildFaces(reader,
                        {FaceBundle(dir).string(), (dir / "Texture2D").string(), "bench", {}},
                        log, collected)) {
    throw std::runtime_error("the face bundle did not import");
  }
  return std::move(collected.faces);
}

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// The job file of reference_jobs.py for a merge.
std::string MergeJobFile(const fs::path& dir, int side, const fs::path& out) {
  const painting::PaintingAnalysis a = MergeAnalysis(side);
  const auto [l, t, r, b] = a.ex_pixels;
  std::ostringstream s;
  s << "{\"kind\": \"merge\", \"out\": " << Quoted(out) << ", \"margins\": [" << l << ", " << t
    << ", " << r << ", " << b << "], \"layers\": [";
  for (size_t i = 0; i < a.rect_names.size(); ++i) {
    const std::string& key = a.rect_names[i];
    const painting::Point p = i ? a.points.at(key) : painting::Point{};
    s << (i ? ", " : "") << "{\"file\": " << Quoted(LayerFile(dir, side, i)) << ", \"raw\": [\""
      << side << "\", \"" << side << "\"], \"stretch\": [\"" << side << "\", \"" << side
      << "\"], \"scale\": [\"" << kScales[i] << "\", \"" << kScales[i] << "\"], \"point\": [" << p.x
      << ", " << p.y << "]}";
  }
  s << "]}\n";
  return s.str();
}

std::string FaceJobFile(const fs::path& dir, const fs::path& out) {
  std::ostringstream s;
  s << "{\"kind\": \"face\", \"out\": " << Quoted(out) << ", \"main\": " << Quoted(dir / "main.png")
    << ", \"node\": [\"" << kMainSide << "\", \"" << kMainSide
    << "\"], \"scale\": [\"1\", \"1\"], \"point\": [" << kFacePoint.x << ", " << kFacePoint.y
    << "], \"selected\": " << kSelectedFace << ", \"faces\": [";
  for (int i = 0; i < kFaces; ++i) s << (i ? ", " : "") << Quoted(FaceFile(dir, i));
  s << "]}\n";
  return s.str();
}

void MakeInputs(const fs::path& dir) {
  const fs::path done = dir / "inputs-complete";
  if (fs::exists(done)) return;
  fs::create_directories(dir);
  std::cerr << "writing the inputs to " << dir << "\n";
  for (const int side : {2048, 4096}) {
    for (size_t i = 0; i < 5; ++i) {
      img::SavePng(Pattern(side, static_cast<int>(i) * 40), LayerFile(dir, side, i));
    }
  }
  img::SavePng(Pattern(kMainSide, 7), dir / "main.png");
  uw::TextureBundle b;
  b.name = "paintingface/bench";
  for (int i = 0; i < kFaces; ++i) {
    const auto n = static_cast<size_t>(kFaceSide) * kFaceSide;  // ETC2 RGBA8: 1 byte a pixel
    b.textures.push_back(
        {.name = "t" + std::to_string(i),
         .width = kFaceSide,
         .height = kFaceSide,
         .format = uw::TextureFormat::kETC2_RGBA8,
         .bytes = std::make_shared<std::vector<uint8_t>>(Noise(n, static_cast<uint32_t>(i))),
         .streamed = true});
    b.sprites.push_back({.name = std::to_string(i),
                         .rect = {0, 0, kFaceSide, kFaceSide},
                         .texture_rect = {0, 0, kFaceSide, kFaceSide},
                         .texture = static_cast<uint32_t>(i)});
  }
  uw::WriteBundle(uw::DescribeTextureBundle(b).desc, FaceBundle(dir));
  // The reference reads the decoded faces upright, as image files.
  const std::vector<img::Picture> faces = ImportFaces(dir, bundle::BuiltinReader());
  for (int i = 0; i < kFaces; ++i) {
    img::SavePng(img::ToRgba(img::FlipTopBottom(faces.at(static_cast<size_t>(i)))),
                 FaceFile(dir, i));
  }
  WriteText(done, "");
}

// ---------------------------------------------------------------------------------
// Our side of each job, in a process of its own: the steps the window and vren-cli
// run, in the order they run them.

fs::path OursOut(const fs::path& dir, const std::string& job) {
  return dir / ("ours_" + job + "_out.png");
}
fs::path ReferenceOut(const fs::path& dir, const std::string& job) {
  return dir / ("reference_" + job + "_out.png");
}

void RunMerge(const fs::path& dir, int side, const fs::path& out) {
  painting::LayerSet layers(MergeAnalysis(side));
  std::vector<fs::path> files;
  for (size_t i = 0; i < layers.size(); ++i) files.push_back(LayerFile(dir, side, i));
  layers.LoadFiles(files);
  img::SavePng(*layers.Compose(), out);
}

void RunFaces(const fs::path& dir, const fs::path& out, const bundle::Reader& reader) {
  // As vren-cli faces: the main painting is decoded while the faces are imported.
  const std::launch policy = base::MaxThreads() > 1 ? std::launch::async : std::launch::deferred;
  std::future<img::Image> canvas_ready = std::async(policy, [&dir] {
    return face::MainPaintingCanvas(img::LoadPicture(dir / "main.png"), kMainSide, kMainSide);
  });
  const std::vector<img::Picture> faces = ImportFaces(dir, reader);
  const img::Image canvas = canvas_ready.get();
  const std::vector<face::Composition> compositions = face::ComposeFaces(canvas, faces, kFacePoint);
  img::SavePng(compositions.at(kSelectedFace).Render(), out);
}

int RunJobHere(const std::string& job, const fs::path& dir, int threads,
               const bundle::Reader& reader) {
  base::SetMaxThreads(threads);
  try {
    if (job == "merge2048") {
      RunMerge(dir, 2048, OursOut(dir, job));
    } else if (job == "merge4096") {
      RunMerge(dir, 4096, OursOut(dir, job));
    } else if (job == "faces") {
      RunFaces(dir, OursOut(dir, job), reader);
    } else {
      std::cerr << "no job " << job << "\n";
      return 2;
    }
  } catch (const std::exception& e) {
    std::cerr << job << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------
// Running a side as a child process and keeping what it cost.

using benchsupport::Sample;

struct Side {
  std::string name;   // ours-1, ours-2, fresh, warm
  bool cold = false;  // runs after an idle pause
  std::vector<Sample> samples;
  // The sample with the median wall time (the upper one of an even count).
  const Sample* Median() const {
    if (samples.empty()) return nullptr;
    std::vector<const Sample*> sorted;
    for (const Sample& x : samples) sorted.push_back(&x);
    std::sort(sorted.begin(), sorted.end(),
              [](const Sample* a, const Sample* b) { return a->seconds < b->seconds; });
    return sorted[sorted.size() / 2];
  }
  const Sample* Best() const {
    const Sample* best = nullptr;
    for (const Sample& x : samples) {
      if (!best || x.seconds < best->seconds) best = &x;
    }
    return best;
  }
  double MedianPeak() const {
    std::vector<double> peaks;
    for (const Sample& x : samples) peaks.push_back(x.peak_mib);
    std::sort(peaks.begin(), peaks.end());
    return peaks.empty() ? 0 : peaks[peaks.size() / 2];
  }
  double MaxPeak() const {
    double m = 0;
    for (const Sample& x : samples) m = std::max(m, x.peak_mib);
    return m;
  }
};

// The sides of a job, in the order they run: the cold ones, then the ones back to back.
constexpr const char* kSideNames[] = {"ours-1", "ours-2", "fresh", "warm"};
constexpr size_t kSides = std::size(kSideNames);

std::map<std::string, std::vector<Side>>& Results() {
  static std::map<std::string, std::vector<Side>> r;
  return r;
}

// Runs argv with the side's environment: without allocator settings, or for the warm
// reference with them. The sample, or an error text.
std::string RunChild(const std::vector<std::string>& argv, const std::string& side,
                     Sample& sample) {
  return benchsupport::RunChild(
      argv,
      benchsupport::ChildEnvironment(side == "warm" ? benchsupport::Allocator::kWarm
                                                    : benchsupport::Allocator::kAsItComes),
      sample);
}

// Whether our face job reads the bundle with our tools (--tools) instead of in process.
bool& WithTools() {
  static bool tools = false;
  return tools;
}

void RunSide(benchmark::State& state, const std::string& job, const fs::path& dir,
             size_t side_index, double pause) {
  Side& side = Results()[job].at(side_index);
  std::vector<std::string> argv;
  if (side.name.rfind("ours", 0) == 0) {
    argv = {benchsupport::SelfPath(), "--run-job=" + job, "--dir=" + dir.string(),
            "--threads=" + side.name.substr(5)};
    if (WithTools()) argv.push_back("--tools");
  } else {
    const fs::path job_file = dir / (job + ".json");
    argv = {kPython, VREN_JOBS_REFERENCE, job_file.string()};
  }
  for (auto _ : state) {
    if (side.cold) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::duration<double>(pause));
      state.ResumeTiming();
    }
    Sample sample;
    const std::string error = RunChild(argv, side.name, sample);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(sample.seconds);
    state.counters["minflt"] = static_cast<double>(sample.minflt);
    state.counters["majflt"] = static_cast<double>(sample.majflt);
    state.counters["peak_MiB"] = sample.peak_mib;
    state.counters["load"] = sample.load;
    side.samples.push_back(sample);
  }
}

void PrintSummary(const fs::path& dir, double pause) {
  std::printf(
      "\nMedian and best of each side (wall seconds; CPU seconds, page faults minor/major"
      " and peak RSS MiB of the median run; the largest peak of all runs; load average when"
      " the runs started). Ratio: the reference's median over ours.\n");
  for (const auto& [job, sides] : Results()) {
    std::printf("\n%s: same pixels as the reference: %s\n", job.c_str(),
                benchsupport::SamePixels(OursOut(dir, job), ReferenceOut(dir, job)) ? "yes" : "NO");
    for (const bool cold : {true, false}) {
      const Side* ours[2] = {nullptr, nullptr};
      for (const Side& x : sides) {
        if (x.cold == cold && x.name == "ours-1") ours[0] = &x;
        if (x.cold == cold && x.name == "ours-2") ours[1] = &x;
      }
      if (!ours[0] || !ours[0]->Median() || !ours[1] || !ours[1]->Median()) continue;
      if (cold) {
        std::printf(" cold (after %.0f s idle):\n", pause);
      } else {
        std::printf(" back to back:\n");
      }
      for (const Side& x : sides) {
        const Sample* m = x.Median();
        if (x.cold != cold || !m) continue;
        double lo = 1e9, hi = 0;
        for (const Sample& y : x.samples) lo = std::min(lo, y.load), hi = std::max(hi, y.load);
        std::printf(
            "  %-7s median %7.3f s (user %.3f, system %.3f)  best %7.3f s  %7ld / %ld faults"
            "  %6.1f MiB (most %6.1f)  load %.1f-%.1f  n=%zu",
            x.name.c_str(), m->seconds, m->user, m->system, x.Best()->seconds, m->minflt, m->majflt,
            m->peak_mib, x.MaxPeak(), lo, hi, x.samples.size());
        if (x.name.rfind("ours", 0) != 0) {
          std::printf("  ratio %.2fx one thread, %.2fx two",
                      m->seconds / ours[0]->Median()->seconds,
                      m->seconds / ours[1]->Median()->seconds);
        }
        std::printf("\n");
      }
      std::printf("  second thread: %.2fx\n",
                  ours[0]->Median()->seconds / ours[1]->Median()->seconds);
    }
    // Cold against back to back, each side's medians.
    for (size_t i = 0; i < kSides; ++i) {
      const Sample* c = sides[i].Median();
      const Sample* b = sides[i + kSides].Median();
      if (c && b) {
        std::printf("  %-7s cold / back to back: %.2f\n", kSideNames[i], c->seconds / b->seconds);
      }
    }
  }
}

std::string FlagValue(const std::string& arg, const std::string& flag) {
  return arg.rfind(flag, 0) == 0 ? arg.substr(flag.size()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  // A child run: one job of ours, then out.
  std::string job, dir_text, threads = "2";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--run-job=", 0) == 0) job = FlagValue(a, "--run-job=");
    if (a.rfind("--dir=", 0) == 0) dir_text = FlagValue(a, "--dir=");
    if (a.rfind("--threads=", 0) == 0) threads = FlagValue(a, "--threads=");
    if (a == "--tools") WithTools() = true;
  }
  if (!job.empty()) {
    const bundle::Readers readers;
    return RunJobHere(job, dir_text, std::stoi(threads),
                      readers.Get(WithTools() ? bundle::ReaderChoice::kTools
                                              : bundle::ReaderChoice::kBuiltin));
  }
  if (!dir_text.empty()) {  // --dir alone: write the inputs
    try {
      MakeInputs(dir_text);
    } catch (const std::exception& e) {
      std::cerr << "cannot write the inputs: " << e.what() << "\n";
      return 1;
    }
    return 0;
  }

  // With --tools the face import runs our own unpacking tools.
  const char* path = std::getenv("PATH");
  setenv("PATH", (std::string(VREN_BIN_DIR) + ":" + (path ? path : "")).c_str(), 1);

  int rounds = 3;
  double pause = 6;
  std::vector<std::string> jobs = {"merge2048", "merge4096", "faces"};
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--rounds=", 0) == 0) {
      rounds = std::stoi(FlagValue(a, "--rounds="));
    } else if (a.rfind("--pause=", 0) == 0) {
      pause = std::stod(FlagValue(a, "--pause="));
    } else if (a == "--tools") {
      // read above
    } else if (a.rfind("--jobs=", 0) == 0) {
      jobs.clear();
      std::stringstream list(FlagValue(a, "--jobs="));
      for (std::string j; std::getline(list, j, ',');) jobs.push_back(j);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());

  const char* keep = std::getenv("VREN_BENCH_JOBS");
  const fs::path dir =
      keep ? fs::path(keep) : fs::temp_directory_path() / ("vren-jobs-" + std::to_string(getpid()));
  // The inputs are made by a process of its own: a child's peak memory counts from its
  // parent's (the address space it starts from), which therefore stays small.
  Sample ignored;
  if (const std::string error = RunChild({benchsupport::SelfPath(), "--dir=" + dir.string()}, "", ignored);
      !error.empty()) {
    std::cerr << error << "\n";
    return 1;
  }
  for (const std::string& j : jobs) {
    const std::string text =
        j == "faces" ? FaceJobFile(dir, ReferenceOut(dir, j))
                     : MergeJobFile(dir, j == "merge4096" ? 4096 : 2048, ReferenceOut(dir, j));
    WriteText(dir / (j + ".json"), text);
    for (const bool cold : {true, false}) {
      for (const char* name : kSideNames) Results()[j].push_back({name, cold, {}});
    }
  }
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& j : jobs) {
      for (size_t s = pause > 0 ? 0 : kSides; s < 2 * kSides; ++s) {
        const Side& side = Results()[j][s];
        const std::string name = "BM_WholeJob/" + j + "/" + side.name +
                                 (side.cold ? "/cold" : "/back-to-back") +
                                 "/round:" + std::to_string(r);
        benchsupport::RegisterRun(name, RunSide, j, dir, s, pause);
      }
    }
  }
  benchsupport::RunRegistered();
  PrintSummary(dir, pause);
  if (!keep) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return 0;
}
