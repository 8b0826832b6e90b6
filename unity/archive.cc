#include "unity/archive.h"

#include <lz4.h>
#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "base/file_io.h"
#include "base/path_text.h"
#include "unity/byte_reader.h"

namespace unity {
namespace {

using detail::ByteReader;

constexpr char kSignature[] = "UnityFS";
// LZ4 cannot expand one input byte into more than 255 output bytes.
constexpr uint64_t kLz4MaxRatio = 255;
// Ten bytes per block and a name per entry: 64 MiB is far more than any archive needs.
constexpr uint32_t kMaxBlockTable = 64u << 20;
// Dictionaries are capped by the block's size and by this.
constexpr size_t kMaxLzmaDictionary = size_t{1} << 30;
// A header is signature, numbers and two short version texts: a few dozen bytes.
// Reading the first 4 KiB takes it, and the block table behind it, in one read.
constexpr size_t kHeaderRead = 4096;

namespace fs = std::filesystem;

std::string CompressionName(uint32_t c) {
  switch (c) {
    case 0:
      return "none";
    case 1:
      return "LZMA";
    case 2:
      return "LZ4";
    case 3:
      return "LZ4HC";
  }
  return "unknown (" + std::to_string(c) + ")";
}

// Appends exactly `out_size` decoded bytes to `out`. The buffer grows as output
// really appears, so a size that lies costs no more memory than the data gives. The
// decoder is told the size, so a stream that goes on past it (or ends before it) is
// refused rather than cut short.
void DecodeLzma(std::span<const uint8_t> in, size_t out_size, base::LargeBuffer& out,
                const char* what) {
  if (in.size() < 5) throw FormatError(std::string(what) + ": LZMA data shorter than its header");
  lzma_filter filters[2];
  filters[0].id = LZMA_FILTER_LZMA1;
  filters[0].options = nullptr;
  // LZMA_VLI_UNKNOWN ends the filter list; without it liblzma would read past the array.
  filters[1].id = LZMA_VLI_UNKNOWN;
  filters[1].options = nullptr;
  if (lzma_properties_decode(&filters[0], nullptr, in.data(), 5) != LZMA_OK) {
    throw FormatError(std::string(what) + ": bad LZMA properties");
  }
  // A dictionary larger than the output is never used; cap it so a hostile header
  // cannot make the decoder reserve gigabytes.
  auto* o = static_cast<lzma_options_lzma*>(filters[0].options);
  // liblzma allocated the options with malloc. Copying them to the stack and freeing them at once
  // means that none of the throws below can leak them.
  lzma_options_lzma opts = *o;
  free(o);
  // For example, 1000 output bytes give a cap of 4096, liblzma's minimum, and 3 GiB give 1 GiB.
  // The result is at most 1 GiB, so the cast loses nothing.
  uint32_t dict_cap = static_cast<uint32_t>(
      std::min<size_t>(std::max<size_t>(out_size, LZMA_DICT_SIZE_MIN), kMaxLzmaDictionary));
  if (opts.dict_size > dict_cap) opts.dict_size = dict_cap;
  // The size is known; an end marker right after it is allowed, as in other LZMA
  // containers.
  filters[0].id = LZMA_FILTER_LZMA1EXT;
  opts.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_set_ext_size(opts, uint64_t{out_size});
  filters[0].options = &opts;

  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&strm, filters) != LZMA_OK) {
    throw FormatError(std::string(what) + ": LZMA decoder refused the properties");
  }
  const size_t base = out.size();
  size_t produced = 0;
  // The first guess is 16 times the input, at least 1 MiB, but no more than the declared size.
  // With 100,000 bytes in and 8,000,000 declared, the rounds use 1,600,000, 3,200,000, 6,400,000
  // and then 8,000,000.
  size_t cap = std::min<size_t>(out_size, std::max<size_t>(size_t{1} << 20, in.size() * 16));
  strm.next_in = in.data() + 5;
  strm.avail_in = in.size() - 5;
  lzma_ret ret = LZMA_OK;
  for (;;) {
    out.Resize(base + cap);
    // Resize may have moved the buffer, so the output pointer is worked out afresh in every round.
    strm.next_out = out.data() + base + produced;
    strm.avail_out = cap - produced;
    ret = lzma_code(&strm, LZMA_FINISH);
    produced = cap - strm.avail_out;
    if (ret != LZMA_OK) break;  // the end, or an error (no progress: LZMA_BUF_ERROR)
    if (produced == cap && cap < out_size) cap = std::min<size_t>(out_size, cap * 2);
  }
  lzma_end(&strm);
  out.Resize(base + produced);
  // Both tests are needed: a stream can end early with too few bytes, or fill the declared size
  // without reaching its end.
  if (ret != LZMA_STREAM_END || produced != out_size) {
    std::string why;
    if (produced == out_size) {
      why = "goes on past its " + std::to_string(out_size) + " declared bytes";
    } else if (ret == LZMA_BUF_ERROR || ret == LZMA_STREAM_END) {
      why = "decodes to " + std::to_string(produced) + " bytes, " + std::to_string(out_size) +
            " declared";
    } else {
      why = "decodes to garbage after " + std::to_string(produced) + " bytes, " +
            std::to_string(out_size) + " declared";
    }
    throw FormatError(std::string(what) + ": LZMA data " + why);
  }
}

