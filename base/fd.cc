/*
 * Implements one set of unbuffered file calls twice, over the Windows C runtime with Win32 and
 * over POSIX; the build picks one half. Both keep the same contract: a plain int descriptor, the
 * reason for a failure in errno, and reads and writes that may move fewer bytes than asked, which
 * leaves the looping to the caller. No state is kept between calls. For a durable replacement on
 * POSIX, a caller flushes the new file, renames it, then flushes the folder.
 */
#include "base/fd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace base::fd {

namespace {
// _read and _write take an unsigned count and return an int, so each request is cut to 1 GiB,
// which fits both. A 3 GiB buffer thus needs at least three calls.
constexpr size_t kMaxCall = size_t{1} << 30;
}  // namespace

#ifdef _WIN32

int OpenRead(const std::filesystem::path& path) {
  const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0 && errno == EACCES) {
    // Windows opens no folder as a file, and says "access denied".
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) errno = EISDIR;
  }
  return fd;
}

int Create(const std::filesystem::path& path, bool exclusive) {
  const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (exclusive ? _O_EXCL : _O_TRUNC);
  return ::_wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
}

long long Read(int fd, void* buffer, size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(std::min(size, kMaxCall)));
}

long long Seek(int fd, uint64_t offset) {
  // A larger offset would turn negative in the signed cast below.
  if (offset > static_cast<uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return -1;
  }
  return ::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET);
}

long long Write(int fd, const void* bytes, size_t size) {
  return ::_write(fd, bytes, static_cast<unsigned>(std::min(size, kMaxCall)));
}

int Close(int fd) { return ::_close(fd); }

int CopyMode(const std::filesystem::path&, int) { return 0; }

int Sync(int fd) { return ::_commit(fd); }

long long SizeOf(int fd) {
  struct _stat64 st;
  if (::_fstat64(fd, &st) != 0) return -1;
  if ((st.st_mode & _S_IFMT) == _S_IFDIR) {
    errno = EISDIR;
    return -1;
  }
  return (st.st_mode & _S_IFMT) == _S_IFREG ? st.st_size : -2;
}

int Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Windows replaces no read-only file, where POSIX lets the folder decide. The
  // target's read-only mark is taken off for the move and put on the new file, as
  // the POSIX side keeps the target's mode; a failed move puts it back.
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
  const bool read_only = attributes != INVALID_FILE_ATTRIBUTES &&
                         (attributes & FILE_ATTRIBUTE_READONLY) &&
                         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (read_only) ::SetFileAttributesW(to.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (read_only) {
      // The name now belongs to the moved file, so its own attributes are read afresh and only the
      // read-only bit is added.
      const DWORD now = ::GetFileAttributesW(to.c_str());
      if (now != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(to.c_str(), now | FILE_ATTRIBUTE_READONLY);
    }
    return 0;
  }
  // Taken before the attributes are put back, since that call may overwrite the last error.
  const DWORD error = ::GetLastError();
  if (read_only) ::SetFileAttributesW(to.c_str(), attributes);
  // Callers read errno, which Win32 calls do not set, so the error is mapped; a code not listed
  // becomes EIO.
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      errno = EACCES;
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    default:
      errno = EIO;
  }
  return -1;
}

int Remove(const std::filesystem::path& path) { return ::_wunlink(path.c_str()); }

int SyncFolder(const std::filesystem::path&) { return 0; }

#else

int OpenRead(const std::filesystem::path& path) {
  // O_NOCTTY keeps a terminal opened by path from becoming the process's controlling terminal.
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

int Create(const std::filesystem::path& path, bool exclusive) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  return ::open(path.c_str(), flags, 0666);
}

long long Read(int fd, void* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, std::min(size, kMaxCall));
    // EINTR means the signal came before any byte was moved, so repeating the call neither skips
    // nor doubles data.
    if (n >= 0 || errno != EINTR) return n;
  }
}

long long Seek(int fd, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return -1;
  }
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
}

long long Write(int fd, const void* bytes, size_t size) {
  for (;;) {
    const ssize_t n = ::write(fd, bytes, std::min(size, kMaxCall));
    if (n >= 0 || errno != EINTR) return n;
  }
}

int Close(int fd) { return ::close(fd); }

int CopyMode(const std::filesystem::path& from, int fd) {
  struct stat st;
  // When stat fails, for whatever reason, the new file keeps its present mode and the call counts
  // as a success.
  if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // fchmod ignores the umask, which narrowed the mode in Create. The mask drops the file type:
  // 0100644 becomes 0644.
  return ::fchmod(fd, st.st_mode & 07777);
}

int Sync(int fd) { return ::fsync(fd); }

long long SizeOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  return S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -2;
}

int Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str());
}

int Remove(const std::filesystem::path& path) { return ::unlink(path.c_str()); }

int SyncFolder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  const int rc = ::fsync(dir);
  // close may change errno, so the outcome of fsync is kept across it.
  const int code = errno;
  ::close(dir);
  // Some file systems cannot flush a folder; the rename is then as durable as they make it.
  if (rc != 0 && code == EINVAL) return 0;
  errno = code;
  return rc;
}

#endif

}  // namespace base::fd
