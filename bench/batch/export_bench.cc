// The export of a whole game folder as users wait for it, on a generated AssetBundles
// folder like the current game's (game_folder.h: 300 paintings by default).
//
//   export/first    `vren-cli export AssetBundles -o OUT -j 2` run whole, into an empty
//                   OUT: paintings and pictures per second, peak memory
//   export/second   the same command again with nothing changed (every painting up
//                   to date)
//   steps/...       the steps the Python imaging reference can do (normalising
//                   layers, composing, splicing faces, writing PNGs) on the same
//                   pictures, by ours on one thread and on two and by the reference
//                   (bench/batch/reference_export.py) fresh and warm, each a process of
//                   its own timing each step inside; every tenth painting
//
// Before the rounds, one run of the export's own core steps in one process on one
// thread, each step timed (analysis and unpacking, texture decoding and mesh
// restoring, normalising layers, composing, splicing faces, PNG writing); its
// pictures are checked byte for byte against those vren-cli wrote, and it writes the
// decoded pictures of every tenth painting as the reference's input files.
//
// Runs are interleaved, round after round. Pin it to two cores:
//
//   taskset -c 13,14 build/bin/export_bench [--rounds=3] [--paintings=300] [--every=10]
//                                           [--reader=builtin|tools]
//
// The generated folder is kept in VREN_BENCH_EXPORT_CACHE (default: the system's
// temporary folder, vren-export-bench/) under a name made of its parameters, so it
// is generated once. The program also runs each side as a child of its own
// (--generate=..., --steps=..., --pictures=..., --compare=...).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/parallel_for.h"
#include "base/path_text.h"
#include "batch/export.h"
#include "bench/batch/game_folder.h"
#include "bench/support/child_run.h"
#include "bench/support/same_pixels.h"
#include "bundle/dump.h"
#include "bundle/reader.h"
#include "face/core/face_analysis.h"
#include "face/core/face_bundle.h"
#include "face/core/face_compose.h"
#include "image/image.h"
#include "assets/dependencies.h"
#include "assets/texture_picture.h"
#include "painting/core/analysis.h"
#include "painting/core/layer_set.h"