// Decodes `in` into exactly `out_size` bytes appended to `out`.
void Decode(uint32_t compression, std::span<const uint8_t> in, uint32_t out_size, base::LargeBuffer& out,
            const char* what) {
  switch (compression) {
    case 0:
      if (in.size() != out_size) {
        throw FormatError(std::string(what) + ": stored block of " + std::to_string(in.size()) +
                          " bytes declares " + std::to_string(out_size));
      }
      if (!in.empty()) {
        size_t base = out.size();
        out.Resize(base + in.size());
        std::memcpy(out.data() + base, in.data(), in.size());
      }
      return;
    case 1: {
      DecodeLzma(in, out_size, out, what);
      return;
    }
    case 2:
    case 3: {
      // The 16 bytes of slack keep very small blocks from being refused: 10 bytes in may claim up
      // to 2566 out. The INT32_MAX tests matter because LZ4 takes its sizes as int. All this comes
      // before the Resize, so a refused claim costs no memory.
      if (out_size > in.size() * kLz4MaxRatio + 16 || in.size() > INT32_MAX ||
          out_size > INT32_MAX) {
        throw FormatError(std::string(what) + ": LZ4 block claims " + std::to_string(out_size) +
                          " bytes from " + std::to_string(in.size()));
      }
      size_t base = out.size();
      out.Resize(base + out_size);
      int n = LZ4_decompress_safe(reinterpret_cast<const char*>(in.data()),
                                  reinterpret_cast<char*>(out.data() + base),
                                  static_cast<int>(in.size()), static_cast<int>(out_size));
      // LZ4 returns the number of bytes written, or a negative value for corrupt input, so a short
      // result is refused too.
      if (n < 0 || static_cast<uint32_t>(n) != out_size) {
        throw FormatError(std::string(what) + ": corrupt LZ4 data, or not " +
                          std::to_string(out_size) + " bytes as declared");
      }
      return;
    }
  }
  throw FormatError(std::string(what) + ": unknown compression " + CompressionName(compression));
}

}  // namespace

bool IsArchive(std::span<const uint8_t> data) {
  return data.size() >= sizeof(kSignature) &&
         std::memcmp(data.data(), kSignature, sizeof(kSignature)) == 0;
}

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  }
  return true;
}

