#include "face/core/face_bundle.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>

#include "assets/texture_picture.h"
#include "base/path_text.h"
#include "bundle/dump.h"
#include "bundle/texture2d.h"
#include "face/core/face_compose.h"
#include "face/core/sprite_scan.h"

namespace face {

namespace fs = std::filesystem;

namespace {

// Throws an ImageError rather than a DataError, so that LoggingImageErrors, which wraps the
// cutting, also reports a bad box in the log.
int Coordinate(int64_t v, const char* what) {
  if (v < INT32_MIN || v > INT32_MAX) {
    throw img::ImageError(std::string("face box ") + what + " out of range: " + std::to_string(v));
  }
  return static_cast<int>(v);
}

// A face's pixels, or why they cannot be made: what `make` throws for this one face
// (an image that cannot be made, a texture dump that is missing or does not read).
struct Built {
  std::optional<img::Image> face;
  std::string reason;
};
template <class Make>
Built Attempt(const std::string& what, Make&& make) {
  try {
    return {make(), {}};
  } catch (const img::ImageError& e) {
    return {std::nullopt, what + ": " + e.what()};
  } catch (const base::DataError& e) {
    return {std::nullopt, what + ": " + e.what()};
  }
}

// The sizes of the faces to build, from the boxes or the textures' dumps: what the
// faces budget is checked on before any face is made. A face past the face budget
// is left out: it is refused on its own when it would be made.
std::vector<std::pair<int64_t, int64_t>> FaceSizes(const OpenedFaceBundle& opened,
                                                   const FaceScale& scale) {
  const auto within = [](int64_t w, int64_t h) {
    return w >= 0 && h >= 0 && w <= kMaxFaceSide && h <= kMaxFaceSide;
  };
  std::vector<std::pair<int64_t, int64_t>> sizes;
  for (const FaceSource& s : opened.faces) {
    if (opened.cutting) {
      if (within(s.box.width, s.box.height)) sizes.emplace_back(s.box.width, s.box.height);
      continue;
    }
    bundle::TextureFields f;
    try {
      f = bundle::ReadTextureFields(bundle::ReadObjectDump(opened.folder, s.texture_id));
    } catch (const base::DataError&) {
      continue;  // skipped on its own when it would be made
    }
    if (!within(f.width, f.height)) continue;
    const int64_t w = ScaledLength(static_cast<int>(f.width), scale.x);
    const int64_t h = ScaledLength(static_cast<int>(f.height), scale.y);
    if (within(w, h)) sizes.emplace_back(w, h);
  }
  return sizes;
}

}  // namespace

img::Image FaceTexturePixels(const bundle::Texture2D& t) {
  CheckFaceBudget(t.fields.width, t.fields.height);
  return assets::TexturePixels(t, assets::Undecodable::kGuessByByteCount);
}

img::Image ScaleTexture(img::Image texture, const FaceScale& scale) {
  const int width = ScaledLength(texture.width, scale.x);
  const int height = ScaledLength(texture.height, scale.y);
  // A texture already at its target size skips resampling and keeps its exact pixels. A width of
  // 101 at scale 0.5 is 50.5, rounds to 50 and goes on to the resize.
  if (width == texture.width && height == texture.height) return texture;
  // Checked before Resize, so that a refused size costs no pixel buffer.
  CheckFaceBudget(width, height);
  return img::Resize(texture, width, height);
}

img::Image TextureFromResS(const std::string& folder, const std::string& pathId, std::istream& resS,
                           const FaceScale& scale) {
  return ScaleTexture(FaceTexturePixels(bundle::ReadTexture2D(folder, pathId, &resS)), scale);
}

img::Image TextureFromDump(const std::string& folder, const std::string& pathId,
                           const FaceScale& scale) {
  return ScaleTexture(FaceTexturePixels(bundle::ReadTexture2D(folder, pathId, nullptr)), scale);
}

FaceScale FaceNodeScale(const layout::RectTransform& face) {
  const layout::Vec& scale = face.LocalScale.get();
  return {layout::Component(scale, 0, "LocalScale"), layout::Component(scale, 1, "LocalScale")};
}

img::Picture ScaledFaceFromPicture(const img::Picture& picture, const FaceScale& scale) {
  return FaceFromPicture(picture, ScaledLength(picture.width, scale.x),
                         ScaledLength(picture.height, scale.y));
}

base::Result<OpenedFaceBundle> OpenFaceBundle(const bundle::Reader& reader,
                                              const FaceBundleRequest& request,
                                              base::LogSink& log, FaceImportObserver& observer) {
  log.Clear();
  const fs::path texture2d = base::PathFromUtf8(request.texture2d_path);
  if (fs::exists(texture2d)) {
    for (const fs::directory_entry& e : fs::directory_iterator(texture2d)) {
      fs::remove_all(e.path());
    }
  }
  OpenedFaceBundle opened{.folder = request.texture2d_path + "/" + request.ab_basename};
  const std::string& cache = opened.folder;
  fs::create_directories(base::PathFromUtf8(cache));
  observer.DumpFolder(cache);

  // One run: the resource file where the bundle has one, else the dumps alone, as a
  // Texture2D unpacking and then a TextAsset one would leave them.
  const base::Result<bundle::Unpacked> unpacked =
      reader.ExtractTextureBundle(request.bundle_path, cache, log);
  if (!unpacked) {
    // Told here: the import's own failure follows it.
    base::ReportFailure(log, unpacked.error());
    return base::Fail(base::Code::kNotABundle, kInvalidFaceBundle);
  }
  opened.resource = unpacked->resource;
  observer.FaceNames({});

  SpriteScan scan;
  for (const std::string& id : bundle::PreloadElements(bundle::ReadObjectDump(cache, "1"))) {
    const bundle::Lines dump = bundle::ReadObjectDump(cache, id);
    if (bundle::IsClass(dump, "Sprite")) ScanSprite(dump, scan);
  }
  observer.FaceNames(scan.names);
  const std::optional<std::vector<NumberedName>> sorted =
      scan.names.empty() ? std::nullopt : SortFaceNames(scan.names);
  if (!sorted) return base::Fail(base::Code::kNoFaces, kInvalidFaceFile);
  opened.cutting = IsCutting(scan);
  std::vector<std::string> names;
  for (const NumberedName& n : *sorted) names.push_back(n.plain);
  observer.FaceNames(names);
  log.AppendText("Building Paintingface images...\n");
  opened.faces = FaceSources(scan, *sorted);
  return opened;
}

base::Result<FaceImport> BuildFaces(const bundle::Reader& reader,
                                    const FaceBundleRequest& request, base::LogSink& log,
                                    FaceImportObserver& observer) {
  const base::Result<OpenedFaceBundle> opened = OpenFaceBundle(reader, request, log, observer);
  if (!opened) return tl::unexpected(opened.error());
  const std::string& cache = opened->folder;
  const std::vector<FaceSource>& sources = opened->faces;
  // The faces together, on their sizes before any of them is made: past the
  // budget, the import ends.
  try {
    CheckFacesBudget(FaceSizes(*opened, request.scale));
  } catch (const img::ImageError& e) {
    log.AppendLine(std::string("ERROR: The faces cannot be made: ") + e.what());
    throw;
  }

  // The resource file is opened once and read by seeking to each texture's bytes.
  std::optional<std::ifstream> resS;
  if (opened->resource) {
    resS.emplace(base::PathFromUtf8(*opened->resource), std::ios::binary);
    if (!*resS) throw base::DataError("cannot open the resource file " + *opened->resource);
  }
  auto decode = [&](const std::string& id) {
    return Attempt("texture " + id + " cannot be decoded", [&] {
      return resS ? TextureFromResS(cache, id, *resS, request.scale)
                  : TextureFromDump(cache, id, request.scale);
    });
  };
  FaceImport import{.cutting = opened->cutting};
  auto tell = [&](const FaceSource& s, Built built) {
    if (built.face) {
      observer.FaceBuilt(std::move(*built.face));
      return;
    }
    log.AppendLine("ERROR: Face " + s.name + " skipped: " + built.reason);
    import.skipped.push_back({s.name, built.reason});
    observer.FaceSkipped(s.name, built.reason);
  };

  if (!import.cutting) {
    for (const FaceSource& s : sources) tell(s, decode(s.texture_id));
  } else {
    // Every shared texture is decoded and scaled once; the boxes keep the sprites'
    // unscaled place and size.
    std::map<std::string, Built> textures;
    for (const FaceSource& s : sources) {
      if (!textures.contains(s.texture_id)) textures.emplace(s.texture_id, decode(s.texture_id));
    }
    for (const FaceSource& s : sources) {
      const Built& texture = textures.at(s.texture_id);
      if (!texture.face) {
        tell(s, {std::nullopt, texture.reason});
        continue;
      }
      tell(s, Attempt("cannot be cut", [&] {
             return CutFace(*texture.face, Coordinate(s.box.x, "x"), Coordinate(s.box.y, "y"),
                            Coordinate(s.box.width, "width"), Coordinate(s.box.height, "height"));
           }));
    }
  }
  return import;
}

}  // namespace face
