// The export of every painting of a folder: each painting's whole picture and
// every face spliced onto it (whole_picture.h), written into an output folder that
// keeps the sources' sub-folder layout. The core of `vren-cli export` and of the
// window's batch export; both write the same pictures byte for byte.
//
// What is exported, for each input path:
// - a file: that painting bundle;
// - the game's AssetBundles folder (a folder with a "painting" sub-folder): the
//   painting bundles in "painting" and below it;
// - any other folder: the painting bundles in it and below it.
// A painting bundle is a UnityFS file whose name holds no "_tex", found outside any
// folder named "paintingface" (where face bundles lie). Its face bundle is the file
// of the same name in the "paintingface" folder beside its folder, or in the faces
// folder the caller names.
//
// A second run after a game update does only what changed: a painting whose
// pictures were all written by an earlier export into the same place and are newer
// than every input they come from (the painting bundle, its texture bundles, its
// face bundle) is up to date and left alone, unless forced. What each export wrote
// is kept in the file kExportRecord in the output folder.
//
// Pictures are written whole or not at all (a temporary file renamed over the
// target). A cancelled run finishes the paintings it is writing and starts no other.
//
// Thread safety: PlanExport and ExportPainting may run on any thread; RunExport
// runs the paintings on its own worker threads and tells its observer from them, one
// call at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/whole_picture.h"
#include "face/core/face_analysis.h"

namespace batch {

// The file in the output folder that records what each export wrote.
inline constexpr const char* kExportRecord = ".vren-export.json";

struct ExportOptions {
  std::string output;        // the output folder (UTF-8)
  std::string faces_folder;  // where face bundles lie; "" for "paintingface" beside
  face::Corrections corrections{.general = true};  // as the window's settings tick them
  bool force = false;        // redo pictures that are up to date
  // Display names by bundle name: a painting named here is written as
  // "<display name> (<bundle name>)..." (see DisplayStem).
  std::map<std::string, std::string> names;
};

// One painting to export.
struct ExportItem {
  std::string bundle;       // the painting bundle (UTF-8 path)
  std::string face_bundle;  // its face bundle; "" when it has none
  std::string folder;       // the output folder of its pictures
  std::string stem;         // the start of its pictures' file names
};

// What is found for a set of inputs: the paintings in order, and each input that
// gave none, with the reason.
struct ExportPlan {
  std::vector<ExportItem> items;
  std::vector<std::pair<std::string, std::string>> problems;  // input, why
  size_t face_bundles() const;
};

// Finds the paintings of `inputs` (each a file or a folder, UTF-8) and where their
// pictures go. A painting found twice counts once.
ExportPlan PlanExport(const std::vector<std::string>& inputs, const ExportOptions& options);

// The start of a painting's file names: the bundle's name, or for a painting that
// `names` names, "<display name> (<bundle name>)", the display name cut to 100
// bytes (at a character boundary) and without what no file name may hold on
// Windows or Linux (control characters, < > : " / \ | ? *, dots and blanks at
// its ends); a display name that leaves nothing gives the bundle's name alone.
std::string DisplayStem(const std::string& bundle_name,
                        const std::map<std::string, std::string>& names);

// Reads a names file: a JSON object of bundle name -> display name (at most 16 MiB;
// entries whose value is no text are passed over). Throws std::runtime_error naming
// the file and what is wrong.
std::map<std::string, std::string> ReadNamesFile(const std::string& path);

// How one painting's export ended.
struct ItemResult {
  enum class State { kDone, kUpToDate, kSkipped, kFailed, kCancelled };
  State state = State::kDone;
  std::vector<std::string> written;  // the pictures written (or, for a dry run, to write)
  std::vector<std::string> inputs;   // the files its pictures come from
  // Why not, for kSkipped, kFailed and kCancelled: a painting that is no painting
  // bundle (kNotABundle, kWrongBundle) is skipped; a fault in its data read is
  // kBadData.
  base::Failure problem{base::Code::kBadData, ""};
  size_t faces = 0;                  // faces spliced
  std::vector<std::string> skipped_faces;  // faces that cannot be decoded: "<face>: <why>"
};

// Exports one painting, its bundles read with `reader`: its whole picture, then its
// faces; with `dry_run`, works out
// what it would write without writing anything. The pictures' caches go below
// `cache_root` (a folder of the caller's own). Checks `cancel` between the steps:
// once writing has begun the painting is finished.
ItemResult ExportPainting(const bundle::Reader& reader, const ExportItem& item,
                          const ExportOptions& options,
                          const std::string& cache_root, bool dry_run,
                          const std::atomic<bool>& cancel);

// Told about a run as it goes, from the worker threads, one call at a time.
class ExportObserver {
 public:
  virtual ~ExportObserver() = default;
  virtual void Started(size_t item) = 0;
  virtual void Finished(size_t item, const ItemResult& result) = 0;
};

// Runs every painting of `plan` (ExportPainting with `reader`) on `workers` threads
// (at least one, at most one per painting), each with a cache folder of its own below the system's temporary folder
// (removed when it is done), skipping those up to date (unless options.force) and
// recording what was written in the output folder's kExportRecord. Returns the
// results by item once every painting has ended.
std::vector<ItemResult> RunExport(const bundle::Reader& reader, const ExportPlan& plan,
                                  const ExportOptions& options,
                                  int workers, bool dry_run, ExportObserver& observer,
                                  const std::atomic<bool>& cancel);

}  // namespace batch