namespace {

// What the header says, and where the block table and the data blocks lie in a file
// of `file_size` bytes.
struct Header {
  Archive archive;
  uint32_t table_csize = 0;
  uint32_t table_usize = 0;
  uint64_t table_pos = 0;
  uint64_t data_pos = 0;
};

// The header at the start of `head` (the file's first bytes, or all of it).
Header ReadHeader(std::span<const uint8_t> head, uint64_t file_size, const ArchiveLimits& limits) {
  if (!IsArchive(head)) throw FormatError("not a UnityFS archive (bad signature)");
  ByteReader r(head, /*big_endian=*/true, "UnityFS header");
  r.Skip(sizeof(kSignature));
  Header h;
  Archive& a = h.archive;
  a.format_version = r.U32();
  if (a.format_version < 6 || a.format_version > 8) {
    throw FormatError("unsupported UnityFS format version " + std::to_string(a.format_version));
  }
  a.unity_version = r.CString();
  a.unity_revision = r.CString();
  a.file_size = r.U64();
  h.table_csize = r.U32();
  h.table_usize = r.U32();
  a.flags = r.U32();
  if (a.format_version >= 7) r.Align(16);
  const uint64_t header_end = r.pos();
  if (h.table_csize > file_size - header_end) {
    throw FormatError("block table (" + std::to_string(h.table_csize) + " bytes) past the end");
  }
  if (a.flags & kArchiveBlockTableAtEnd) {
    h.table_pos = file_size - h.table_csize;
    h.data_pos = header_end;
  } else {
    h.table_pos = header_end;
    h.data_pos = header_end + h.table_csize;
    if (a.flags & kArchiveBlockTablePadding) h.data_pos = (h.data_pos + 15) / 16 * 16;
  }
  if (h.table_usize > std::min(kMaxBlockTable, limits.max_block_table)) {
    throw FormatError("block table declares " + std::to_string(h.table_usize) +
                      " bytes, more than any archive needs");
  }
  return h;
}

// The blocks and entries of the block table `packed` (as stored), checked against a
// file of `file_size` bytes.
Archive ReadBlockTable(Header h, std::span<const uint8_t> packed, uint64_t file_size,
                       const ArchiveLimits& limits) {
  Archive& a = h.archive;
  base::LargeBuffer table;
  Decode(a.flags & kArchiveCompressionMask, packed, h.table_usize, table, "block table");

  ByteReader t(table.span(), /*big_endian=*/true, "block table");
  t.Skip(16);  // hash of the uncompressed data
  int32_t block_count = t.I32();
  if (block_count < 0 || static_cast<uint64_t>(block_count) * 10 > t.remaining()) {
    throw FormatError("block table: impossible block count " + std::to_string(block_count));
  }
  uint64_t total = 0;
  uint64_t packed_total = 0;
  for (int32_t i = 0; i < block_count; ++i) {
    ArchiveBlock b;
    b.uncompressed_size = t.U32();
    b.compressed_size = t.U32();
    b.flags = t.U16();
    total += b.uncompressed_size;
    packed_total += b.compressed_size;
    a.blocks.push_back(b);
  }
  if (total > limits.max_total_size) {
    throw FormatError("archive declares " + std::to_string(total) +
                      " bytes of data, more than the limit of " +
                      std::to_string(limits.max_total_size));
  }
  if (h.data_pos > file_size || packed_total > file_size - h.data_pos) {
    throw FormatError("data blocks (" + std::to_string(packed_total) + " bytes) run past the end");
  }
  if ((a.flags & kArchiveBlockTableAtEnd) && h.data_pos + packed_total > h.table_pos) {
    throw FormatError("data blocks overlap the block table");
  }
  a.data_size = total;

  int32_t entry_count = t.I32();
  if (entry_count < 0 || static_cast<uint64_t>(entry_count) * 21 > t.remaining()) {
    throw FormatError("block table: impossible entry count " + std::to_string(entry_count));
  }
  std::set<std::string> names;
  for (int32_t i = 0; i < entry_count; ++i) {
    ArchiveEntry e;
    e.offset = t.U64();
    e.size = t.U64();
    e.flags = t.U32();
    e.name = t.CString();
    if (e.offset > total || e.size > total - e.offset) {
      throw FormatError("entry '" + e.name + "' lies outside the archive's data");
    }
    if (!IsSafeEntryName(e.name)) {
      throw FormatError("refused entry name '" + e.name +
                        "' (empty, '.', '..', absolute, or holds a path separator)");
    }
    if (!names.insert(e.name).second) throw FormatError("duplicate entry name '" + e.name + "'");
    a.entries.push_back(std::move(e));
  }
  return std::move(h.archive);
}

}  // namespace

