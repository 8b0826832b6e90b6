/*
 * Moves whole files, first lines and byte ranges between disk and memory on top of the fd calls,
 * turning their errno results into IoError. The reading functions go through OpenRegular, which
 * checks the opened descriptor, so the file that was checked is the file that is read. WriteFile
 * goes through Open and a WriteAll overload, which loops until the kernel has taken every byte and
 * returns an error code; WriteFile adds the path and throws. Fd closes the descriptor on each way
 * out, exceptions included.
 */
#include "base/file_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/uio.h>
#endif

#include "base/fd.h"
#include "base/path_text.h"

namespace base {

void ThrowIoError(const char* operation, const std::filesystem::path& path, int code) {
  throw IoError(
      std::string("cannot ") + operation + " '" + PathToUtf8(path) + "': " + std::strerror(code),
      code);
}

namespace {

// A file descriptor closed when it goes out of scope.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    // After a failed open or a move this is -1 and nothing is closed. The result is dropped, so
    // code that writes calls Close() itself to learn of an error.
    if (fd >= 0) fd::Close(fd);
  }
  int Close() {
    const int rc = fd::Close(fd);
    // Cleared even when the close failed, so that the destructor does not close the number again,
    // by then perhaps another file's.
    fd = -1;
    return rc;
  }
};

// What a file that is no regular file is, for the message that refuses it.
const char* KindOf(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory:
      return "a folder";
    case std::filesystem::file_type::fifo:
      return "a named pipe";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      return "a device";
    case std::filesystem::file_type::socket:
      return "a socket";
    default:
      return "not a file";
  }
}

[[noreturn]] void ThrowNotRegular(const std::filesystem::path& path, const char* kind) {
  // The error code hangs on this exact text, so KindOf and OpenRegular must keep the same wording
  // for folders.
  const bool folder = std::string_view(kind) == "a folder";
  throw IoError("cannot read '" + PathToUtf8(path) + "': " + kind + ", not a regular file",
                folder ? EISDIR : EINVAL);
}

// Opens a regular file for reading; refuses anything else by its kind.
Fd OpenRegular(const std::filesystem::path& path) {
  Fd fd{fd::OpenRead(path)};
  if (fd.fd < 0 && errno == EISDIR) ThrowNotRegular(path, "a folder");  // Windows opens none
  if (fd.fd < 0) ThrowIoError("open", path, errno);
  const long long size = fd::SizeOf(fd.fd);
  if (size == -1) {
    if (errno == EISDIR) ThrowNotRegular(path, "a folder");
    ThrowIoError("read", path, errno);
  }
  if (size < 0) {
    // The path is asked only to word the message; should that fail, KindOf's default applies.
    std::error_code ec;
    ThrowNotRegular(path, KindOf(std::filesystem::status(path, ec).type()));
  }
  return fd;
}

int Open(const std::filesystem::path& path, IfExists if_exists) {
  const int fd = fd::Create(path, if_exists == IfExists::kFail);
  if (fd < 0) ThrowIoError("create", path, errno);
  return fd;
}

}  // namespace

void RequireRegularFile(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (ec) ThrowIoError("open", path, ec.value());
  if (st.type() != std::filesystem::file_type::regular) ThrowNotRegular(path, KindOf(st.type()));
}

LargeBuffer ReadFile(const std::filesystem::path& path) {
  const Fd fd = OpenRegular(path);
  const auto size = static_cast<size_t>(fd::SizeOf(fd.fd));
  // For a 100-byte file the buffer has 101 bytes: the first read normally brings 100, the second
  // finds one byte free and returns 0. Without the spare byte the buffer would double just to see
  // the end. It also makes the size at least 1, so doubling always grows it.
  LargeBuffer data(size + 1);
  size_t got = 0;
  for (;;) {
    if (got == data.size()) data.Resize(data.size() * 2);
    const long long n = fd::Read(fd.fd, data.data() + got, data.size() - got);
    if (n == 0) break;
    if (n < 0) ThrowIoError("read", path, errno);
    got += static_cast<size_t>(n);
  }
  data.Resize(got);
  return data;
}

