// One face splicing job without a window: the analysed painting, its paste point,
// the main painting on its canvas, the faces with their names (from a picture or a
// face bundle), the compositions of the main painting with each face, and whether
// they have been saved since they last changed. The face tab shows a job; vren-cli
// and the batch export reach the same results through the same core functions.
//
// Thread safety: a job is a value; one thread at a time.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "face/core/face_analysis.h"
#include "face/core/face_bundle.h"
#include "face/core/face_compose.h"
#include "image/image.h"

namespace face {

// Where the extra correction may move the face's corner: over the main painting's
// picture itself, from its left and bottom edge (0 - x, 0 - y) to its right and top
// edge (width - x, height - y), each bound clamped to the int range.
struct CorrectionRange {
  int min_x = 0;
  int max_x = 0;
  int min_y = 0;
  int max_y = 0;
  bool operator==(const CorrectionRange&) const = default;
};
CorrectionRange ExtraCorrectionRange(Point paste_point, int picture_width, int picture_height);

// What "全部保存" (every face saved) writes into `folder`: per face that was built,
// in list order, its file (base::JoinPath of the folder and FaceFileName) and the
// face's place in the list; the faces that were skipped, "<name> (<why>)" joined by
// ", "; and how many faces are listed.
struct FaceFiles {
  std::vector<std::string> paths;
  std::vector<size_t> faces;
  std::string skipped;
  size_t listed = 0;
};

// The job is also the observer of a face bundle import (BuildFaces): it takes over
// the dump folder, the names and each face as they come, so that the faces built
// before a failure stay with it.
class FaceJob final : public FaceImportObserver {
 public:
  // The job of the painting bundle at `bundle_path` (UTF-8) analysed as `analysis`:
  // no main painting, no faces, the paste point without corrections. Throws
  // base::DataError when the analysis has no face node or the paste point does not
  // read.
  FaceJob(FaceAnalysis analysis, std::string bundle_path);

  const FaceAnalysis& analysis() const { return analysis_; }
  const std::string& bundle_path() const { return bundle_path_; }
  // The painting bundle's file name (names the output files).
  const std::string& ab_basename() const { return analysis_.cache.ab_basename; }
  // The painting is made of layers that must be merged first.
  bool grouped() const { return analysis_.grouped; }
  const layout::RectTransform& main_node() const { return *analysis_.main; }
  const layout::RectTransform& face_node() const { return *analysis_.face; }
  // The face node's scale (FaceNodeScale). Throws base::DataError when it does not read.
  FaceScale scale() const { return FaceNodeScale(face_node()); }

  // Where every face's bottom-left corner goes (FacePastePoint with the corrections
  // last given).
  Point paste_point() const { return paste_point_; }
  // Recomputes the paste point with `corrections`; the compositions are not redone
  // (Compose). Throws as FacePastePoint.
  void Correct(const Corrections& corrections);

  // Puts `picture` (upright, as loaded) on the main node's canvas as the main
  // painting (MainPaintingCanvas), replacing an earlier one. Returns where the extra
  // correction may then move the face (ExtraCorrectionRange of the paste point as it
  // stands and the picture's own size). The compositions are not redone (Compose).
  CorrectionRange UseMainPainting(const img::Picture& picture);
  bool has_main_painting() const { return has_main_painting_; }
  // The main painting on its canvas, bottom-up raster (empty before the first).
  const img::Image& main_painting() const { return main_painting_; }

  // One face from a picture file (upright, as loaded), scaled by the face node's
  // scale (ScaledFaceFromPicture), replaces every face; `name` is the file's name.
  // Throws what ScaledFaceFromPicture throws; the faces are unchanged then.
  void UseFacePicture(const img::Picture& picture, const std::string& name);
  // What BuildFaces needs to import the face bundle at `path` for this job.
  FaceBundleRequest BundleRequest(const std::string& path) const;
  // After an import that ended early: the names are cut to the faces built so far.
  void KeepFacesBuilt();

  // FaceImportObserver: a face bundle import replaces the faces as it goes.
  void DumpFolder(const std::string& folder) override { dump_folder_ = folder; }
  void FaceNames(const std::vector<std::string>& names) override;
  void FaceBuilt(img::Image face) override;
  void FaceSkipped(const std::string& name, const std::string& reason) override;

  // The faces, bottom-up raster and scaled; a face that was skipped keeps its place
  // with an empty picture. Their names, in the same order.
  const std::vector<img::Picture>& faces() const { return faces_; }
  const std::vector<std::string>& face_names() const { return face_names_; }
  // Faces of a face bundle that cannot be decoded, by name: why.
  const std::map<std::string, std::string>& skipped_faces() const { return skipped_; }
  // The faces are a face bundle's (its names replaced the earlier faces).
  bool bundle_faces() const { return bundle_faces_; }
  // Some face has been built (a picture, or a face of a bundle that was not skipped).
  bool faces_loaded() const { return faces_.size() > skipped_.size(); }
  // How many times the faces have been replaced (a picture, or a bundle's names):
  // compared before and after an import, whether it replaced them.
  size_t face_changes() const { return face_changes_; }
  // The folder of the last face bundle's object dumps.
  const std::string& dump_folder() const { return dump_folder_; }

  // Composes the main painting with every face at the paste point (ComposeFaces), in
  // normal orientation; the compositions by name are those of this run (a name that
  // occurs twice has the later one). The job counts as not saved from here on.
  void Compose();
  const std::vector<Composition>& compositions() const { return compositions_; }
  // The composition of the face named `name`, or nothing; valid until the next Compose.
  const Composition* composition(const std::string& name) const;
  // The files of "全部保存" in `folder` (see FaceFiles).
  FaceFiles AllFaceFiles(const std::string& folder) const;

  // Whether the compositions as they stand have been saved; Saved() says they have.
  bool saved() const { return saved_; }
  void Saved() { saved_ = true; }

 private:
  FaceAnalysis analysis_;
  std::string bundle_path_;
  Point paste_point_;
  img::Image main_painting_;
  bool has_main_painting_ = false;
  std::vector<img::Picture> faces_;
  std::vector<std::string> face_names_;
  std::map<std::string, std::string> skipped_;
  bool bundle_faces_ = false;
  size_t face_changes_ = 0;
  std::string dump_folder_;
  std::vector<Composition> compositions_;
  std::map<std::string, size_t> by_name_;
  bool saved_ = false;
};

}  // namespace face