namespace {

namespace fs = std::filesystem;
namespace bs = benchsupport;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kPython = "/usr/bin/python3";

// ---------------------------------------------------------------------------------
// The export's steps in one process, each timed.

const char* const kSteps[] = {"unpack", "decode", "normalise", "compose", "splice", "write"};

struct Timer {
  Json& totals;
  explicit Timer(Json& t) : totals(t) {}
  // Runs fn, adding its wall time to step `name`.
  template <typename Fn>
  auto operator()(const char* name, Fn&& fn) {
    const auto start = Clock::now();
    struct Add {
      Json& totals;
      const char* name;
      Clock::time_point start;
      ~Add() {
        totals[name] = totals.value(name, 0.0) +
                       std::chrono::duration<double>(Clock::now() - start).count();
      }
    } add{totals, name, start};
    return fn();
  }
};

void SaveUpright(const img::Image& picture, const fs::path& file) { img::SavePng(picture, file); }

Json Pair(const base::Decimal& a, const base::Decimal& b) { return {a.ToString(), b.ToString()}; }

// One painting as the export makes it (batch/whole_picture.cc, batch/export.cc), the
// steps timed. With `extract`, the pictures the reference starts from go there with
// the job that describes them (appended to `jobs`).
void StepsOfPainting(const bundle::Reader& reader, const batch::ExportItem& item,
                     const std::string& cache_root, Timer& time, Json& counts,
                     const fs::path& extract, Json& jobs) {
  base::UselessReflector log;
  painting::MissingDependencies missing;
  base::Result<painting::PaintingAnalysis> analysis = time("unpack", [&] {
    return painting::AnalysePainting(reader, item.bundle, log, ".", missing,
                                     cache_root + "/painting");
  });
  const std::string name = base::PathToUtf8(base::PathFromUtf8(item.bundle).filename());
  Json job{{"name", name}, {"out", (extract / name).string()}};
  const bool keep = !extract.empty();
  if (keep) fs::create_directories(extract / name);
  const auto keep_picture = [&](const img::Image& upright, const std::string& file) {
    const fs::path path = extract / name / file;
    SaveUpright(upright, path);
    return path.string();
  };

  img::Image picture;  // the whole picture, upright
  img::Image canvas;   // the main painting on its node's canvas, bottom-up
  base::Result<face::FaceAnalysis> node = base::Fail(base::Code::kNoFaceNode, "not analysed");
  if (analysis) {
    painting::LayerSet layers(std::move(*analysis));
    const painting::PaintingAnalysis& a = layers.analysis();
    job["kind"] = "merge";
    job["margins"] = a.ex_pixels;
    for (size_t i = 0; i < layers.size(); ++i) {
      const painting::LayerTexture& t = a.textures.at(a.rect_names[i]);
      assets::TexturePicture got = time("decode", [&] {
        return assets::ReadTexturePicture(t.dumps, t.sprite_id, t.resource);
      });
      if (keep) {
        const painting::LayerGeometry g = a.Geometry(i);
        const painting::Point p = i ? a.points.at(a.rect_names[i]) : painting::Point{};
        job["layers"].push_back({{"file", keep_picture(got.picture, "layer" + std::to_string(i) + ".png")},
                                 {"raw", Pair(g.raw_w, g.raw_h)},
                                 {"stretch", Pair(g.stretch_w, g.stretch_h)},
                                 {"scale", Pair(g.scale_x, g.scale_y)},
                                 {"point", {p.x, p.y}}});
      }
      time("normalise", [&] {
        layers.Select(i);
        return layers.Load(std::move(got.picture));
      });
    }
    picture = *time("compose", [&] { return layers.Compose(); });
    base::UselessReflector face_log;
    node = time("unpack", [&] {
      return face::AnalyseMainNode(reader, item.bundle, face_log, cache_root + "/paintigface");
    });
    if (node && node->face) {
      canvas = time("splice", [&] {
        return face::MainPaintingCanvas(img::FromImage(img::Image(picture)), *node->main);
      });
    }
  } else {
    if (analysis.error().code != base::Code::kNothingToMerge) {
      throw std::runtime_error(name + ": " + analysis.error().message);
    }
    node = time("unpack", [&] {
      return face::AnalyseMainNode(reader, item.bundle, log, cache_root + "/paintigface");
    });
    if (!node) throw std::runtime_error(name + ": " + node.error().message);
    // As face::MainPaintingFromTextures, its unpacking and its decoding apart.
    const std::string& sprite = node->main->SpriteKey.get();
    std::optional<img::Image> main;
    time("unpack", [&] {
      return assets::TextureDependencies(item.bundle,
                                         bundle::ReadObjectDump(node->cache.dumps, "1"), log);
    });
    const std::vector<assets::Dependency> dependencies = time("unpack", [&] {
      return assets::TextureDependencies(item.bundle,
                                         bundle::ReadObjectDump(node->cache.dumps, "1"), log);
    });
    for (const assets::Dependency& d : dependencies) {
      if (!d.present()) continue;
      const std::string folder = node->cache.other_root + "/" + d.name;
      const base::Result<bundle::Unpacked> unpacked = time("unpack", [&] {
        fs::create_directories(base::PathFromUtf8(folder));
        return assets::UnpackTextureBundle(reader, d.path, folder);
      });
      if (!unpacked || assets::FirstSprite(folder) != sprite) continue;
      main = time("decode", [&] {
        return assets::ReadTexturePicture(folder, sprite, unpacked->resource.value_or("")).picture;
      });
      break;
    }
    if (!main) throw std::runtime_error(name + ": no texture bundle holds the main painting");
    job["kind"] = "main";
    if (keep) job["main"] = keep_picture(*main, "main.png");
    time("compose", [&] {
      canvas = face::MainPaintingCanvas(img::FromImage(std::move(*main)), *node->main);
      picture = img::FlipTopBottom(canvas);
      return 0;
    });
    job["node"] = {canvas.width, canvas.height};  // the node's, the picture being smaller
  }
  // The files the record names as its inputs (batch/export.cc).
  time("unpack", [&] {
    const std::string dumps = cache_root + "/painting/Main/" + name;
    return analysis ? assets::ResolveDependencies(item.bundle, bundle::ReadObjectDump(dumps, "1"))
                    : std::vector<assets::Dependency>{};
  });

  const fs::path folder = base::PathFromUtf8(item.folder);
  fs::create_directories(folder);
  const std::string stem = item.stem;
  time("write", [&] {
    img::SavePng(picture, folder / batch::WholePictureFileName(stem, job["kind"] == "merge"));
    return 0;
  });
  counts["pictures"] = counts.value("pictures", 0) + 1;
  counts["paintings"] = counts.value("paintings", 0) + 1;
  // The RGBA bytes of the painting's pictures, the largest painting's kept.
  const double bytes = 4.0 * picture.width * picture.height;
  const auto largest = [&counts](const char* what, double value) {
    counts[what] = std::max(counts.value(what, 0.0), value);
  };
  largest("largest_whole_bytes", bytes);
  if (item.face_bundle.empty() || !node || !node->face) {
    largest("largest_painting_bytes", bytes);
    if (keep) jobs.push_back(job);
    return;
  }

  const face::FaceAnalysis& a = *node;
  const face::Point at = face::FacePastePoint(*a.main, *a.face, {.general = true});
  const face::FaceScale scale = face::FaceNodeScale(*a.face);
  const face::FaceBundleRequest request{item.face_bundle, a.cache.other_root, a.cache.ab_basename,
                                        scale};
  face::KeepFaces names;
  base::UselessReflector face_log;
  const base::Result<face::OpenedFaceBundle> opened =
      time("unpack", [&] { return face::OpenFaceBundle(reader, request, face_log, names); });
  if (!opened || opened->cutting || !opened->resource) {
    throw std::runtime_error(name + ": a face bundle of another kind than generated");
  }
  std::vector<img::Picture> faces;
  time("decode", [&] {
    std::ifstream resS(base::PathFromUtf8(*opened->resource), std::ios::binary);
    for (const face::FaceSource& s : opened->faces) {
      faces.push_back(img::FromImage(face::TextureFromResS(opened->folder, s.texture_id, resS, scale)));
    }
    return 0;
  });
  if (keep) {
    job["point"] = {at.x, at.y};
    job["scale"] = {"1", "1"};  // the faces are kept scaled, as the export composes them
    if (job["kind"] == "merge") job["node"] = {canvas.width, canvas.height};
    for (size_t i = 0; i < faces.size(); ++i) {
      job["faces"].push_back(keep_picture(img::ToRgba(img::FlipTopBottom(faces[i])),
                                          "face" + std::to_string(i) + ".png"));
      job["face_names"].push_back(opened->faces[i].name);
    }
    jobs.push_back(job);
  }
  const std::vector<face::Composition> compositions =
      time("splice", [&] { return face::ComposeFaces(canvas, faces, at); });
  for (size_t i = 0; i < compositions.size(); ++i) {
    const img::Image rendered = time("splice", [&] { return compositions[i].Render(); });
    time("write", [&] {
      img::SavePng(rendered, folder / face::FaceFileName(stem, opened->faces[i].name));
      return 0;
    });
    counts["pictures"] = counts.value("pictures", 0) + 1;
  }
  largest("largest_painting_bytes",
          bytes + 4.0 * static_cast<double>(compositions.size()) * canvas.width * canvas.height);
}

// How many of the pictures below `ours` have the pixels of the one of their name
// below `theirs`, as "<same> of <all>" ("none" when there is no such folder).
std::string SamePixelsBelow(const fs::path& ours, const fs::path& theirs) {
  if (!fs::is_directory(ours)) return "none";
  size_t same = 0, all = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(ours)) {
    if (!e.is_regular_file()) continue;
    ++all;
    if (bs::SamePixels(e.path(), theirs / fs::relative(e.path(), ours))) ++same;
  }
  return std::to_string(same) + " of " + std::to_string(all);
}

