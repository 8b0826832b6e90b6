// The front half that both analyses of a painting bundle share: the tab's cache
// folders, unpacking the bundle into object dumps, its main object, and the main
// object's RectTransform, the base node of the layout.
//
// Thread safety: the functions may run on several threads at once, each call with its
// own cache_root and log.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/failure.h"
#include "base/log_sink.h"
#include "bundle/dump.h"
#include "bundle/reader.h"

namespace assets {

// Why an analysis gives up on a bundle that names no main object, or one that cannot
// be used (base::Code::kWrongBundle).
inline constexpr const char* kInvalidBundle = "Invalid Unity web file.";

// The plain line (ending in a line break) that follows kInvalidBundle in the log, as
// the failure's detail: what the unpacked bundle in `dumps` holds (its objects by
// class, its main object) and what a painting bundle holds instead. `main_object` is
// "0" when it names none.
std::string DescribeInvalidBundle(const std::string& dumps, const std::string& main_object);

// Empties `folder` (every entry removed as a whole tree), or creates it.
void EmptyFolder(const std::filesystem::path& folder);

// A tab's cache for one analysis; all paths UTF-8 text.
struct AnalysisCache {
  std::string ab_basename;  // the bundle's file name
  std::string dumps_root;   // <cache_root>/<dumps_folder>
  std::string other_root;   // <cache_root>/<other_folder>
  std::string dumps;        // dumps_root/ab_basename: the bundle's object dumps
};

// An unpacked painting bundle: its cache, its bundle info object and the PathID of
// its main object ("0" when it names none).
struct OpenedBundle {
  AnalysisCache cache;
  bundle::Lines info;
  std::string main_object;
};

// Refuses (throws base::DataError, before anything is changed) a cache_root, its
// parent or one of the two sub-folders that is a link: emptying it would remove
// files elsewhere. Creates cache_root when it is missing, empties (or creates) its sub-folders
// `dumps_folder` and then `other_folder`, creates the folder of the bundle's object
// dumps below the first, unpacks the bundle there in TextAsset mode with `log` as
// log sink and reads its bundle info object. The bundle is read with `reader`.
// Gives up as the reader does (the bundle cannot be read).
base::Result<OpenedBundle> OpenBundle(const bundle::Reader& reader,
                                      const std::string& bundle_path,
                                      const std::string& cache_root,
                                      const std::string& dumps_folder,
                                      const std::string& other_folder, base::LogSink& log);

// The PathID of the first object among the main object's component references whose
// class line names RectTransform. Throws base::DataError when there is none.
std::string FirstRectTransform(const std::string& dumps, const bundle::Lines& main_object);

}  // namespace assets
