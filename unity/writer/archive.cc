/*
 * Builds a whole UnityFS archive in memory and then puts it on disk in one step. BuildBundle turns
 * a description into named entries, the serialized file first, and BuildArchive joins their bytes
 * into one stream, cuts and compresses it, and writes header, table and payload in that order. The
 * table is made after the blocks because it records their compressed sizes, and the header's total
 * size is patched in last. Failures these functions detect are raised as WriterError, which also
 * wraps an IoError from replacing the file.
 */
#include "unity/writer/archive.h"

#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>

#include <limits>

#include "base/atomic_replace.h"
#include "unity/writer/byte_writer.h"

namespace unity::writer {
namespace {

constexpr size_t kLz4BlockSize = 128 * 1024;
// Stored blocks are cut below 2 GiB so that every size fits its field.
constexpr size_t kStoredBlockSize = size_t{1} << 30;

// The output buffer is sized by LZ4_compressBound, the worst case for incompressible input, so
// lack of room cannot make the compressor fail. The LZ4 calls take int sizes, hence the range
// check before the casts.
std::vector<uint8_t> Lz4(std::span<const uint8_t> in, bool hc) {
  if (in.size() > static_cast<size_t>(LZ4_MAX_INPUT_SIZE)) throw WriterError("LZ4 input too large");
  std::vector<uint8_t> out(LZ4_compressBound(static_cast<int>(in.size())));
  int n = hc ? LZ4_compress_HC(reinterpret_cast<const char*>(in.data()),
                               reinterpret_cast<char*>(out.data()), static_cast<int>(in.size()),
                               static_cast<int>(out.size()), LZ4HC_CLEVEL_DEFAULT)
             : LZ4_compress_default(reinterpret_cast<const char*>(in.data()),
                                    reinterpret_cast<char*>(out.data()),
                                    static_cast<int>(in.size()), static_cast<int>(out.size()));
  if (n <= 0) throw WriterError("LZ4 compression failed");
  out.resize(n);
  return out;
}

// LZMA as Unity stores it: 5 bytes of properties, then the raw stream
// without an end marker (the block table gives the size).
std::vector<uint8_t> Lzma(std::span<const uint8_t> in) {
  lzma_options_lzma opt;
  if (lzma_lzma_preset(&opt, 6)) throw WriterError("LZMA preset failed");
  opt.dict_size = 1u << 21;  // 2 MiB, Unity's own dictionary
  // With no flag that allows an end marker, the encoder has to be told the exact input length,
  // which goes into the two 32-bit halves below.
  opt.ext_flags = 0;
  opt.ext_size_low = static_cast<uint32_t>(in.size());
  opt.ext_size_high = static_cast<uint32_t>(static_cast<uint64_t>(in.size()) >> 32);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&s, filters) != LZMA_OK) throw WriterError("LZMA encoder failed");
  // Only a first guess at the compressed size; the loop doubles the buffer whenever it is full.
  std::vector<uint8_t> out(5 + in.size() + in.size() / 2 + 4096);
  // The three LZMA parameters packed in one byte. Preset 6 has lc 3, lp 0 and pb 2, which gives (2
  // * 5 + 0) * 9 + 3 = 93, or 0x5d. The dictionary size follows, low byte first: 00 00 20 00.
  out[0] = static_cast<uint8_t>((opt.pb * 5 + opt.lp) * 9 + opt.lc);
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<uint8_t>(opt.dict_size >> (8 * i));
  s.next_in = in.data();
  s.avail_in = in.size();
  size_t pos = 5;
  lzma_ret r;
  // All input is handed over at once, so LZMA_OK means that the encoder has more to write.
  // next_out is set again on each round because resize may have moved the buffer.
  do {
    if (pos == out.size()) out.resize(out.size() * 2);
    s.next_out = out.data() + pos;
    s.avail_out = out.size() - pos;
    r = lzma_code(&s, LZMA_FINISH);
    pos = out.size() - s.avail_out;
  } while (r == LZMA_OK);
  // Freed before the result is tested, so that the throw below does not leak the encoder.
  lzma_end(&s);
  if (r != LZMA_STREAM_END) throw WriterError("LZMA compression failed");
  out.resize(pos);
  return out;
}

// Sixteen digits for each number, highest first and leading zeros kept, so the result is 32 digits
// long for any input.
std::string Hex32(uint64_t a, uint64_t b) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (uint64_t v : {a, b})
    for (int i = 15; i >= 0; --i) s.push_back(kHex[(v >> (4 * i)) & 15]);
  return s;
}

// One row of the block table: the size before compression, the size as stored, and the compression
// number.
struct Block {
  uint32_t usize, csize;
  uint16_t flags;
};

}  // namespace

// Two different running hashes over the same bytes give the two halves. DescribePainting uses this
// function to find the CAB of a dependency known by its bundle name, so a change here breaks
// references to bundles already written.
std::string CabNameFor(const std::string& name) {
  uint64_t h1 = 1469598103934665603ull, h2 = 0x84222325cbf29ce4ull;
  for (unsigned char c : name) {
    h1 = (h1 ^ c) * 1099511628211ull;
    h2 = (h2 ^ c) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
  }
  return "CAB-" + Hex32(h1, h2);
}

std::string CabName(const BundleDesc& d) {
  return d.cab_name.empty() ? CabNameFor(d.bundle_name) : d.cab_name;
}

