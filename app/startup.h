// Start-up before the toolkit, and the close steps after the window is gone.
#pragma once

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "image/image.h"
#include "ui/settings.h"

namespace app {

// The process-wide objects that exist before the toolkit does.
struct StartupState {
  img::Image InitImg;                 // the placeholder picture
  std::vector<uint8_t> InitImgData;   // its colour bytes, RGB
  YAML::Node configFile;              // the settings file as read
  std::unique_ptr<ui::PaintingSetting> PaintingConfigs;
  std::unique_ptr<ui::PaintingfaceSetting> PaintingfaceConfigs;
};

// Start-up steps before the toolkit, in order, relative to `workDir`:
//   1. the placeholder (with `font`, or the font FindPlaceholderFont finds);
//   2. "cache" created when nothing of that name exists (a "cache" that is a link
//      is refused: emptying it would remove files elsewhere);
//   3. VRENConfigs.yml read;
//   4. the two settings objects built.
// Each failure throws (std::exception) with a message fit for standard error; the
// later steps have not run then, and a cache folder made by step 2 is removed again
// while it is empty.
StartupState PrepareStartup(const std::filesystem::path& workDir,
                            const std::optional<std::filesystem::path>& font = std::nullopt);

// Removes the sub-folders of `cacheRoot` that the tabs create ("painting",
// "paintigface") with all their contents, going on past anything that cannot be
// removed (which stays). No link is followed: a link is removed as a link, and a
// sub-folder that is a link stays. Anything else in `cacheRoot`, and the root
// itself, stay. Throws std::filesystem::filesystem_error when `cacheRoot` is a link
// or cannot be listed.
void EmptyCacheRoot(const std::filesystem::path& cacheRoot);

// The close steps after the window has been destroyed: empties "cache" (a cache
// that cannot be listed is reported on standard error and the settings are written
// all the same), folds both sections into `configFile` and writes VRENConfigs.yml.
// A failed write throws SettingsError; the old file is then left whole.
void RunCloseSteps(const std::filesystem::path& workDir, YAML::Node& configFile,
                   const ui::PaintingSetting& painting,
                   const ui::PaintingfaceSetting& paintingface);

}  // namespace app