int RunSteps(const bundle::Reader& reader, const fs::path& folder, const fs::path& out,
             const fs::path& extract, int every, const fs::path& result) {
  base::SetMaxThreads(1);
  batch::ExportOptions options;
  options.output = out.string();
  const batch::ExportPlan plan = batch::PlanExport({folder.string()}, options);
  Json totals = Json::object(), counts = Json::object(), jobs = Json::array();
  for (const char* s : kSteps) totals[s] = 0.0;
  Timer time(totals);
  const auto start = Clock::now();
  for (size_t i = 0; i < plan.items.size(); ++i) {
    const fs::path cache = out.parent_path() / ("steps-cache-" + std::to_string(getpid()));
    fs::create_directories(cache);
    const bool sample = every > 0 && i % static_cast<size_t>(every) == 0;
    StepsOfPainting(reader, plan.items[i], cache.string(), time, counts,
                    sample ? extract : fs::path(), jobs);
    fs::remove_all(cache);
  }
  const double all = std::chrono::duration<double>(Clock::now() - start).count();
  std::ofstream(extract / "jobs.json") << jobs.dump(1) << "\n";
  std::ofstream(result) << Json{{"steps", totals}, {"counts", counts}, {"seconds", all}}.dump(1)
                        << "\n";
  return 0;
}