// Every entry's bytes pointer must be set, since it is read without a test; BuildBundle puts an
// empty vector in place of a null one.
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveFile>& entries, uint32_t format,
                                  const std::string& revision, Compression compression,
                                  bool pad_block_info) {
  if (format < 6 || format > 8)
    throw WriterError("unsupported archive format " + std::to_string(format) + " (6, 7 or 8)");
  std::vector<uint8_t> data;
  ByteWriter table(true);
  table.Zeros(16);  // hash of the uncompressed data, unused by readers

  // Offset and size of each entry in the uncompressed stream, whatever the block cuts are. Entries
  // of 100 and 50 bytes give (0, 100) and (100, 50).
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (const auto& e : entries) {
    spans.emplace_back(data.size(), e.bytes->size());
    data.insert(data.end(), e.bytes->begin(), e.bytes->end());
  }

  std::vector<Block> blocks;
  std::vector<uint8_t> payload;
  // Compresses one chunk, appends it to the payload and records its row, so rows and payload stay
  // in the same order.
  auto add = [&](std::span<const uint8_t> chunk) {
    std::vector<uint8_t> c;
    uint16_t flags = static_cast<uint16_t>(compression);
    switch (compression) {
      case Compression::kNone:
        c.assign(chunk.begin(), chunk.end());
        break;
      case Compression::kLz4:
        c = Lz4(chunk, false);
        break;
      case Compression::kLz4Hc:
        c = Lz4(chunk, true);
        break;
      case Compression::kLzma:
        c = Lzma(chunk);
        break;
    }
    if (c.size() > std::numeric_limits<uint32_t>::max()) throw WriterError("block too large");
    blocks.push_back({static_cast<uint32_t>(chunk.size()), static_cast<uint32_t>(c.size()), flags});
    payload.insert(payload.end(), c.begin(), c.end());
  };
  size_t step = compression == Compression::kNone   ? kStoredBlockSize
                : compression == Compression::kLzma ? std::numeric_limits<uint32_t>::max()
                                                    : kLz4BlockSize;
  std::span<const uint8_t> all(data);
  // The last block takes what is left: 300 KiB under LZ4 become blocks of 128, 128 and 44 KiB.
  for (size_t pos = 0; pos < all.size(); pos += step)
    add(all.subspan(pos, std::min(step, all.size() - pos)));
  // The loop makes no block for an empty stream; this adds one of uncompressed size 0.
  if (data.empty()) add({});

  table.I32(static_cast<int32_t>(blocks.size()));
  for (const auto& b : blocks) {
    table.U32(b.usize);
    table.U32(b.csize);
    table.U16(b.flags);
  }
  table.I32(static_cast<int32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    table.I64(static_cast<int64_t>(spans[i].first));
    table.I64(static_cast<int64_t>(spans[i].second));
    table.U32(entries[i].flags);
    table.CString(entries[i].name);
  }
  std::vector<uint8_t> table_bytes = table.take();
  Compression table_comp =
      compression == Compression::kNone ? Compression::kNone : Compression::kLz4Hc;
  std::vector<uint8_t> stored_table =
      table_comp == Compression::kNone ? table_bytes : Lz4(table_bytes, true);

  ByteWriter out(true);
  out.CString("UnityFS");
  out.U32(format);
  out.CString("5.x.x");
  out.CString(revision);
  // The total size is known only at the end, so its place is remembered and filled with zero for
  // now.
  size_t size_pos = out.size();
  out.I64(0);
  out.U32(static_cast<uint32_t>(stored_table.size()));
  out.U32(static_cast<uint32_t>(table_bytes.size()));
  // 0x40: blocks and files in one table; 0x200: data aligned after it.
  out.U32((pad_block_info ? 0x200u : 0u) | 0x40u | static_cast<uint32_t>(table_comp));
  if (format >= 7) out.Align(16);
  out.Append(stored_table);
  if (pad_block_info) out.Align(16);
  out.Append(payload);
  out.PatchU64(size_pos, out.size());
  return out.take();
}

std::vector<uint8_t> BuildBundle(const BundleDesc& d) {
  std::string cab = CabName(d);
  std::vector<ArchiveFile> entries;
  entries.push_back(
      {cab, 4, std::make_shared<const std::vector<uint8_t>>(BuildSerializedFile(d.file))});
  for (const auto& f : d.extra_files) {
    if (f.name.empty() || f.name == cab) throw WriterError("bad extra file name '" + f.name + "'");
    // A null pointer stands for an empty file.
    entries.push_back(
        {f.name, 0, f.bytes ? f.bytes : std::make_shared<const std::vector<uint8_t>>()});
  }
  // The first text that is not empty wins: the revision given, then the Unity version of the
  // serialized file, then the default for its file version.
  std::string revision = !d.unity_revision.empty()       ? d.unity_revision
                         : !d.file.unity_version.empty() ? d.file.unity_version
                                                         : DefaultUnityVersion(d.file.version);
  return BuildArchive(entries, d.format, revision, d.compression, PadsBlockInfo(d));
}

bool PadsBlockInfo(const BundleDesc& d) { return d.pad_block_info.value_or(d.format >= 8); }

// The bundle is built completely before the path is touched, so a description that cannot be
// written leaves an existing file as it was.
void WriteBundle(const BundleDesc& desc, const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = BuildBundle(desc);
  // Replaced atomically, so a failed write leaves no half bundle.
  try {
    base::ReplaceFile(path, bytes);
  } catch (const base::IoError& e) {
    throw WriterError(e.what());
  }
}

}  // namespace unity::writer
