#include "base/atomic_replace.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "base/fd.h"

namespace base {

namespace {

// A bare name such as a.yml has an empty parent path, which cannot be opened as a folder; "."
// stands in for it.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// The path with its links followed, one at a time (a relative link is read from
// its own folder), so that a link whose target is missing still names where the
// file goes. A loop of links ends in ELOOP.
std::filesystem::path FollowLinks(std::filesystem::path path) {
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
    // Forty links are followed; a forty-first counts as a loop.
    if (hops == 40) ThrowIoError("replace", path, ELOOP);
    const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) ThrowIoError("replace", path, ec.value());
    // A link /a/l that holds ../b/f gives /a/../b/f.
    path = next.is_absolute() ? next : FolderOf(path) / next;
  }
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, Durability durability, Links links)
    : target_(links == Links::kFollow ? FollowLinks(std::move(target)) : std::move(target)),
      durability_(durability) {
  const std::filesystem::path folder = FolderOf(target_);
  std::random_device rd;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    std::filesystem::path name(".");
    name += target_.filename().native();
    name += ".tmp" + std::to_string(rd());
    temp_ = folder / name;
    fd_ = fd::Create(temp_, true);
    if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
      temp_.clear();
      ThrowIoError("create", target_, errno);
    }
  }
  // A link replaced as a file lends the new file nothing of what it points to.
  std::error_code ec;
  const bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(target_, ec));
  if (!link && fd::CopyMode(target_, fd_) != 0) {
    const int code = errno;
    fd::Close(std::exchange(fd_, -1));
    fd::Remove(temp_);
    temp_.clear();
    ThrowIoError("replace", target_, code);
  }
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) fd::Close(fd_);
  if (!temp_.empty()) fd::Remove(temp_);
}

void AtomicFile::Commit() {
  auto fail = [this](const char* operation, int code) {
    fd::Close(std::exchange(fd_, -1));
    ThrowIoError(operation, target_, code);
  };
  const bool synced = durability_ == Durability::kSynced;
  if (synced && fd::Sync(fd_) != 0) fail("write", errno);
  // The descriptor is given up before the close result is known, so the destructor cannot close it
  // twice. A close can still report a failed write, hence the check before the rename.
  if (fd::Close(std::exchange(fd_, -1)) != 0) ThrowIoError("write", target_, errno);
  if (fd::Rename(temp_, target_) != 0) ThrowIoError("replace", target_, errno);
  // From here the temporary name no longer exists, and the destructor has nothing to remove even
  // if the folder flush throws.
  temp_.clear();
  if (synced && fd::SyncFolder(FolderOf(target_)) != 0) {
    ThrowIoError("sync the folder of", target_, errno);
  }
}

void ReplaceFile(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                 Links links) {
  AtomicFile file(target, Durability::kSynced, links);
  if (const int e = WriteAll(file.fd(), bytes)) ThrowIoError("write", target, e);
  file.Commit();
}

void ReplaceFile(const std::filesystem::path& target, std::span<const std::string_view> pieces,
                 Links links) {
  AtomicFile file(target, Durability::kSynced, links);
  if (const int e = WriteAll(file.fd(), pieces)) ThrowIoError("write", target, e);
  file.Commit();
}

}  // namespace base
