// UnityFS archives (AssetBundles), format versions 6 to 8.
//
// Layout: a big-endian header (signature "UnityFS", format version, unity version,
// unity revision, file size, sizes of the block table, flags); after it, aligned to
// 16 bytes from format 7 on, the block table, unless flag 0x80 puts it at the end of
// the file; then the data blocks, whose start is aligned to 16 bytes when flag 0x200
// is set. The block table lists the blocks (uncompressed size, compressed size,
// flags) and the entries (offset and size inside the concatenated uncompressed
// blocks, flags, name). Block table and blocks are each stored uncompressed, LZMA
// (5-byte properties header, raw LZMA1 stream), LZ4 or LZ4HC.
//
// Contract: every size, count and offset is checked against the bytes really
// present. A declared uncompressed size is honoured exactly: a block that decodes to
// more or fewer bytes is an error. Memory is bounded: an LZ4 block may not claim more
// than 255 bytes out per byte in (the format's own maximum), LZMA output grows only as
// it really decodes, and the total uncompressed size may not pass
// ArchiveLimits::max_total_size (4 GiB by default); the block table may not pass
// 64 MiB uncompressed, an LZMA dictionary is capped at the block's size (and 1 GiB). Anything else
// raises FormatError; no input makes the reader crash, hang or allocate without bound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/large_buffer.h"
#include "unity/error.h"

namespace unity {

// Compression kinds, as stored in the low 6 bits of block and table flags.
enum class Compression : uint32_t { kNone = 0, kLzma = 1, kLz4 = 2, kLz4hc = 3 };

// Archive flags (header).
inline constexpr uint32_t kArchiveCompressionMask = 0x3f;
inline constexpr uint32_t kArchiveHasDirectory = 0x40;
inline constexpr uint32_t kArchiveBlockTableAtEnd = 0x80;
inline constexpr uint32_t kArchiveBlockTablePadding = 0x200;

// Entry flag: the entry is a SerializedFile.
inline constexpr uint32_t kEntrySerializedFile = 0x4;

struct ArchiveBlock {
  uint32_t uncompressed_size = 0;
  uint32_t compressed_size = 0;
  uint16_t flags = 0;  // low 6 bits: Compression
};

struct ArchiveEntry {
  std::string name;
  uint32_t flags = 0;
  uint64_t offset = 0;  // inside the concatenated uncompressed blocks
  uint64_t size = 0;
  std::vector<uint8_t> bytes;  // filled by ReadArchive, left empty by ReadArchiveData
};

struct Archive {
  uint32_t format_version = 0;
  std::string unity_version;   // "5.x.x"
  std::string unity_revision;  // "2022.1.20f1"
  uint64_t file_size = 0;      // as declared in the header
  uint32_t flags = 0;
  std::vector<ArchiveBlock> blocks;
  std::vector<ArchiveEntry> entries;
  uint64_t data_size = 0;  // sum of the blocks' uncompressed sizes
};

struct ArchiveLimits {
  uint64_t max_total_size = uint64_t{4} << 30;
  uint32_t max_block_table = 64u << 20;  // uncompressed; never more than 64 MiB
};

// True when the bytes begin with the UnityFS signature.
bool IsArchive(std::span<const uint8_t> data);

// Parses and decompresses a whole archive. Raises FormatError.
Archive ReadArchive(std::span<const uint8_t> data, const ArchiveLimits& limits = {});

// The same without copying: the archive with every entry's `bytes` left empty, and
// the decoded blocks in one buffer, where each entry's bytes lie.
struct ArchiveData {
  Archive archive;
  base::LargeBuffer payload;
  std::span<const uint8_t> EntryBytes(const ArchiveEntry& entry) const;
};
ArchiveData ReadArchiveData(std::span<const uint8_t> data, const ArchiveLimits& limits = {});

// The header and block table of the archive file at `path`, read without its data:
// the blocks and the entries (names, offsets, sizes, flags; `bytes` left empty),
// checked as ReadArchiveData checks them. Reads the file's first 4 KiB and, when the
// block table lies elsewhere, that table: never the data blocks. Raises FormatError,
// also for a file that cannot be read or is no regular file (a folder, a pipe, a
// device is never opened).
Archive ReadArchiveDirectory(const std::filesystem::path& path, const ArchiveLimits& limits = {});

// Reads a file whole into memory (base::ReadFile). Raises FormatError when it
// cannot be read.
base::LargeBuffer ReadFile(const std::filesystem::path& path);

// An entry name that may be written into a flat folder: not empty, not "." or "..",
// no '/', '\\', ':' or NUL, not absolute.
bool IsSafeEntryName(const std::string& name);

}  // namespace unity