// ---------------------------------------------------------------------------------
// The steps the reference can do, by ours, on the extracted pictures (the job file
// of reference_export.py).

int RunPictures(const fs::path& jobs_file, int threads, const fs::path& out_root,
                const fs::path& result) {
  base::SetMaxThreads(threads);
  std::ifstream in(jobs_file);
  const Json jobs = Json::parse(in);
  Json totals = Json::object();
  for (const char* s : {"normalise", "compose", "splice", "write"}) totals[s] = 0.0;
  Timer time(totals);
  for (const Json& job : jobs) {
    const fs::path out = out_root / job["name"].get<std::string>();
    fs::create_directories(out);
    img::Image picture, canvas;
    const bool merge = job["kind"] == "merge";
    if (merge) {
      painting::PaintingAnalysis a;
      a.cache.ab_basename = job["name"];
      std::vector<img::Image> inputs;
      for (size_t i = 0; i < job["layers"].size(); ++i) {
        const Json& l = job["layers"][i];
        const std::string key = "l" + std::to_string(i);
        a.rect_names.push_back(key);
        a.display_names.push_back(key);
        const auto dec = [&](const char* field, int k) {
          return base::Decimal::Parse(l[field][k].get<std::string>());
        };
        a.raw_sizes[key] = {dec("raw", 0), dec("raw", 1)};
        a.stretch_sizes[key] = {dec("stretch", 0), dec("stretch", 1)};
        a.scales[key] = {dec("scale", 0), dec("scale", 1), base::Decimal(1)};
        if (i) a.points[key] = {l["point"][0].get<int>(), l["point"][1].get<int>()};
        inputs.push_back(img::LoadRgba(l["file"].get<std::string>()));
      }
      a.ex_pixels = job["margins"].get<painting::Margins>();
      painting::LayerSet layers(std::move(a));
      for (size_t i = 0; i < inputs.size(); ++i) {
        time("normalise", [&] {
          layers.Select(i);
          return layers.Load(std::move(inputs[i]));
        });
      }
      picture = *time("compose", [&] { return layers.Compose(); });
    } else {
      img::Picture main = img::LoadPicture(job["main"].get<std::string>());
      time("compose", [&] {
        canvas = face::MainPaintingCanvas(main, job["node"][0].get<int>(), job["node"][1].get<int>());
        picture = img::FlipTopBottom(canvas);
        return 0;
      });
    }
    time("write", [&] {
      img::SavePng(picture, out / "whole.png");
      return 0;
    });
    if (!job.contains("faces")) continue;
    std::vector<img::Picture> faces;
    for (const Json& f : job["faces"]) {
      faces.push_back(img::FlipTopBottom(img::LoadPicture(f.get<std::string>())));
    }
    if (merge) {
      time("splice", [&] {
        canvas = face::MainPaintingCanvas(img::FromImage(img::Image(picture)),
                                          job["node"][0].get<int>(), job["node"][1].get<int>());
        return 0;
      });
    }
    const face::Point at{job["point"][0].get<int>(), job["point"][1].get<int>()};
    const std::vector<face::Composition> compositions =
        time("splice", [&] { return face::ComposeFaces(canvas, faces, at); });
    for (size_t i = 0; i < compositions.size(); ++i) {
      const img::Image rendered = time("splice", [&] { return compositions[i].Render(); });
      time("write", [&] {
        img::SavePng(rendered, out / ("face" + std::to_string(i) + ".png"));
        return 0;
      });
    }
  }
  std::ofstream(result) << Json{{"steps", totals}}.dump(1) << "\n";
  return 0;
}

