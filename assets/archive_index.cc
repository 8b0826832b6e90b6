#include "assets/archive_index.h"

#include "base/text.h"
#include "unity/archive.h"
#include "unity/error.h"

namespace assets {

namespace fs = std::filesystem;

namespace {

// The CAB names of the archive file at `path` (lower case), or nothing when it is
// no archive the index takes.
std::optional<std::vector<std::string>> ReadCabNames(const fs::path& path) {
  unity::ArchiveLimits limits;
  limits.max_block_table = kMaxIndexedTable;
  unity::Archive archive;
  try {
    archive = unity::ReadArchiveDirectory(path, limits);
  } catch (const unity::FormatError&) {
    return std::nullopt;
  }
  if (archive.entries.size() > kMaxIndexedEntries) return std::nullopt;
  std::vector<std::string> cabs;
  for (const unity::ArchiveEntry& e : archive.entries) {
    if (e.name.size() > kMaxIndexedName) return std::nullopt;
    if (e.name.find('.') != std::string::npos) continue;  // ".resS", ".resource"
    cabs.push_back(base::AsciiLower(e.name));
  }
  return cabs;
}

// Size and modification time of the regular file at `path`; nothing for anything
// else (a folder, a pipe, a device, a link to one of them) or a file gone.
std::optional<std::pair<uint64_t, fs::file_time_type>> Mark(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::is_regular_file(st)) return std::nullopt;
  const uint64_t size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  const fs::file_time_type modified = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return std::make_pair(size, modified);
}

}  // namespace

ArchiveIndex& ArchiveIndex::Shared() {
  static ArchiveIndex index;
  return index;
}

void ArchiveIndex::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  folders_.clear();
}

bool ArchiveIndex::Unchanged(const fs::path& folder, const fs::path& name, const File& f) {
  const auto mark = Mark(folder / name);
  return mark && mark->first == f.size && mark->second == f.modified;
}

void ArchiveIndex::Refresh(const fs::path& folder, Folder& f) {
  std::map<fs::path, File> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    f = {};
    return;
  }
  for (const fs::directory_entry& e : it) {
    const fs::path name = e.path().filename();
    const auto mark = Mark(e.path());
    if (!mark) continue;
    const auto old = f.files.find(name);
    if (old != f.files.end() && old->second.size == mark->first &&
        old->second.modified == mark->second) {
      files.emplace(name, std::move(old->second));
      continue;
    }
    File file{mark->first, mark->second, {}};
    if (std::optional<std::vector<std::string>> cabs = ReadCabNames(e.path())) {
      file.cabs = std::move(*cabs);
    }
    files.emplace(name, std::move(file));
  }
  f.files = std::move(files);
  f.by_cab.clear();
  // The map is ordered by file name, so the first file that holds a name keeps it.
  for (const auto& [name, file] : f.files) {
    for (const std::string& cab : file.cabs) f.by_cab.emplace(cab, name);
  }
}

std::optional<fs::path> ArchiveIndex::Find(const fs::path& folder, std::string_view cab) {
  const std::string key = base::AsciiLower(cab);
  std::lock_guard<std::mutex> lock(mutex_);
  auto [it, fresh] = folders_.try_emplace(folder);
  Folder& f = it->second;
  if (!fresh) {
    const auto hit = f.by_cab.find(key);
    if (hit != f.by_cab.end() && Unchanged(folder, hit->second, f.files.at(hit->second))) {
      return folder / hit->second;
    }
  }
  Refresh(folder, f);
  const auto hit = f.by_cab.find(key);
  if (hit == f.by_cab.end()) return std::nullopt;
  return folder / hit->second;
}

}  // namespace assets
