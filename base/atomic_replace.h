// Replacing a file so that its name always holds either the whole old content or
// the whole new one, also across a crash or a power loss.
//
// The new content goes to a fresh temporary file beside the target (the same folder,
// hence the same file system), which is flushed to the disk, renamed over the
// target, and then the folder is flushed so that the rename itself lasts. Output that
// can be made again (a tool's text dump) may skip both flushes: it is then replaced
// whole or not at all while the system runs, without waiting for the disk.
//
// A target that is a symbolic link is replaced as a file: the link itself gives way
// to the new file and what it pointed to stays untouched (a picture written into a
// folder that came with the bundles must not follow a link planted there). Only
// on request (Links::kFollow, for the user's own settings file) is a link followed,
// through a chain of links, also to a target that does not exist yet: the file it
// points to is replaced, the link stays. A replaced regular file keeps its
// permission bits, a read-only one too (the rename needs only the folder to be
// writable); a new file, and one that replaces a link, gets mode 0666 less the
// umask. On a failure before the rename the target is unchanged and the temporary
// file is removed. Failures throw IoError.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "base/file_io.h"

namespace base {

// Whether Commit waits until the new content and the rename are on the disk.
enum class Durability { kSynced, kUnsynced };

// Whether a target that is a link is replaced itself or followed to its file.
enum class Links { kReplace, kFollow };

// A replacement being written: write the new content to fd(), then Commit().
// Destroyed without a Commit, it removes its temporary file.
class AtomicFile {
 public:
  // Creates the temporary file beside `target` (with kFollow: beside the file a
  // link there points to), with the target's permission bits when it is a regular
  // file.
  explicit AtomicFile(std::filesystem::path target, Durability durability = Durability::kSynced,
                      Links links = Links::kReplace);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  int fd() const { return fd_; }
  // The file that Commit replaces: the target (with kFollow, its links followed).
  const std::filesystem::path& target() const { return target_; }

  // Flushes and closes the temporary file, renames it over the target and flushes
  // the folder (no flushes when kUnsynced). A failure of that last flush is reported
  // too, with the new content already in place.
  void Commit();

 private:
  std::filesystem::path target_, temp_;
  int fd_ = -1;
  Durability durability_;
};

// Replaces `target` with a file that holds `bytes`, or the pieces in order.
void ReplaceFile(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                 Links links = Links::kReplace);
void ReplaceFile(const std::filesystem::path& target, std::span<const std::string_view> pieces,
                 Links links = Links::kReplace);

}  // namespace base
