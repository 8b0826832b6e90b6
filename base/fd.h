// The file-descriptor calls under file_io.cc and atomic_replace.cc, one set for
// every system: POSIX, or the C runtime's wide-path calls on Windows (binary mode,
// not inherited by child processes). Failures return -1 with errno set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace base::fd {

// Opens for reading, without waiting (a named pipe without a writer opens at once;
// reads from a regular file are not affected).
int OpenRead(const std::filesystem::path& path);
// Creates for writing (mode 0666 less the umask): a new file only, or an existing
// one emptied.
int Create(const std::filesystem::path& path, bool exclusive);
// Bytes read (0 at the end); at most 1 GiB per call.
long long Read(int fd, void* buffer, size_t size);
// Moves the file position of `fd` to `offset` bytes from the start; the new
// position, or -1.
long long Seek(int fd, uint64_t offset);
// Bytes written; at most 1 GiB per call.
long long Write(int fd, const void* bytes, size_t size);
int Close(int fd);
// Gives the open file `fd` the permission bits of the regular file at `from`; 0
// when no regular file is there. Windows keeps no such bits (0 there).
int CopyMode(const std::filesystem::path& from, int fd);
// Flushes the file's data to the disk.
int Sync(int fd);
// The file's size, -1 with errno EISDIR for a folder, -2 for a file without a
// size (a pipe).
long long SizeOf(int fd);
// Renames `from` over `to`, replacing it (a read-only `to` too, whose mark the new
// file keeps); durable on Windows (write-through).
int Rename(const std::filesystem::path& from, const std::filesystem::path& to);
int Remove(const std::filesystem::path& path);
// Flushes a folder's entries (a rename in it) to the disk; 0 where the system
// cannot or need not (Windows).
int SyncFolder(const std::filesystem::path& folder);

}  // namespace base::fd