// Compares the pictures in a process of its own: a child's peak memory counts from
// the address space it starts from, this process's, which therefore stays small.
std::string SamePixelsInChild(const fs::path& ours, const fs::path& theirs, const fs::path& work) {
  const fs::path result = work / "same-pixels.txt";
  bs::Sample ignored;
  if (const std::string e =
          bs::RunChild({bs::SelfPath(), "--compare=" + ours.string(), "--with=" + theirs.string(),
                        "--result=" + result.string()},
                       bs::ChildEnvironment(bs::Allocator::kAsItComes), ignored);
      !e.empty()) {
    return e;
  }
  std::ifstream in(result);
  std::string text;
  std::getline(in, text);
  return text;
}

// ---------------------------------------------------------------------------------
// The rounds.

struct Run {
  bs::Sample sample;
  Json steps;  // per step, for the step sides
};

std::map<std::string, std::vector<Run>>& Results() {
  static std::map<std::string, std::vector<Run>> r;
  return r;
}

struct Setup {
  fs::path folder;  // the AssetBundles folder
  fs::path work;    // this run's own folder
  fs::path jobs;    // the reference's job file
  size_t paintings = 0, pictures = 0;
  int every = 10;                // which paintings the step sides take
  std::string reader;            // how the bundles are read: "builtin" or "tools"
  size_t sampled_pictures = 0;   // the pictures they write
  double largest_whole_mib = 0;     // the largest whole picture, RGBA
  double largest_painting_mib = 0;  // the largest painting's pictures (whole and faces), RGBA
};

Setup& TheSetup() {
  static Setup s;
  return s;
}

// vren-cli export of the folder into `out` on two workers, as a user runs it; its
// output goes to a file of this run's (the child is started through sh for that, an
// exec that leaves vren-cli alone in the process measured).
std::vector<std::string> ExportCommand(const fs::path& out) {
  const Setup& s = TheSetup();
  std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > \"$VREN_EXPORT_LOG\" 2>&1",
                                      std::string(VREN_BIN_DIR) + "/vren-cli", "export",
                                      s.folder.string(), "-o", out.string(), "-j", "2"};
  if (s.reader == bundle::kToolsName) command.push_back("--tools");
  return command;
}

fs::path ExportOut(int round) { return TheSetup().work / ("export-" + std::to_string(round)); }