Archive ReadArchiveDirectory(const std::filesystem::path& path, const ArchiveLimits& limits) {
  try {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::is_regular_file(st)) throw FormatError("'" + base::PathToUtf8(path) + "' is no regular file");
    const uint64_t file_size = fs::file_size(path, ec);
    if (ec) throw FormatError("cannot read the size of '" + base::PathToUtf8(path) + "'");
    const std::vector<uint8_t> head = base::ReadFileRange(path, 0, kHeaderRead);
    const Header h = ReadHeader(head, file_size, limits);
    std::vector<uint8_t> table;
    if (h.table_pos + h.table_csize <= head.size()) {
      table.assign(head.begin() + static_cast<ptrdiff_t>(h.table_pos),
                   head.begin() + static_cast<ptrdiff_t>(h.table_pos + h.table_csize));
    } else {
      table = base::ReadFileRange(path, h.table_pos, h.table_csize);
      if (table.size() != h.table_csize) throw FormatError("block table cut short");
    }
    return ReadBlockTable(h, table, file_size, limits);
  } catch (const base::IoError& e) {
    throw FormatError(e.what());
  }
}

ArchiveData ReadArchiveData(std::span<const uint8_t> data, const ArchiveLimits& limits) {
  const Header h = ReadHeader(data, data.size(), limits);
  Archive a = ReadBlockTable(h, data.subspan(h.table_pos, h.table_csize), data.size(), limits);
  const size_t data_pos = static_cast<size_t>(h.data_pos);

  // The data blocks, decoded one after the other into one buffer.
  // Reserved once (no copies while it grows), but only as far as the blocks could
  // really expand: a declared size alone reserves nothing.
  uint64_t plausible = 0;
  for (const ArchiveBlock& b : a.blocks) {
    uint32_t c = b.flags & kArchiveCompressionMask;
    uint64_t most = c == 0   ? b.compressed_size
                    : c == 1 ? uint64_t{b.compressed_size} * 16 + (1 << 20)
                             : uint64_t{b.compressed_size} * kLz4MaxRatio + 16;
    plausible += std::min<uint64_t>(most, b.uncompressed_size);
  }
  base::LargeBuffer payload;
  payload.Reserve(static_cast<size_t>(plausible));
  size_t pos = data_pos;
  for (size_t i = 0; i < a.blocks.size(); ++i) {
    const ArchiveBlock& b = a.blocks[i];
    std::string what = "data block " + std::to_string(i);
    Decode(b.flags & kArchiveCompressionMask, data.subspan(pos, b.compressed_size),
           b.uncompressed_size, payload, what.c_str());
    pos += b.compressed_size;
  }
  ArchiveData out;
  out.archive = std::move(a);
  out.payload = std::move(payload);
  return out;
}

// Does no check of its own: the entry must come from this archive, where ReadArchiveData has
// matched it against the total size, which the payload has exactly. The view lasts as long as the
// payload.
std::span<const uint8_t> ArchiveData::EntryBytes(const ArchiveEntry& e) const {
  return payload.span().subspan(static_cast<size_t>(e.offset), static_cast<size_t>(e.size));
}

Archive ReadArchive(std::span<const uint8_t> data, const ArchiveLimits& limits) {
  ArchiveData d = ReadArchiveData(data, limits);
  for (ArchiveEntry& e : d.archive.entries) {
    std::span<const uint8_t> b = d.EntryBytes(e);
    e.bytes.assign(b.begin(), b.end());
  }
  // The archive is a member of a local, which a plain return would copy, so the move is spelled
  // out.
  return std::move(d.archive);
}

}  // namespace unity

namespace unity {

// Translates the I/O error so that callers have a single exception type to handle for unreadable
// and malformed files.
base::LargeBuffer ReadFile(const std::filesystem::path& path) {
  try {
    return base::ReadFile(path);
  } catch (const base::IoError& e) {
    throw FormatError(e.what());
  }
}

}  // namespace unity
