// A folder of one job's own, for its cache, removed when the job ends; and the rule
// every cache folder the program empties keeps.
//
// Thread safety: each ScratchFolder belongs to the thread that made it; any number
// may exist at once, each with its own random name. WithoutScratchPaths may be
// called on any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/cleanup.h"
#include "base/path_text.h"

namespace base {

class ScratchFolder {
 public:
  // Creates a new empty folder "vren-cli-<random>" in the system's temporary folder,
  // removed also when the program is interrupted (RemovedOnInterrupt).
  // Throws std::filesystem::filesystem_error when none can be made.
  ScratchFolder();
  // Removes the folder with everything in it; errors are ignored.
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `name` inside the folder, as text.
  std::string Sub(const std::string& name) const {
    return PathToUtf8(path_ / PathFromUtf8(name));
  }

 private:
  std::filesystem::path path_;
  std::optional<RemovedOnInterrupt> on_interrupt_;
};

// `text` (a message for the user) with the path of every cache folder of this kind,
// "<temporary folder>/vren-cli-<number>", written as "<cache>": the user is told what
// went wrong, not where the program keeps its scratch files.
std::string WithoutScratchPaths(std::string text);

// Throws std::filesystem::filesystem_error, naming `folder`, when it is a link: the
// program empties its cache folders, and through a link that would remove someone
// else's files. Anything else (a folder, nothing there yet) passes.
void RefuseLinkedCache(const std::filesystem::path& folder);

}  // namespace base
