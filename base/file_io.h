// Reading and writing whole files: the program's one place for the system calls
// that move file contents.
//
// Every call retries reads and writes that a signal interrupted (EINTR) or that
// the kernel took only in part. Failures throw IoError, whose text names the
// operation and the file.
#pragma once

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/large_buffer.h"

namespace base {

// A failed file operation. what(): "cannot <operation> '<file>': <reason>";
// code(): the errno value.
class IoError : public std::runtime_error {
 public:
  IoError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Throws the IoError "cannot <operation> '<path>': <strerror(code)>".
[[noreturn]] void ThrowIoError(const char* operation, const std::filesystem::path& path, int code);

// Only regular files are read: a folder, a named pipe, a device (such as /dev/zero)
// or a socket, also one that a link names, is refused with an IoError that names
// it: "cannot read '<file>': a named pipe, not a regular file". Nothing waits on a
// pipe without a writer: such a file is opened without waiting and refused before
// any read.

// Throws that IoError unless `path`, its links followed, is a regular file. Opens
// nothing: for a check before a file is handed to another program.
void RequireRegularFile(const std::filesystem::path& path);

// The whole regular file at `path`, read with one read into a buffer of its size
// (plus one spare byte that shows the end was reached); a file that grew meanwhile
// grows the buffer as it reads. Throws IoError.
LargeBuffer ReadFile(const std::filesystem::path& path);

// The regular file's first line, its line end included: the bytes up to and
// including the first "\n", or the whole file when it has none. Reads only as far
// as that line (in blocks of 4 KiB), so that a large file costs no more than a
// small one. Throws IoError.
std::string ReadFirstLine(const std::filesystem::path& path);

// Up to `size` bytes of the regular file at `path` from `offset` on: fewer when the
// file ends before. Reads only that range. Throws IoError.
std::vector<uint8_t> ReadFileRange(const std::filesystem::path& path, uint64_t offset,
                                   size_t size);

// Writes every byte of `bytes`, or of the pieces in order, to the open file
// descriptor `fd` (pieces with as few writev calls as the kernel allows). Returns 0,
// or the errno value of the failure (ENOSPC when the kernel takes nothing).
int WriteAll(int fd, std::span<const uint8_t> bytes);
int WriteAll(int fd, std::span<const std::string_view> pieces);

// What WriteFile does with a file that exists.
enum class IfExists { kTruncate, kFail };

// Creates the file at `path` (mode 0666 less the umask) and writes the pieces to it
// in order. An existing file is emptied and rewritten in place (kTruncate) or left
// alone with an IoError (kFail). Not atomic: a reader may see a partial file, and a
// failure may leave one (see atomic_replace.h for replacing a file safely).
void WriteFile(const std::filesystem::path& path, std::span<const std::string_view> pieces,
               IfExists if_exists = IfExists::kTruncate);
void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
               IfExists if_exists = IfExists::kTruncate);

}  // namespace base
