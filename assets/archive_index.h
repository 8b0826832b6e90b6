// Which bundle file in a folder holds the serialized file of a given CAB name.
//
// Current painting bundles name their texture bundles by the CAB name of the
// serialized file inside them ("cab-<32 hex digits>"), not by file name. A bundle's
// CAB names are the names of its archive entries, so the index reads, for every
// UnityFS file of a folder, only its header and block table (unity::
// ReadArchiveDirectory: never the data), and keeps CAB name -> file name.
//
// The first lookup in a folder reads every file there; later lookups reuse what was
// read. Each file is remembered with its size and modification time, and a file that
// changed is read again: a hit is checked against its file before it is returned, and
// a miss looks over the folder once more (reading only what changed), so that a file
// added or replaced since is found. A file that is not UnityFS, cannot be read, is no
// regular file or holds entries past the index's limits is skipped, never fatal.
//
// Limits (hostile folders): a block table of at most kMaxIndexedTable bytes, at most
// kMaxIndexedEntries entries a file and names of at most kMaxIndexedName bytes;
// files past them are skipped.
//
// Thread safety: one ArchiveIndex may be used from any number of threads at once
// (one lock; a folder is read by one thread while the others wait for it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

inline constexpr uint32_t kMaxIndexedTable = 1u << 20;
inline constexpr size_t kMaxIndexedEntries = 256;
inline constexpr size_t kMaxIndexedName = 255;

class ArchiveIndex {
 public:
  // The process's one index, which every import and every worker shares.
  static ArchiveIndex& Shared();

  // The file directly in `folder` whose archive holds an entry named `cab`, compared
  // without regard to letter case (entries with a suffix, such as the ".resS" one,
  // are not CAB names); nothing when no file there holds it. Of several files that
  // hold it, the first by file name counts.
  std::optional<std::filesystem::path> Find(const std::filesystem::path& folder,
                                            std::string_view cab);

  // Forgets everything read (for a caller that knows the files changed wholesale).
  void Clear();

 private:
  struct File {
    uint64_t size = 0;
    std::filesystem::file_time_type modified{};
    std::vector<std::string> cabs;  // lower case
  };
  struct Folder {
    std::map<std::filesystem::path, File> files;  // by file name
    std::map<std::string, std::filesystem::path> by_cab;
  };

  // Reads the files of `folder` that are new or changed since, forgets those gone.
  void Refresh(const std::filesystem::path& folder, Folder& f);
  // Whether the file `name` of `folder` still is as `f` remembers it.
  static bool Unchanged(const std::filesystem::path& folder, const std::filesystem::path& name,
                        const File& f);

  std::mutex mutex_;
  std::map<std::filesystem::path, Folder> folders_;
};

}  // namespace assets
