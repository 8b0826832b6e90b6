// Finding the painting bundles a command line names: files stand for themselves,
// folders for the painting bundles in them.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct FoundBundle {
  std::string path;          // as named, or the folder joined with the file name
  bool from_folder = false;  // found in a folder rather than named
  std::string problem;       // why it cannot be a job ("" when it can)
};

// The bundles named by `inputs`, in their order, each folder's in name order
// (sub-folders are not searched). A path that names nothing, a folder without any
// painting bundle, or a named path that is no regular file (a pipe, a device), gives
// one entry with its problem. In a folder, an entry that might be a painting bundle
// but cannot be read (no read permission, a pipe, a device, a link to nothing) gives
// an entry with its problem too, not found in a folder: it counts as failed. A
// bundle named twice, or found again in a folder, counts once.
std::vector<FoundBundle> FindBundles(const std::vector<std::string>& inputs);

// The folder of a file as named: "." when it is named without one.
std::string FolderOf(const std::string& file);

}  // namespace cli