void RunExportSide(benchmark::State& state, const std::string& side, int round) {
  const fs::path out = ExportOut(round);
  if (side == "first") fs::remove_all(out);  // a folder of this run's own, from its last round
  for (auto _ : state) {
    Run run;
    if (const std::string error =
            bs::RunChild(ExportCommand(out), bs::ChildEnvironment(bs::Allocator::kAsItComes),
                         run.sample);
        !error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(run.sample.seconds);
    state.counters["peak_MiB"] = run.sample.peak_mib;
    state.counters["load"] = run.sample.load;
    Results()["export/" + side].push_back(run);
  }
}

void RunStepSide(benchmark::State& state, const std::string& side) {
  const Setup& s = TheSetup();
  const fs::path out = s.work / ("pictures-" + side);
  const fs::path result = s.work / ("result-" + side + ".json");
  std::vector<std::string> argv;
  bs::Allocator allocator = bs::Allocator::kAsItComes;
  if (side.rfind("ours", 0) == 0) {
    argv = {bs::SelfPath(), "--pictures=" + s.jobs.string(), "--threads=" + side.substr(5),
            "--out=" + out.string(), "--result=" + result.string()};
  } else {
    argv = {kPython, VREN_EXPORT_REFERENCE, s.jobs.string(), out.string(), result.string()};
    if (side == "warm") allocator = bs::Allocator::kWarm;
  }
  for (auto _ : state) {
    Run run;
    if (const std::string error = bs::RunChild(argv, bs::ChildEnvironment(allocator), run.sample);
        !error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::ifstream in(result);
    run.steps = Json::parse(in)["steps"];
    double sum = 0;
    for (const auto& [k, v] : run.steps.items()) sum += v.get<double>();
    state.SetIterationTime(sum);
    state.counters["peak_MiB"] = run.sample.peak_mib;
    Results()["steps/" + side].push_back(run);
  }
}

// The highest peak of the first export runs.
double ExportPeak() {
  double peak = 0;
  for (const Run& r : Results()["export/first"]) peak = std::max(peak, r.sample.peak_mib);
  return peak;
}

void PrintSummary() {
  const Setup& s = TheSetup();
  std::printf("\n%zu paintings, %zu pictures. Medians of the rounds (best in brackets); wall "
              "seconds, peak RSS MiB.\n",
              s.paintings, s.pictures);
  auto seconds = [](const std::vector<Run>& runs) {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(r.sample.seconds);
    return v;
  };
  for (const char* side : {"export/first", "export/second"}) {
    const std::vector<Run>& runs = Results()[side];
    if (runs.empty()) continue;
    const std::vector<double> v = seconds(runs);
    double peak = 0;
    for (const Run& r : runs) peak = std::max(peak, r.sample.peak_mib);
    const double m = bs::Median(v);
    std::vector<double> cpu;
    for (const Run& r : runs) cpu.push_back(r.sample.user + r.sample.system);
    std::printf("  %-14s %8.3f s (%.3f)  %6.1f paintings/s  %6.1f pictures/s  CPU %.2f s  peak "
                "%.1f MiB  load %.1f\n",
                side, m, *std::min_element(v.begin(), v.end()), s.paintings / m, s.pictures / m,
                bs::Median(cpu), peak, runs.front().sample.load);
  }
  std::printf("  largest painting's pictures (RGBA): %.1f MiB; largest whole picture %.1f MiB; the "
              "first run's peak, %.1f MiB for two workers, is %.2fx and %.2fx of them per worker\n",
              s.largest_painting_mib, s.largest_whole_mib, ExportPeak(),
              ExportPeak() / 2 / s.largest_painting_mib, ExportPeak() / 2 / s.largest_whole_mib);
  if (!Results()["export/first"].empty() && !Results()["export/second"].empty()) {
    std::printf("  second run: %.2f %% of the first (medians)\n",
                100 * bs::Median(seconds(Results()["export/second"])) /
                    bs::Median(seconds(Results()["export/first"])));
  }
  std::printf("\nSteps on the pictures of every painting in %d (%zu pictures; medians of the "
              "rounds, seconds; ratio: the reference's median over ours):\n  %-9s",
              s.every, s.sampled_pictures, "");
  const char* sides[] = {"ours-1", "ours-2", "fresh", "warm"};
  for (const char* side : sides) std::printf("%10s", side);
  std::printf("   warm/ours-1  warm/ours-2  fresh/ours-1\n");
  std::map<std::string, std::map<std::string, double>> medians;
  for (const char* step : {"normalise", "compose", "splice", "write", "all"}) {
    std::printf("  %-9s", step);
    for (const char* side : sides) {
      std::vector<double> v;
      for (const Run& r : Results()[std::string("steps/") + side]) {
        double x = 0;
        for (const auto& [k, t] : r.steps.items()) {
          if (k == step || std::string(step) == "all") x += t.get<double>();
        }
        v.push_back(x);
      }
      medians[step][side] = bs::Median(v);
      std::printf("%10.3f", medians[step][side]);
    }
    const auto& m = medians[step];
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("   %10.2fx  %10.2fx  %11.2fx\n", ratio(m.at("warm"), m.at("ours-1")),
                ratio(m.at("warm"), m.at("ours-2")), ratio(m.at("fresh"), m.at("ours-1")));
  }
  for (const char* side : sides) {
    double peak = 0;
    for (const Run& r : Results()[std::string("steps/") + side]) peak = std::max(peak, r.sample.peak_mib);
    std::printf("  peak %s %.1f MiB\n", side, peak);
  }
  std::printf("  pictures with the reference's pixels: %s\n",
              SamePixelsInChild(s.work / "pictures-ours-1", s.work / "pictures-warm", s.work).c_str());
}

// The reader named, as vren-cli chooses it (--tools for the tools, else the built-in one).
bundle::ReaderChoice ChosenReader(const std::string& name) {
  return bundle::ReaderChoiceFromName(name).value_or(bundle::ReaderChoice::kBuiltin);
}

std::string FlagValue(const std::string& arg, const std::string& flag) {
  return arg.rfind(flag, 0) == 0 ? arg.substr(flag.size()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> flags;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    bool ours = false;
    for (const char* f : {"--rounds=", "--paintings=", "--every=", "--steps=", "--pictures=",
                          "--threads=", "--out=", "--result=", "--extract=", "--generate=",
                          "--compare=", "--with=", "--reader="}) {
      if (a.rfind(f, 0) == 0) flags[f] = FlagValue(a, f), ours = true;
    }
    if (!ours) rest.push_back(argv[i]);
  }
  const auto flag = [&](const char* f, const std::string& otherwise) {
    return flags.contains(f) ? flags[f] : otherwise;
  };
  const int every = std::stoi(flag("--every=", "10"));
  const std::string reader_name = flag("--reader=", std::string(bundle::kBuiltinName));
  bench::GameFolderOptions game{.paintings = std::stoi(flag("--paintings=", "300"))};
  const char* cache_env = std::getenv("VREN_BENCH_EXPORT_CACHE");
  const fs::path cache = cache_env ? fs::path(cache_env) : fs::temp_directory_path() / "vren-export-bench";
  try {
    // Children: one side each.
    if (flags.contains("--generate=")) {
      std::ofstream(flags["--generate="]) << bench::GameFolder(cache, game).string();
      return 0;
    }
    if (flags.contains("--steps=")) {
      const bundle::Readers readers;
      return RunSteps(readers.Get(ChosenReader(reader_name)), flags["--steps="], flag("--out=", ""),
                      flag("--extract=", ""), every, flag("--result=", ""));
    }
    if (flags.contains("--compare=")) {
      std::ofstream(flag("--result=", "")) << SamePixelsBelow(flags["--compare="], flag("--with=", ""))
                                           << "\n";
      return 0;
    }
    if (flags.contains("--pictures=")) {
      return RunPictures(flags["--pictures="], std::stoi(flag("--threads=", "1")), flag("--out=", ""),
                         flag("--result=", ""));
    }
  } catch (const std::exception& e) {
    std::cerr << "export_bench: " << e.what() << "\n";
    return 1;
  }

  // Our tools first on PATH, for vren-cli and the step runs.
  const char* path = std::getenv("PATH");
  setenv("PATH", (std::string(VREN_BIN_DIR) + ":" + (path ? path : "")).c_str(), 1);
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  const int rounds = std::stoi(flag("--rounds=", "3"));

  Setup& s = TheSetup();
  s.reader = std::string(bundle::kToolsName) == reader_name ? bundle::kToolsName : bundle::kBuiltinName;
  s.work = fs::temp_directory_path() / ("vren-export-bench-run-" + std::to_string(getpid()));
  fs::create_directories(s.work);
  setenv("VREN_EXPORT_LOG", (s.work / "export.log").c_str(), 1);
  const fs::path where = s.work / "folder.txt";
  bs::Sample sample;
  const auto env = bs::ChildEnvironment(bs::Allocator::kAsItComes);
  // Made by processes of their own, so that this one stays small.
  std::fprintf(stderr, "generating (once) below %s\n", cache.string().c_str());
  if (std::string e = bs::RunChild({bs::SelfPath(), "--generate=" + where.string(),
                                    "--paintings=" + std::to_string(game.paintings)},
                                   env, sample);
      !e.empty()) {
    std::cerr << e << "\n";
    return 1;
  }
  {
    std::ifstream in(where);
    std::string text;
    std::getline(in, text);
    s.folder = text;
  }
  std::printf("folder: %s (generated or found in %.1f s); bundles read by the %s reader\n",
              s.folder.string().c_str(), sample.seconds, s.reader.c_str());

  // The first export, then the steps in one process against its pictures.
  Run first;
  const fs::path check_out = s.work / "export-check";
  if (std::string e = bs::RunChild(ExportCommand(check_out), env, first.sample); !e.empty()) {
    std::cerr << e << "\n";
    return 1;
  }
  const fs::path steps_out = s.work / "steps-out", extract = s.work / "reference-input";
  const fs::path steps_result = s.work / "steps.json";
  fs::create_directories(extract);
  if (std::string e = bs::RunChild({bs::SelfPath(), "--steps=" + s.folder.string(),
                                    "--out=" + steps_out.string(), "--extract=" + extract.string(),
                                    "--every=" + std::to_string(every), "--reader=" + s.reader,
                                    "--result=" + steps_result.string()},
                                   env, sample);
      !e.empty()) {
    std::cerr << e << "\n";
    return 1;
  }
  s.jobs = extract / "jobs.json";
  s.every = every;
  Json steps;
  {
    std::ifstream in(steps_result);
    steps = Json::parse(in);
  }
  s.paintings = steps["counts"]["paintings"].get<size_t>();
  s.pictures = steps["counts"]["pictures"].get<size_t>();
  s.largest_whole_mib = steps["counts"]["largest_whole_bytes"].get<double>() / (1 << 20);
  s.largest_painting_mib = steps["counts"]["largest_painting_bytes"].get<double>() / (1 << 20);
  // (The bytes differ: a save on one thread deflates in one part, on two in two.)
  std::printf("one process, one thread, the export's steps: %.2f s for %zu paintings, %zu pictures "
              "(peak %.1f MiB); pictures with the pixels of vren-cli's: %s\n",
              steps["seconds"].get<double>(), s.paintings, s.pictures, sample.peak_mib,
              SamePixelsInChild(steps_out, check_out, s.work).c_str());
  double all = 0;
  for (const char* step : kSteps) all += steps["steps"][step].get<double>();
  for (const char* step : kSteps) {
    const double t = steps["steps"][step].get<double>();
    std::printf("  %-9s %8.2f s  %5.1f %%\n", step, t, 100 * t / all);
  }
  fs::remove_all(steps_out);
  fs::remove_all(check_out);
  {
    std::ifstream in(s.jobs);
    for (const Json& job : Json::parse(in)) s.sampled_pictures += 1 + job.value("faces", Json::array()).size();
  }

  for (int r = 0; r < rounds; ++r) {
    for (const char* side : {"first", "second"}) {
      const std::string name = std::string("BM_Export/") + side + "/round:" + std::to_string(r);
      bs::RegisterRun(name, RunExportSide, std::string(side), r);
    }
    for (const char* side : {"ours-1", "ours-2", "fresh", "warm"}) {
      const std::string name = std::string("BM_Steps/") + side + "/round:" + std::to_string(r);
      bs::RegisterRun(name, RunStepSide, std::string(side));
    }
  }
  bs::RunRegistered();
  PrintSummary();
  fs::remove_all(s.work);
  return 0;
}
