// The main painting taken straight from the painting bundle's own texture bundle,
// for a painting that needs no merging.
//
// Thread safety: calls may run on several threads at once, each with its own
// texture_cache and log.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/log_sink.h"
#include "bundle/reader.h"
#include "image/image.h"
#include "assets/dependencies.h"
#include "layout/rect_transform.h"

namespace face {

// Why MainPaintingFromTextures gives up (base::Code::kNoPicture).
inline constexpr const char* kNoMainTexture = "No texture bundle holds the main painting.";

// The picture of the main node `main` as the game shows it
// (assets/texture_picture.h): read from the texture bundle, among the ones the
// painting bundle at `bundle_path` (its object dumps in `dumps`) depends on and
// found as assets/dependencies.h finds them, whose first sprite is the main node's
// sprite; each one not found is named in the log. Each texture bundle
// tried is unpacked with `reader` into <texture_cache>/<its name>. Log lines:
// "\nLoading the main painting from <bundle>..." and then its size
// ("\nMain painting: <w>x<h>", with ", restored from its mesh" when it was).
// Gives up with base::Code::kNoPicture and kNoMainTexture when none does (the
// sprite a node shows is read by its Continue()). Upright RGBA, as a picture read
// from a file. Throws base::DataError or img::ImageError when the texture cannot be
// read.
base::Result<img::Image> MainPaintingFromTextures(const bundle::Reader& reader,
                                                  const std::string& bundle_path,
                                                  const std::string& dumps,
                                                  const layout::RectTransform& main,
                                                  const std::string& texture_cache,
                                                  base::LogSink& log);
// The same among texture bundles already found (assets::TextureDependencies).
base::Result<img::Image> MainPaintingFromTextures(const bundle::Reader& reader,
                                                  const std::vector<assets::Dependency>& textures,
                                                  const layout::RectTransform& main,
                                                  const std::string& texture_cache,
                                                  base::LogSink& log);

}  // namespace face