std::string ReadFirstLine(const std::filesystem::path& path) {
  const Fd fd = OpenRegular(path);
  std::string line;
  char block[4096];
  for (;;) {
    const long long n = fd::Read(fd.fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) ThrowIoError("read", path, errno);
    const std::string_view got(block, static_cast<size_t>(n));
    const size_t nl = got.find('\n');
    if (nl != std::string_view::npos) {
      line.append(got.substr(0, nl + 1));
      break;
    }
    // No line end yet, so the whole block belongs to the line: a 5000-byte line takes 4096 bytes
    // here and its last 904 from the next block.
    line.append(got);
  }
  return line;
}

std::vector<uint8_t> ReadFileRange(const std::filesystem::path& path, uint64_t offset,
                                   size_t size) {
  const Fd fd = OpenRegular(path);
  const long long file_size = fd::SizeOf(fd.fd);
  // Also keeps the subtraction below from wrapping. In a 100-byte file, offset 90 and size 20
  // leave 10 bytes to read; offset 100 gives an empty result.
  if (offset >= static_cast<uint64_t>(file_size)) return {};
  const uint64_t left = static_cast<uint64_t>(file_size) - offset;
  std::vector<uint8_t> out(static_cast<size_t>(std::min<uint64_t>(left, size)));
  if (fd::Seek(fd.fd, offset) < 0) ThrowIoError("seek in", path, errno);
  size_t got = 0;
  while (got < out.size()) {
    const long long n = fd::Read(fd.fd, out.data() + got, out.size() - got);
    // The file shrank after its size was taken; the result is cut to what was read.
    if (n == 0) break;
    if (n < 0) ThrowIoError("read", path, errno);
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return out;
}

int WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const long long n = fd::Write(fd, bytes.data() + done, bytes.size() - done);
    // A write that takes nothing is reported as a full disk, as repeating it might never end.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int WriteAll(int fd, std::span<const std::string_view> pieces) {
#ifdef _WIN32
  // No gathering write: small pieces are joined into blocks of about 1 MiB.
  constexpr size_t kBlock = size_t{1} << 20;
  std::string block;
  for (std::string_view piece : pieces) {
    if (block.size() + piece.size() > kBlock && !block.empty()) {
      if (const int e = WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(block.data()), block.size()))) return e;
      block.clear();
    }
    // The block is empty for a piece this large: any waiting bytes plus the piece exceed kBlock
    // and were flushed above, so the order holds.
    if (piece.size() >= kBlock) {
      if (const int e = WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()))) return e;
    } else {
      block.append(piece);
    }
  }
  return WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(block.data()), block.size()));
#else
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
  // A writev of nothing but empty pieces returns 0, which would be taken for ENOSPC below, so
  // leading empty ones are passed over.
  size_t first = 0;
  while (first < iov.size() && iov[first].iov_len == 0) ++first;
  while (first < iov.size()) {
    const ssize_t n = ::writev(fd, iov.data() + first, static_cast<int>(iov.size() - first));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    // With pieces of 3, 5 and 4 bytes and 6 written, the first is done, 3 bytes of the second are
    // gone, and the next call starts at its last 2. The >= also steps over empty pieces that
    // follow.
    auto left = static_cast<size_t>(n);
    while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (first < iov.size()) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return 0;
#endif
}

void WriteFile(const std::filesystem::path& path, std::span<const std::string_view> pieces,
               IfExists if_exists) {
  Fd fd{Open(path, if_exists)};
  if (const int e = WriteAll(fd.fd, pieces)) ThrowIoError("write", path, e);
  // Some file systems report a failed write only at close, so its result is checked before the
  // file counts as written.
  if (fd.Close() != 0) ThrowIoError("write", path, errno);
}

void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
               IfExists if_exists) {
  Fd fd{Open(path, if_exists)};
  if (const int e = WriteAll(fd.fd, bytes)) ThrowIoError("write", path, e);
  if (fd.Close() != 0) ThrowIoError("write", path, errno);
}

}  // namespace base
