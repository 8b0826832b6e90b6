/*
 * Gathers a main painting and its faces, blends them and hands out the results by face name. Faces
 * come from one picture or, one call per name, from a bundle import; either way names and faces
 * are matched by index. Changing the painting, the faces or the corrections leaves the
 * compositions as they were until Compose runs again.
 */
#include "face/core/face_job.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/data_error.h"
#include "base/join_path.h"

namespace face {

namespace {

// A bound of a spin range in the int range (a canvas that large is refused when it
// is made).
int ClampedInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

CorrectionRange ExtraCorrectionRange(Point paste_point, int picture_width, int picture_height) {
  const int64_t x = paste_point.x, y = paste_point.y;
  // Subtracting in 64 bits cannot overflow. A paste point of (100, 40) on an 800 x 600 picture
  // gives x from -100 to 700 and y from -40 to 560.
  return {ClampedInt(0 - x), ClampedInt(picture_width - x), ClampedInt(0 - y),
          ClampedInt(picture_height - y)};
}

FaceJob::FaceJob(FaceAnalysis analysis, std::string bundle_path)
    : analysis_(std::move(analysis)), bundle_path_(std::move(bundle_path)) {
  if (!analysis_.main || !analysis_.face) throw base::DataError("no face node has been analysed");
  Correct({});
}

void FaceJob::Correct(const Corrections& corrections) {
  paste_point_ = FacePastePoint(main_node(), face_node(), corrections);
}

CorrectionRange FaceJob::UseMainPainting(const img::Picture& picture) {
  main_painting_ = MainPaintingCanvas(picture, main_node());
  has_main_painting_ = true;
  return ExtraCorrectionRange(paste_point_, picture.width, picture.height);
}

void FaceJob::UseFacePicture(const img::Picture& picture, const std::string& name) {
  // Scaling may throw, so it comes before the old faces are cleared.
  img::Picture face = ScaledFaceFromPicture(picture, scale());
  faces_.clear();
  skipped_.clear();
  faces_.push_back(std::move(face));
  face_names_ = {name};
  bundle_faces_ = false;
  ++face_changes_;
}

FaceBundleRequest FaceJob::BundleRequest(const std::string& path) const {
  return {path, analysis_.cache.other_root, ab_basename(), scale()};
}

// After an import that stopped early, drops the names no face was told for: 5 names with 3 faces
// keep the first 3.
void FaceJob::KeepFacesBuilt() { face_names_.resize(std::min(face_names_.size(), faces_.size())); }

void FaceJob::FaceNames(const std::vector<std::string>& names) {
  face_names_ = names;
  faces_.clear();
  skipped_.clear();
  bundle_faces_ = true;
  ++face_changes_;
}

void FaceJob::FaceBuilt(img::Image face) { faces_.push_back(img::FromImage(std::move(face))); }

void FaceJob::FaceSkipped(const std::string& name, const std::string& reason) {
  // The empty picture keeps later faces at the index of their names.
  faces_.emplace_back();
  skipped_[name] = reason;
}

void FaceJob::Compose() {
  compositions_ = ComposeFaces(main_painting_, faces_, paste_point_);
  by_name_.clear();
  for (size_t i = 0; i < std::min(face_names_.size(), compositions_.size()); ++i) {
    // A repeated name finds its last composition.
    by_name_[face_names_[i]] = i;
  }
  saved_ = false;
}

const Composition* FaceJob::composition(const std::string& name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &compositions_[it->second];
}

FaceFiles FaceJob::AllFaceFiles(const std::string& folder) const {
  FaceFiles files;
  files.listed = std::min(face_names_.size(), compositions_.size());
  for (size_t i = 0; i < files.listed; ++i) {
    if (const auto s = skipped_.find(face_names_[i]); s != skipped_.end()) {
      files.skipped += (files.skipped.empty() ? "" : ", ") + s->first + " (" + s->second + ")";
      continue;
    }
    files.paths.push_back(base::JoinPath(folder, FaceFileName(ab_basename(), face_names_[i])));
    // With the second of three faces skipped, listed is 3 and faces holds 0 and 2, in step with
    // paths.
    files.faces.push_back(i);
  }
  return files;
}

}  // namespace face
