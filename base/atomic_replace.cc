#include "base/atomic_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <utility>

namespace base {

namespace {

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
    if (hops == 40) ThrowIoError("replace", path, ELOOP);
    const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) ThrowIoError("replace", path, ec.value());
    path = next.is_absolute() ? next : FolderOf(path) / next;
  }
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(FollowLinks(std::move(target))) {
  const std::filesystem::path folder = FolderOf(target_);
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  std::random_device rd;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temp_ = folder / ("." + target_.filename().string() + ".tmp" + std::to_string(rd()));
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
      temp_.clear();
      ThrowIoError("create", target_, errno);
    }
  }
  if (exists && ::fchmod(fd_, st.st_mode & 07777) != 0) {
    const int code = errno;
    ::close(std::exchange(fd_, -1));
    ::unlink(temp_.c_str());
    temp_.clear();
    ThrowIoError("replace", target_, code);
  }
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::Commit() {
  auto fail = [this](const char* operation, int code) {
    ::close(std::exchange(fd_, -1));
    ThrowIoError(operation, target_, code);
  };
  if (::fsync(fd_) != 0) fail("write", errno);
  if (::close(std::exchange(fd_, -1)) != 0) ThrowIoError("write", target_, errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) ThrowIoError("replace", target_, errno);
  temp_.clear();
  const std::filesystem::path folder = FolderOf(target_);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) ThrowIoError("sync the folder of", target_, errno);
  const int rc = ::fsync(dir);
  const int code = errno;
  ::close(dir);
  // Some file systems cannot flush a folder; the rename is then as durable as they make it.
  if (rc != 0 && code != EINVAL) ThrowIoError("sync the folder of", target_, code);
}

void ReplaceFile(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  AtomicFile file(target);
  if (const int e = WriteAll(file.fd(), bytes)) ThrowIoError("write", target, e);
  file.Commit();
}

void ReplaceFile(const std::filesystem::path& target, std::span<const std::string_view> pieces) {
  AtomicFile file(target);
  if (const int e = WriteAll(file.fd(), pieces)) ThrowIoError("write", target, e);
  file.Commit();
}

}  // namespace base
