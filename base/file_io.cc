#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace base {

void ThrowIoError(const char* operation, const std::filesystem::path& path, int code) {
  throw IoError(
      std::string("cannot ") + operation + " '" + path.string() + "': " + std::strerror(code),
      code);
}

namespace {

// A file descriptor closed when it goes out of scope.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int Close() {
    const int rc = ::close(fd);
    fd = -1;
    return rc;
  }
};

int Open(const std::filesystem::path& path, IfExists if_exists) {
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | (if_exists == IfExists::kFail ? O_EXCL : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) ThrowIoError("create", path, errno);
  return fd;
}

}  // namespace

LargeBuffer ReadFile(const std::filesystem::path& path) {
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.fd < 0) ThrowIoError("open", path, errno);
  struct stat st;
  if (::fstat(fd.fd, &st) != 0) ThrowIoError("read", path, errno);
  if (S_ISDIR(st.st_mode)) ThrowIoError("read", path, EISDIR);
  const size_t want = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : size_t{1} << 16;
  LargeBuffer data(want + 1);
  size_t got = 0;
  for (;;) {
    if (got == data.size()) data.Resize(data.size() * 2);
    const ssize_t n = ::read(fd.fd, data.data() + got, data.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("read", path, errno);
    }
    got += static_cast<size_t>(n);
  }
  data.Resize(got);
  return data;
}

int WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int WriteAll(int fd, std::span<const std::string_view> pieces) {
  // More pieces than one writev takes are gathered into one buffer first.
  std::string gathered;
  std::vector<iovec> iov;
  if (pieces.size() > static_cast<size_t>(IOV_MAX)) {
    size_t total = 0;
    for (std::string_view piece : pieces) total += piece.size();
    gathered.reserve(total);
    for (std::string_view piece : pieces) gathered.append(piece);
    iov.push_back({gathered.data(), gathered.size()});
  } else {
    iov.reserve(pieces.size());
    for (std::string_view piece : pieces) {
      iov.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
  }
  size_t first = 0;
  while (first < iov.size() && iov[first].iov_len == 0) ++first;
  while (first < iov.size()) {
    const ssize_t n = ::writev(fd, iov.data() + first, static_cast<int>(iov.size() - first));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    auto left = static_cast<size_t>(n);
    while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (first < iov.size()) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return 0;
}

void WriteFile(const std::filesystem::path& path, std::span<const std::string_view> pieces,
               IfExists if_exists) {
  Fd fd{Open(path, if_exists)};
  if (const int e = WriteAll(fd.fd, pieces)) ThrowIoError("write", path, e);
  if (fd.Close() != 0) ThrowIoError("write", path, errno);
}

void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
               IfExists if_exists) {
  Fd fd{Open(path, if_exists)};
  if (const int e = WriteAll(fd.fd, bytes)) ThrowIoError("write", path, e);
  if (fd.Close() != 0) ThrowIoError("write", path, errno);
}

}  // namespace base
