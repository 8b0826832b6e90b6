// A painting bundle's dependencies, found on disk.
//
// A painting bundle lists the bundles it needs in one of two forms:
// - "<folder>/<file name>" (older bundles, e.g. "painting/hero_tex"): the file
//   named so, in the painting bundle's own folder;
// - "cab-<32 hexadecimal digits>" (current bundles, any letter case): the CAB name
//   of the serialized file inside the bundle needed. The file is found by its
//   archive directory (ArchiveIndex): first in the painting bundle's folder; then,
//   when that folder lies in a tree laid out as the game's AssetBundles folder, in
//   the folders of DependencyFolders.
// The file found is named by its file name, which is what the user has on disk:
// that name decides whether it is a texture bundle ("_tex" in it) and gives its
// display name. A CAB name that no file holds is named by the CAB name.
//
// Thread safety: the functions may run on several threads at once (ArchiveIndex is
// shared and locked).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bundle/dump.h"
#include "base/log_sink.h"

namespace assets {

struct Dependency {
  std::string listed;  // as the painting lists it: the file name, or the CAB name
  std::string cab;     // the CAB name, "" for the older form
  // The file name it is known by: the file found for a CAB name, else `listed`.
  std::string name;
  std::string path;  // UTF-8 path of the file found; "" when missing
  // Where a CAB name was looked for (folders, UTF-8), in order; empty for the older
  // form, which is looked for beside the painting bundle only.
  std::vector<std::string> searched;

  bool present() const { return !path.empty(); }
  // A texture bundle: its file name holds "_tex". A CAB name that no file holds
  // counts as one, so that it is reported missing.
  bool IsTexture() const;
  bool operator==(const Dependency&) const = default;
};

// The folders a CAB name is looked for in, in order, for a painting bundle in
// `bundle_folder` (call it F, its parent P): F; then, when F's name is "painting"
// or "paintingface" or P's name is "AssetBundles" (each in any letter case), P
// itself and P's other sub-folders, one level deep: "paintingface" and "painting"
// first (where the game keeps paintings and faces), then the rest by name.
std::vector<std::filesystem::path> DependencyFolders(const std::filesystem::path& bundle_folder);

// Every dependency of the bundle at `bundle_path` whose bundle info object is
// `info`, in the order it lists them. Throws base::DataError naming the bundle and
// the value when a dependency is of neither form.
std::vector<Dependency> ResolveDependencies(const std::string& bundle_path,
                                            const bundle::Lines& info);

// The texture bundles among the dependencies of ResolveDependencies, in order. A CAB
// name that resolves to a file without "_tex" in its name (a face bundle, a shared
// texture) is not a texture bundle: it is left out, with a line in `log` that says
// so.
std::vector<Dependency> TextureDependencies(const std::string& bundle_path,
                                            const bundle::Lines& info, base::LogSink& log);

// How a missing dependency is named to the user: the name, and for a CAB name the
// folders it was looked in ("cab-... (looked in F, P and its 12 sub-folders)").
std::string DescribeMissing(const Dependency& d);

}  // namespace assets
