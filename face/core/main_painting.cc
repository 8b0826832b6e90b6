/*
 * Finds the picture of a painting's main node by unpacking candidate texture bundles in turn until
 * one has that node's sprite as its first sprite. The overload that takes dumps turns the object
 * dump into a dependency list and hands it to the other one, which searches. The search ends at
 * the first match, so list order decides between two bundles with the same sprite. Candidates that
 * are absent or do not match are passed over, and running out of them gives a failure value, not
 * an exception.
 */
#include "face/core/main_painting.h"

#include <filesystem>

#include "base/path_text.h"
#include "assets/dependencies.h"
#include "assets/texture_picture.h"

namespace face {

namespace fs = std::filesystem;

base::Result<img::Image> MainPaintingFromTextures(const bundle::Reader& reader,
                                                  const std::string& bundle_path,
                                                  const std::string& dumps,
                                                  const layout::RectTransform& main,
                                                  const std::string& texture_cache,
                                                  base::LogSink& log) {
  const bundle::Lines info = bundle::ReadObjectDump(dumps, "1");
  return MainPaintingFromTextures(reader, assets::TextureDependencies(bundle_path, info, log),
                                  main, texture_cache, log);
}

base::Result<img::Image> MainPaintingFromTextures(const bundle::Reader& reader,
                                                  const std::vector<assets::Dependency>& textures,
                                                  const layout::RectTransform& main,
                                                  const std::string& texture_cache,
                                                  base::LogSink& log) {
  const std::string& sprite = main.SpriteKey.get();
  for (const assets::Dependency& d : textures) {
    if (!d.present()) {
      log.AppendLine("Texture bundle not found: " + assets::DescribeMissing(d));
      continue;
    }
    const std::string& name = d.name;
    const std::string& path = d.path;
    std::error_code ec;
    if (!fs::is_regular_file(base::PathFromUtf8(path), ec)) continue;
    const std::string folder = texture_cache + "/" + name;
    // Called without an error code, unlike the file check above, so a folder that cannot be made
    // throws std::filesystem::filesystem_error and ends the whole search.
    fs::create_directories(base::PathFromUtf8(folder));
    const base::Result<bundle::Unpacked> unpacked =
        assets::UnpackTextureBundle(reader, path, folder);
    // The unpack result is tested first because FirstSprite reads the folder that the unpacking
    // fills.
    if (!unpacked || assets::FirstSprite(folder) != sprite) continue;
    const assets::TexturePicture got =
        assets::ReadTexturePicture(folder, sprite, unpacked->resource.value_or(""));
    log.AppendLine("Loaded the main painting from " + name + ": " +
                   std::to_string(got.picture.width) + "x" + std::to_string(got.picture.height) +
                   (got.from_mesh ? ", restored from its mesh" : ""));
    return got.picture;
  }
  return base::Fail(base::Code::kNoPicture, kNoMainTexture);
}

}  // namespace face
