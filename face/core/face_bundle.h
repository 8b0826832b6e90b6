// Faces from a face bundle: unpacking, the sprite scan, numeric order, decoding each
// texture by its format (from the resource file or the dump's "data" lines),
// scaling by the face node's scale, and cutting faces out of shared textures. No
// toolkit code.
//
// Thread safety: the functions may run on several threads at once, each call with its
// own texture2d_path, log and observer.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "base/failure.h"
#include "base/log_sink.h"
#include "bundle/reader.h"
#include "bundle/texture2d.h"
#include "face/core/sprite_scan.h"
#include "image/image.h"
#include "layout/rect_transform.h"

namespace face {

// The face node's scale, x and y (its LocalScale).
struct FaceScale {
  base::Decimal x{1};
  base::Decimal y{1};
};

// The scale of a face node (its LocalScale). Throws base::DataError when it is
// absent or has fewer than two components.
FaceScale FaceNodeScale(const layout::RectTransform& face);

// A face from an image file, in bottom-up raster: flipped and resized in its own
// pixel mode to the file's size times the face node's scale (see FaceFromPicture).
img::Picture ScaledFaceFromPicture(const img::Picture& picture, const FaceScale& scale);

// A face texture's pixels (assets::TexturePixels, guessed from the byte count where
// the format does not say), refused past the face budget (kMaxFaceSide a side)
// before they are made.
img::Image FaceTexturePixels(const bundle::Texture2D& texture);

// A texture resized (Lanczos) to its size times the scale, each product rounded half
// to even; unchanged when that is its size. Throws img::ImageError when a scaled side
// is below 1 pixel or too large, base::DataError when it leaves the int range.
img::Image ScaleTexture(img::Image texture, const FaceScale& scale);

// The texture whose dump is `<folder>/<pathId>.txt`, scaled: its pixel bytes read from
// the open resource file at the dump's stream offset and count (fewer when the file
// ends first; a texture whose stream count is 0 keeps its bytes inline in the dump),
// decoded by the texture's format (see assets::TexturePixels).
// Throws base::DataError for a missing dump or a field that does not read,
// img::ImageError for pixels that cannot be made (see assets::TexturePixels).
img::Image TextureFromResS(const std::string& folder, const std::string& pathId, std::istream& resS,
                           const FaceScale& scale);
// The same without a resource file: the dump's inline bytes (bundle::DataLineError
// for a data line that holds no bytes; base::DataError for a texture whose
// bytes are streamed).
img::Image TextureFromDump(const std::string& folder, const std::string& pathId,
                           const FaceScale& scale);

struct FaceBundleRequest {
  std::string bundle_path;     // the face bundle, UTF-8
  std::string texture2d_path;  // the tab's Texture2D cache folder
  std::string ab_basename;     // the painting bundle's file name: names the dump folder
  FaceScale scale;
};

// Told about an import's progress as it happens, so that what it reached stays with
// the caller even when a later step throws.
class FaceImportObserver {
 public:
  virtual ~FaceImportObserver() = default;
  // The face bundle's object dumps go to this folder: texture2d_path/ab_basename.
  virtual void DumpFolder(const std::string& folder) = 0;
  // The bundle was unpacked: the caller's faces are replaced by none, listed under
  // `names`. Told again with the sprite names as read, and once more when they all
  // read as numbers, sorted and rewritten plainly; one face per name follows.
  virtual void FaceNames(const std::vector<std::string>& names) = 0;
  // The next face, in the order of the names: bottom-up raster, RGBA, scaled.
  virtual void FaceBuilt(img::Image face) = 0;
  // The next face cannot be built (told in its place, so that each name gets one
  // call): its name and why, the text of SkippedFace.
  virtual void FaceSkipped(const std::string& name, const std::string& reason) = 0;
};

// A face of the bundle whose pixels cannot be made, and why: its texture refused
// (a format that cannot be decoded, too few bytes, too large, a texture dump that
// is missing or does not read) or its box past the face budget. The reason reads
// "texture 12 cannot be decoded: <what>" or "cannot be cut: <what>".
struct SkippedFace {
  std::string name;
  std::string reason;
  bool operator==(const SkippedFace&) const = default;
};

// An unpacked face bundle, its faces found but not yet decoded.
struct OpenedFaceBundle {
  std::string folder;             // its object dumps: texture2d_path/ab_basename
  std::optional<std::string> resource;  // the copied resource file, when it has one
  std::vector<FaceSource> faces;  // in ascending order of their numbers
  bool cutting = false;           // the faces are cut from shared textures
};

// Why a face bundle import gives up: the bundle cannot be unpacked
// (base::Code::kNotABundle), or it has no sprite name or one that is no whole number
// (base::Code::kNoFaces).
inline constexpr const char* kInvalidFaceBundle = "Invalid paintingface AssetBundle.";
inline constexpr const char* kInvalidFaceFile = "Invalid paintingface file.";

// The first half of BuildFaces: clears `log`, empties texture2d_path, unpacks the
// bundle and scans its sprites, telling `observer` the dump folder and the names,
// and `log` its progress, as BuildFaces does; gives up as BuildFaces does. Throws as
// BuildFaces does for a name without texture, a missing dump or a field that does
// not read.
base::Result<OpenedFaceBundle> OpenFaceBundle(const bundle::Reader& reader,
                                              const FaceBundleRequest& request,
                                              base::LogSink& log, FaceImportObserver& observer);

// What a successful import tells besides its faces.
struct FaceImport {
  bool cutting = false;               // the faces were cut from shared textures
  std::vector<SkippedFace> skipped;  // in the order of the names
};

// Imports the face bundle: clears `log`, empties texture2d_path, unpacks the bundle
// with `reader` into its dump folder as a texture bundle (with its resource file
// where it has one: bundle::ExtractTextureBundle), scans its sprites and builds one
// face per sprite, in ascending order of the numbers. Gives up, for the caller to
// report (base::ReportFailure), with
//   kNotABundle and kInvalidFaceBundle when the bundle cannot be unpacked, after
//   writing the unpacker's failure to `log` ("\nERROR: Can't read or not a Unity
//   web file.\n"), as the line before the caller's;
//   kNoFaces and kInvalidFaceFile when it has no sprite name, or a name that is no
//   whole number.
// A face whose pixels cannot be made does not stop the others: it is skipped (see
// SkippedFace), told to `observer` in its place, listed in the result and logged as
// "ERROR: Face <name> skipped: <reason>". A texture shared by several faces is
// decoded once; when it cannot be, each of its faces is skipped with its reason.
// Faces that together would pass the faces budget (face_compose.h: CheckFacesBudget,
// on the sizes of the boxes or textures before any face is made) end the import:
// "ERROR: The faces cannot be made: <why>" in `log`, and the img::ImageError is
// rethrown. Throws base::DataError for a name without texture, a dump of the scan
// that is missing or a field of it that does not read, and a resource file that
// cannot be opened.
base::Result<FaceImport> BuildFaces(const bundle::Reader& reader,
                                    const FaceBundleRequest& request, base::LogSink& log,
                                    FaceImportObserver& observer);

// Keeps the faces of an import with their names, as the tab lists them; a face that
// was skipped keeps its place, with an empty picture and its reason.
class KeepFaces final : public FaceImportObserver {
 public:
  void DumpFolder(const std::string&) override {}
  void FaceNames(const std::vector<std::string>& names) override {
    names_ = names;
    faces_.clear();
    skipped_.clear();
  }
  void FaceBuilt(img::Image face) override {
    faces_.push_back(img::FromImage(std::move(face)));
    skipped_.emplace_back();
  }
  void FaceSkipped(const std::string&, const std::string& reason) override {
    faces_.emplace_back();
    skipped_.push_back(reason);
  }

  std::vector<std::string>& names() { return names_; }
  std::vector<img::Picture>& faces() { return faces_; }
  // Per face: why it was skipped, or empty when it was built.
  std::vector<std::string>& skipped() { return skipped_; }

 private:
  std::vector<std::string> names_;
  std::vector<img::Picture> faces_;
  std::vector<std::string> skipped_;
};

}  // namespace face
