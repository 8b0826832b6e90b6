/*
 * Builds the state the program needs before its window exists and stores it again after the window
 * is gone. PrepareStartup hands a StartupState to the caller, and RunCloseSteps later folds the
 * settings objects back into the YAML node and writes it to the path they were read from. Both
 * work on the "cache" folder under workDir, which is checked for being a link before it is used.
 */
#include "app/startup.h"

#include <iostream>
#include <system_error>

#include "base/scratch_folder.h"
#include "face/core/face_analysis.h"
#include "painting/core/analysis.h"
#include "preview/placeholder.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Removes what it can below `dir`, then `dir` itself; errors are ignored.
void RemoveTreeIgnoringErrors(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // Kept apart from `ec`, which ends the loop: one child that cannot be removed must not stop
    // the rest.
    std::error_code e2;
    const fs::path child = it->path();
    // is_directory follows links, so without the second test a link to a folder would have its
    // target emptied.
    if (it->is_directory(e2) && !it->is_symlink(e2)) {
      RemoveTreeIgnoringErrors(child);
    } else {
      fs::remove(child, e2);
    }
  }
  // Fails on a folder that still holds something, so whatever stayed keeps its parent folders too.
  fs::remove(dir, ec);
}

}  // namespace

StartupState PrepareStartup(const fs::path& workDir, const std::optional<fs::path>& font) {
  StartupState state;

  // 1. The placeholder.
  std::optional<fs::path> font_path = font ? font : preview::FindPlaceholderFont();
  // Thrown before the cache step, so a missing font leaves no new folder behind.
  if (!font_path) {
    throw preview::FontError(
        "cannot find the font arialbd.ttf (Arial Bold) nor Liberation Sans Bold "
        "(Debian package fonts-liberation)");
  }
  state.InitImg = preview::BuildPlaceholder(*font_path);
  state.InitImgData = img::ToRgb(state.InitImg);

  // 2. The cache root.
  const fs::path cache = workDir / "cache";
  std::error_code ec;
  base::RefuseLinkedCache(cache);
  bool made_cache = false;
  if (!fs::exists(fs::symlink_status(cache, ec))) {
    fs::create_directory(cache, ec);
    if (ec) {
      throw fs::filesystem_error("cannot create the cache folder", cache, ec);
    }
    made_cache = true;
  }

  // 3. and 4. The settings. A start that ends here leaves no cache folder of its
  // own making behind (one that already existed stays, with its content).
  try {
    state.configFile = ui::ReadSettings(workDir / ui::kSettingsFileName);
    state.PaintingConfigs = std::make_unique<ui::PaintingSetting>(state.configFile["painting"]);
    state.PaintingfaceConfigs =
        std::make_unique<ui::PaintingfaceSetting>(state.configFile["paintingface"]);
  } catch (...) {
    // The error_code overload does not throw on a failed removal, so the settings error is the one
    // rethrown.
    if (made_cache) fs::remove(cache, ec);  // removes it only while it is empty
    throw;
  }
  return state;
}

void EmptyCacheRoot(const fs::path& cacheRoot) {
  base::RefuseLinkedCache(cacheRoot);
  const fs::directory_iterator listing(cacheRoot);  // throws when unlistable
  for (const char* own : {painting::kPaintingCache, face::kFaceCache}) {
    const fs::path folder = cacheRoot / fs::path(own).filename();
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(folder, ec))) RemoveTreeIgnoringErrors(folder);
  }
}

void RunCloseSteps(const fs::path& workDir, YAML::Node& configFile,
                   const ui::PaintingSetting& painting,
                   const ui::PaintingfaceSetting& paintingface) {
  try {
    EmptyCacheRoot(workDir / "cache");
  } catch (const std::exception& e) {
    std::cerr << "Error while emptying the cache: " << e.what() << std::endl;
  }
  // Outside the try, so a failed write reaches the caller.
  configFile = ui::FoldSettings(configFile, painting, paintingface);
  ui::WriteSettings(configFile, workDir / ui::kSettingsFileName);
}

}  // namespace app
