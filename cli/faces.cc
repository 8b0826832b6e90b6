#include "cli/faces.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/join_path.h"
#include "base/parallel_for.h"
#include "batch/whole_picture.h"
#include "base/path_text.h"
#include "batch/workers.h"
#include "cli/discover.h"
#include "cli/pool.h"
#include "cli/progress.h"
#include "cli/scratch.h"
#include "face/core/face_analysis.h"
#include "face/core/face_bundle.h"
#include "face/core/face_compose.h"
#include "face/core/sprite_scan.h"
#include "image/image.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// The positions of the faces asked for, in the order asked (each once); every face
// when none is asked for. A number is matched in its plain form ("07" is face 7).
// Gives up (kNotFound) when one is not a face of `names`.
base::Result<std::vector<size_t>> ChosenFaces(const std::vector<std::string>& asked,
                                              const std::vector<std::string>& names,
                                              const std::string& bundle) {
  std::vector<size_t> chosen;
  if (asked.empty()) {
    for (size_t i = 0; i < names.size(); ++i) chosen.push_back(i);
    return chosen;
  }
  for (const std::string& a : asked) {
    const auto plain = face::SortFaceNames(std::span(&a, 1));
    const auto it =
        plain ? std::find(names.begin(), names.end(), plain->front().plain) : names.end();
    if (it == names.end()) {
      return base::Fail(base::Code::kNotFound,
                        "no face " + a + " in " + bundle + "; its faces: " + Join(names));
    }
    const size_t i = static_cast<size_t>(it - names.begin());
    if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) chosen.push_back(i);
  }
  return chosen;
}

}  // namespace

int RunFaces(const FacesRequest& request, const bundle::Reader& reader, std::ostream& out,
             std::ostream& err, bool bar, int columns) {
  ScratchFolder scratch;
  base::UselessReflector log;
  base::Result<face::FaceAnalysis> analysis =
      face::AnalyseFace(reader, request.bundle, log, scratch.Sub("paintigface"));
  const auto stop = [&](const std::string& reason) {
    err << "vren-cli: " << base::EscapedText(request.bundle) << ": "
        << base::EscapedText(WithoutScratchPaths(reason)) << '\n';
    return 1;
  };
  if (!analysis) return stop(analysis.error().message);
  if (analysis->grouped && !request.main_from_bundles) {
    out << "note: " << base::EscapedText(request.bundle)
        << " has layers; --main should be its merged picture (vren-cli merge)\n";
  }

  const face::FaceScale scale = face::FaceNodeScale(*analysis->face);
  // The main painting is read and decoded on a thread of its own while the faces are
  // unpacked and decoded: neither needs the other until they are composed.
  const std::launch policy = base::MaxThreads() > 1 ? std::launch::async : std::launch::deferred;
  std::future<img::Image> canvas_ready = std::async(policy, [&request, &reader, &analysis, &scratch] {
    if (request.main_from_bundles) {
      // As the window's one-click main painting: from the texture bundles, merged
      // first for a painting with layers.
      base::Result<batch::WholePicture> whole = [&] {
        try {
          return batch::MakeWholePicture(reader, request.bundle, scratch.Sub("whole"));
        } catch (const std::exception& e) {
          throw std::runtime_error(std::string("the main painting: ") + e.what());
        }
      }();
      if (!whole) throw std::runtime_error("the main painting: " + whole.error().message);
      return std::move(whole->canvas);
    }
    return face::MainPaintingCanvas(img::LoadPicture(base::PathFromUtf8(request.main)),
                                    *analysis->main);
  });
  // Whatever goes wrong meanwhile, a main painting that cannot be read is told first,
  // as when it was read before everything else.
  const auto main_first = [&canvas_ready] {
    if (canvas_ready.valid()) canvas_ready.get();
  };
  face::Point at;
  std::vector<std::string> names;
  std::vector<img::Picture> faces;
  std::vector<std::string> skipped;
  try {
    at = face::FacePastePoint(*analysis->main, *analysis->face, request.corrections);
    if (!request.face_image.empty()) {
      faces.push_back(face::ScaledFaceFromPicture(
          img::LoadPicture(base::PathFromUtf8(request.face_image)), scale));
      names.push_back(base::PathToUtf8(base::PathFromUtf8(request.face_image).filename()));
    } else {
      face::KeepFaces keep;
      const face::FaceBundleRequest faces_request{request.face_bundle, analysis->cache.other_root,
                                                  analysis->cache.ab_basename, scale};
      if (const base::Result<face::FaceImport> import =
              face::BuildFaces(reader, faces_request, log, keep);
          !import) {
        main_first();
        return stop(request.face_bundle + ": " + import.error().message);
      }
      names = std::move(keep.names());
      faces = std::move(keep.faces());
      skipped = std::move(keep.skipped());
    }
  } catch (...) {
    main_first();
    throw;
  }

  const img::Image canvas = canvas_ready.get();

  const base::Result<std::vector<size_t>> chosen_or =
      ChosenFaces(request.faces, names, request.face_bundle);
  if (!chosen_or) return stop(chosen_or.error().message);
  const std::vector<size_t>& chosen = *chosen_or;
  // A face that was skipped is not written; the others are composed and written.
  std::vector<img::Picture> chosen_faces;
  std::vector<std::string> chosen_names, files, reasons;
  std::vector<size_t> composition_of;  // per chosen face: its composition
  const std::string folder =
      !request.output.empty() ? request.output
                              : FolderOf(request.main_from_bundles ? request.bundle : request.main);
  const std::string& ab_basename = analysis->cache.ab_basename;
  for (const size_t i : chosen) {
    const std::string reason = i < skipped.size() ? skipped[i] : std::string();
    composition_of.push_back(chosen_faces.size());
    if (reason.empty()) chosen_faces.push_back(std::move(faces[i]));
    chosen_names.push_back(names[i]);
    reasons.push_back(reason);
    files.push_back(chosen.size() == 1
                        ? face::ExpFileName(folder, ab_basename)
                        : base::JoinPath(folder, face::FaceFileName(ab_basename, names[i])));
  }
  const std::vector<face::Composition> compositions = face::ComposeFaces(canvas, chosen_faces, at);
  if (!request.output.empty()) fs::create_directories(base::PathFromUtf8(request.output));

  const int workers = batch::UseWorkers(request.workers, chosen_names.size());
  Progress progress(out, chosen_names, bar, columns);
  const std::vector<Outcome> outcomes = RunJobs(
      chosen_names.size(), workers,
      [&](size_t i) {
        if (!reasons[i].empty()) return Outcome::Skipped(reasons[i]);
        img::SavePng(compositions[composition_of[i]].Render(), base::PathFromUtf8(files[i]));
        return Outcome::Done(files[i]);
      },
      progress);
  progress.End();
  out << Summary(chosen_names, outcomes, progress.Elapsed(), "faces");
  // A face left unwritten because it cannot be decoded is a partial failure.
  const bool unwritten = std::any_of(reasons.begin(), reasons.end(),
                                     [](const std::string& r) { return !r.empty(); });
  return unwritten ? 1 : ExitStatus(outcomes);
}

}  // namespace cli
