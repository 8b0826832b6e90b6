// Small synthetic bundles for tests and fuzz seeds: a SerializedFile with one object
// of a hand-made type tree that uses every kind of node, and UnityFS archives around
// any entries with any compression and block-table placement. Header-only, no gtest.
#pragma once

#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "unity/serialized_file.h"

namespace synth {

// Grows a byte buffer in one fixed byte order. Padding is counted from the start of the buffer,
// not from the start of an object, so whoever needs file-relative alignment must have everything
// before that point in the buffer already.
class Writer {
 public:
  explicit Writer(bool big_endian = false) : be_(big_endian) {}
  std::vector<uint8_t> bytes;

  template <typename T>
  void Put(T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    // True in the two cases where the wanted order differs from the machine's: big-endian output
    // on a little-endian host, and the reverse. Put<int32_t>(1) then gives 00 00 00 01 in a
    // big-endian writer on either host. One-byte values pass through unchanged, as the loop runs
    // zero times.
    if (be_ == (std::endian::native == std::endian::little)) {
      for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    }
    bytes.insert(bytes.end(), b, b + sizeof(T));
  }
  void Str(std::string_view s) {  // NUL-terminated
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
  }
  void Raw(const void* p, size_t n) {
    auto* c = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), c, c + n);
  }
  void Align(size_t a) {
    while (bytes.size() % a) bytes.push_back(0);
  }
  // "hello world" takes 4 + 11 bytes and one byte of padding, 16 in all when it starts on a
  // multiple of 4. An empty string is just the four length bytes.
  void SizedString(std::string_view s) {  // int32 length, bytes, align 4
    Put<int32_t>(static_cast<int32_t>(s.size()));
    Raw(s.data(), s.size());
    Align(4);
  }
  size_t size() const { return bytes.size(); }

 private:
  bool be_;
};

// One line of a type tree stored flat in depth-first order: a node's children are the nodes after
// it whose level is one deeper, up to the next node at its own level or above.
struct Node {
  int level;
  std::string type, name;
  // -1 where the size depends on the data or was not fixed; otherwise the sum of the children, as
  // in PPtr<Transform>, 12 = 4 + 8.
  int32_t byte_size;
  uint8_t flags;  // 1: array
  uint32_t meta;
};

// The type tree of the test object; its values are written by ObjectData.
inline std::vector<Node> TestTree() {
  // Order matters here: ObjectData writes one value for each leaf in this sequence, repeating an
  // array's element leaves, and TestObjectText prints them in it. The nodes carrying 0x4000 are
  // the ones after which ObjectData pads to 4 bytes, so changing one without the other shifts each
  // later field.
  return {
      {0, "TestObject", "Base", -1, 0, 0},
      {1, "string", "m_Name", -1, 0, 0x8000},
      {2, "Array", "Array", -1, 1, 0x4000},
      {3, "int", "size", 4, 0, 0},
      {3, "char", "data", 1, 0, 0},
      {1, "int", "m_Count", 4, 0, 0},
      {1, "bool", "m_Flag", 1, 0, 0x4000},
      {1, "vector", "m_Children", -1, 0, 0},
      {2, "Array", "Array", -1, 1, 0},
      {3, "int", "size", 4, 0, 0},
      {3, "PPtr<Transform>", "data", 12, 0, 0},
      {4, "int", "m_FileID", 4, 0, 0},
      {4, "SInt64", "m_PathID", 8, 0, 0},
      {1, "map", "m_Floats", -1, 0, 0},
      {2, "Array", "Array", -1, 1, 0},
      {3, "int", "size", 4, 0, 0},
      {3, "pair", "data", -1, 0, 0},
      {4, "string", "first", -1, 0, 0},
      {5, "Array", "Array", -1, 1, 0x4000},
      {6, "int", "size", 4, 0, 0},
      {6, "char", "data", 1, 0, 0},
      {4, "float", "second", 4, 0, 0},
      {1, "Vector3f", "m_Position", 12, 0, 0},
      {2, "float", "x", 4, 0, 0},
      {2, "float", "y", 4, 0, 0},
      {2, "float", "z", 4, 0, 0},
      {1, "Rectf", "m_Rect", 16, 0, 0},
      {2, "float", "x", 4, 0, 0},
      {2, "float", "y", 4, 0, 0},
      {2, "float", "width", 4, 0, 0},
      {2, "float", "height", 4, 0, 0},
      {1, "vector", "m_Bytes", -1, 0, 0x4000},
      {2, "Array", "Array", -1, 1, 0},
      {3, "int", "size", 4, 0, 0},
      {3, "UInt8", "data", 1, 0, 0},
      {1, "vector", "m_Names", -1, 0, 0},
      {2, "Array", "Array", -1, 1, 0},
      {3, "int", "size", 4, 0, 0},
      {3, "string", "data", -1, 0, 0},
      {4, "Array", "Array", -1, 1, 0x4000},
      {5, "int", "size", 4, 0, 0},
      {5, "char", "data", 1, 0, 0},
      {1, "TypelessData", "image data", -1, 1, 0x4000},
      {2, "int", "size", 4, 0, 0},
      {2, "UInt8", "data", 1, 0, 0},
      {1, "double", "m_D", 8, 0, 0},
      {1, "SInt64", "m_Big", 8, 0, 0},
  };
}

// The text binary2text writes for the test object (after its ID line).
inline std::string TestObjectText() {
  // Matches the default FileOptions only. Another name, children_size or image_bytes changes the
  // object but not this text. The 30 image bytes show how long arrays wrap: 25 values to a line,
  // with the second line starting at index 25.
  std::string t =
      "\tm_Name \"hello world\" (string)\n"
      "\tm_Count -7 (int)\n"
      "\tm_Flag 1 (bool)\n"
      "\tm_Children  (vector)\n"
      "\t\tsize 2 (int)\n"
      "\t\tdata  (PPtr<Transform>)\n"
      "\t\t\tm_FileID 0 (int)\n"
      "\t\t\tm_PathID 5 (SInt64)\n"
      "\t\tdata  (PPtr<Transform>)\n"
      "\t\t\tm_FileID 1 (int)\n"
      "\t\t\tm_PathID -6 (SInt64)\n"
      "\n"
      "\tm_Floats  (map)\n"
      "\t\tsize 2 (int)\n"
      "\t\tdata  (pair)\n"
      "\t\t\tfirst \"a\" (string)\n"
      "\t\t\tsecond 0.5 (float)\n"
      "\t\tdata  (pair)\n"
      "\t\t\tfirst \"bc\" (string)\n"
      "\t\t\tsecond -4.28 (float)\n"
      "\n"
      "\tm_Position (1 2037.9238 -0.01) (Vector3f)\n"
      "\tm_Rect  (Rectf)\n"
      "\t\tx 0 (float)\n"
      "\t\ty 1 (float)\n"
      "\t\twidth 100 (float)\n"
      "\t\theight 1e+20 (float)\n"
      "\tm_Bytes  (vector)\n"
      "\t\tsize 3 (int)\n"
      "\t\tdata (UInt8) #0: 1 2 255\n"
      "\tm_Names  (vector)\n"
      "\t\tsize 2 (int)\n"
      "\t\tdata \"x\" (string)\n"
      "\t\tdata \"\" (string)\n"
      "\tsize 30 (int)\n"
      "\tdata (UInt8) #0: 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24\n"
      "\tdata (UInt8) #25: 25 26 27 28 29\n"
      "\tm_D 0.1 (double)\n"
      "\tm_Big 1099511627776 (SInt64)\n";
  return t;
}

// The defaults describe a well-formed file. The options are applied independently and not checked
// against each other, which is what lets a test build a file that contradicts itself.
struct FileOptions {
  uint32_t version = 22;
  bool big_endian = false;
  // The table still gets an entry for each real id, so a larger number makes a reader run on into
  // the bytes that follow the table.
  std::optional<int32_t> object_count;   // written instead of the real count
  // Two children are written whatever this says. With 3, a reader would take the following map
  // size and the start of its first pair as the third child.
  std::optional<int32_t> children_size;  // written instead of m_Children's real size
  // Ignored once `table` has entries.
  int64_t path_id = -42;
  int32_t class_id = 999;
  uint32_t image_bytes = 30;         // size of the TypelessData field
  std::string name = "hello world";  // m_Name
  // Objects of the table, in this order, all of them the one object (default: path_id).
  std::vector<int64_t> table;
  // Another type tree and object bytes instead of the test object's.
  std::optional<std::vector<Node>> tree;
  // Replaces the bytes ObjectData would make, so name, children_size and image_bytes then have no
  // effect. Setting `tree` alone still stores the test object's bytes, read through the other
  // tree.
  std::optional<std::vector<uint8_t>> object;
};

// Writes the values of TestTree's leaves in tree order, with no tags or names between them; a
// reader can find a field only by having consumed exactly the bytes before it.
inline std::vector<uint8_t> ObjectData(const FileOptions& o) {
  Writer w(o.big_endian);
  w.SizedString(o.name);
  w.Put<int32_t>(-7);
  w.Put<uint8_t>(1);
  // The bool ends at byte 21 with the default name; the next field starts at 24.
  w.Align(4);
  w.Put<int32_t>(o.children_size.value_or(2));
  w.Put<int32_t>(0);
  w.Put<int64_t>(5);
  w.Put<int32_t>(1);
  w.Put<int64_t>(-6);
  w.Put<int32_t>(2);
  w.SizedString("a");
  w.Put<float>(0.5f);
  w.SizedString("bc");
  w.Put<float>(-4.28f);
  w.Put<float>(1.0f);
  w.Put<float>(2037.9238f);
  w.Put<float>(-0.01f);
  w.Put<float>(0.0f);
  w.Put<float>(1.0f);
  w.Put<float>(100.0f);
  w.Put<float>(1e20f);
  w.Put<int32_t>(3);
  w.Put<uint8_t>(1);
  w.Put<uint8_t>(2);
  w.Put<uint8_t>(255);
  // Three one-byte elements leave the buffer one byte short of a multiple of 4.
  w.Align(4);
  w.Put<int32_t>(2);
  w.SizedString("x");
  w.SizedString("");
  // The loop below repeats no simple 0 to 255 cycle: byte 255 is 255, but byte 256 is 256 + 31,
  // cut to 31. A reader that mixes up two 256-byte stretches of a large image therefore gives
  // different values.
  w.Put<int32_t>(static_cast<int32_t>(o.image_bytes));
  for (uint32_t i = 0; i < o.image_bytes; ++i)
    w.Put<uint8_t>(static_cast<uint8_t>(i + (i >> 8) * 31));
  w.Align(4);
  w.Put<double>(0.1);
  // 2^40 has its low 32 bits all zero, so a reader that drops the high half would print 0 instead
  // of 1099511627776.
  w.Put<int64_t>(int64_t{1} << 40);
  return w.bytes;
}

// Writes the node count, the size of the local string buffer, the fixed-size node records and then
// the buffer itself. Nodes refer to strings by offset, so all strings are placed first: the
// buffer's size has to be known before any record goes out.
inline void TypeTreeBlob(Writer& w, uint32_t version, const std::vector<Node>& nodes) {
  std::string_view common = unity::CommonStrings();
  std::string local;
  auto offset = [&](const std::string& s) -> uint32_t {
    // A common string when the table has it, else the local buffer.
    for (size_t p = 0; p < common.size();) {
      // Steps through the NUL-terminated strings one at a time. The table must end in a NUL;
      // without one, find returns npos and e + 1 wraps to 0, restarting the scan.
      size_t e = common.find('\0', p);
      // The top bit tells a reader that the offset is into the common table; without it the offset
      // is into the local buffer.
      if (common.substr(p, e - p) == s) return static_cast<uint32_t>(p) | 0x80000000u;
      p = e + 1;
    }
    size_t at = local.find(s + '\0');
    // A hit counts only at the start of a stored string. Looking for "data" in "m_data" hits at 2,
    // after an underscore, and is turned down. Just the first hit is tested, so a string may be
    // stored twice, which costs bytes but leaves the offsets right.
    if (at != std::string::npos && (at == 0 || local[at - 1] == '\0')) {
      return static_cast<uint32_t>(at);
    }
    at = local.size();
    local += s;
    local.push_back('\0');
    return static_cast<uint32_t>(at);
  };
  std::vector<std::pair<uint32_t, uint32_t>> offs;
  // C++ does not fix which of the two offset calls runs first, so the buffer's layout can differ
  // between compilers; the offsets match it either way.
  for (const auto& n : nodes) offs.emplace_back(offset(n.type), offset(n.name));
  w.Put<int32_t>(static_cast<int32_t>(nodes.size()));
  w.Put<int32_t>(static_cast<int32_t>(local.size()));
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    w.Put<uint16_t>(1);
    w.Put<uint8_t>(static_cast<uint8_t>(n.level));
    w.Put<uint8_t>(n.flags);
    w.Put<uint32_t>(offs[i].first);
    w.Put<uint32_t>(offs[i].second);
    w.Put<int32_t>(n.byte_size);
    w.Put<int32_t>(static_cast<int32_t>(i));
    w.Put<uint32_t>(n.meta);
    // Records are 24 bytes before version 19 and 32 from then on.
    if (version >= 19) w.Put<uint64_t>(0);
  }
  w.Raw(local.data(), local.size());
}

// A SerializedFile holding one test object.
inline std::vector<uint8_t> SerializedFile(const FileOptions& o = {}) {
  const uint32_t v = o.version;
  // Must equal the number of bytes written to `h` below: 20 for the older layout, and 48 = 20 + 4
  // + 3 * 8 from version 22.
  const size_t header = v >= 22 ? 48 : 20;
  Writer m(o.big_endian);  // metadata, positioned as if after the header
  // Reserves the header's room so that Align counts from the start of the file.
  m.bytes.resize(header);
  m.Str("2022.1.20f1");
  m.Put<int32_t>(13);
  m.Put<uint8_t>(1);
  m.Put<int32_t>(1);
  m.Put<int32_t>(o.class_id);
  if (v >= 16) m.Put<uint8_t>(0);
  if (v >= 17) m.Put<int16_t>(-1);
  for (int i = 0; i < 16; ++i) m.Put<uint8_t>(static_cast<uint8_t>(i));
  TypeTreeBlob(m, v, o.tree ? *o.tree : TestTree());
  if (v >= 21) m.Put<int32_t>(0);
  std::vector<uint8_t> obj = o.object ? *o.object : ObjectData(o);
  const std::vector<int64_t> ids = o.table.empty() ? std::vector<int64_t>{o.path_id} : o.table;
  // Normally the number of ids, unless the caller asked for a false count.
  m.Put<int32_t>(o.object_count.value_or(static_cast<int32_t>(ids.size())));
  // Each entry gets offset 0 and the same size, so all ids share the one object's bytes. Ids are
  // written in the caller's order, unsorted if given so.
  for (int64_t id : ids) {
    // Needed per entry, not just once: a version 15 entry is 25 bytes long and a version 16 entry
    // 23, so the next would start off a multiple of 4.
    m.Align(4);
    m.Put<int64_t>(id);
    if (v >= 22) {
      m.Put<uint64_t>(0);
    } else {
      m.Put<uint32_t>(0);
    }
    m.Put<uint32_t>(static_cast<uint32_t>(obj.size()));
    // From version 16 an entry holds an index into the type list, here its sole type, 0; earlier
    // ones hold the class id.
    m.Put<int32_t>(v >= 16 ? 0 : o.class_id);
    if (v < 16) m.Put<uint16_t>(static_cast<uint16_t>(o.class_id));
    if (v < 17) m.Put<int16_t>(-1);
    if (v == 15 || v == 16) m.Put<uint8_t>(0);
  }
  m.Put<int32_t>(0);  // script types
  m.Put<int32_t>(1);  // externals
  m.Str("");
  for (int i = 0; i < 16; ++i) m.Put<uint8_t>(i == 8 ? 0x0e : 0);
  m.Put<int32_t>(0);
  m.Str("archive:/CAB-x/CAB-x");
  if (v >= 20) m.Put<int32_t>(0);  // reference types
  m.Str("");
  const size_t meta_size = m.size() - header;
  // Rounds up to 16: metadata ending at 1000 puts the data at 1008, and an end at 1008 stays
  // there.
  size_t data_offset = (m.size() + 15) / 16 * 16;
  const size_t file_size = data_offset + obj.size();

  // The header is big-endian whatever o.big_endian says; its own byte tells a reader the order of
  // the metadata and object that follow.
  Writer h(true);
  if (v >= 22) {
    h.Put<uint32_t>(0);
    h.Put<uint32_t>(0);
    // The version sits at byte 8 in both layouts, so a reader can fetch it before knowing which
    // one it has.
    h.Put<uint32_t>(v);
    h.Put<uint32_t>(0);
    h.Put<uint8_t>(o.big_endian);
    h.Put<uint8_t>(0);
    h.Put<uint16_t>(0);
    h.Put<uint32_t>(static_cast<uint32_t>(meta_size));
    h.Put<uint64_t>(file_size);
    h.Put<uint64_t>(data_offset);
    h.Put<uint64_t>(0);
  } else {
    h.Put<uint32_t>(static_cast<uint32_t>(meta_size));
    h.Put<uint32_t>(static_cast<uint32_t>(file_size));
    h.Put<uint32_t>(v);
    h.Put<uint32_t>(static_cast<uint32_t>(data_offset));
    h.Put<uint8_t>(o.big_endian);
    h.Put<uint8_t>(0);
    h.Put<uint16_t>(0);
  }
  std::vector<uint8_t> out = m.bytes;
  // Overwrites the zeros reserved at the front; the metadata behind them does not move.
  std::copy(h.bytes.begin(), h.bytes.end(), out.begin());
  out.resize(data_offset, 0);
  out.insert(out.end(), obj.begin(), obj.end());
  return out;
}

// --- UnityFS ----------------------------------------------------------------------

inline std::vector<uint8_t> Compress(uint32_t kind, const std::vector<uint8_t>& in) {
  if (kind == 0) return in;
  if (kind == 2 || kind == 3) {
    // The worst-case size, so incompressible input still fits; the buffer is cut to the real
    // length afterwards.
    std::vector<uint8_t> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
    int n = kind == 2
                ? LZ4_compress_default(reinterpret_cast<const char*>(in.data()),
                                       reinterpret_cast<char*>(out.data()),
                                       static_cast<int>(in.size()), static_cast<int>(out.size()))
                : LZ4_compress_HC(reinterpret_cast<const char*>(in.data()),
                                  reinterpret_cast<char*>(out.data()), static_cast<int>(in.size()),
                                  static_cast<int>(out.size()), 9);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  // LZMA: 5-byte properties, then the raw LZMA1 stream.
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 6);
  // Set before both the properties and the encoder are made, since a decoder takes its dictionary
  // size from the properties and they must agree with the stream.
  opt.dict_size = 1 << 20;
  lzma_filter f[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  std::vector<uint8_t> out(5);
  // The raw encoder writes no header, so these five bytes are what a decoder has to set itself up.
  // The unpacked size is not among them and comes from the block table.
  lzma_properties_encode(&f[0], out.data());
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&s, f) != LZMA_OK) throw std::runtime_error("lzma encoder");
  // Room for input that grows when packed: 100 bytes get 4,251.
  out.resize(5 + in.size() + in.size() / 2 + 4096);
  s.next_in = in.data();
  s.avail_in = in.size();
  s.next_out = out.data() + 5;
  s.avail_out = out.size() - 5;
  lzma_ret r;
  do r = lzma_code(&s, LZMA_FINISH);
  while (r == LZMA_OK);
  // What the encoder left unused is cut off, keeping the properties and the stream.
  out.resize(out.size() - s.avail_out);
  lzma_end(&s);
  return out;
}

// The compression numbers are the kinds Compress takes, and they are also written to the file, so
// they serve as both instruction and declaration.
struct ArchiveOptions {
  uint32_t format_version = 8;
  uint32_t block_compression = 2;  // 0 none, 1 LZMA, 2 LZ4, 3 LZ4HC
  uint32_t table_compression = 3;
  bool table_at_end = false;
  bool padding = true;  // flag 0x200
  // Counted before compression. Must be above 0, as Archive advances by it.
  size_t block_size = 128 << 10;
  // Changes just the declared size; the packed bytes stay as they were.
  std::optional<uint32_t> lie_uncompressed;  // written for the first block instead
  // Bytes packed into the last block beyond its declared size.
  size_t undeclared_tail = 0;
  std::string unity_revision = "2022.1.20f1";
};

struct Entry {
  std::string name;
  std::vector<uint8_t> bytes;
  uint32_t flags = 4;
};

// Joins the entries into one run of bytes, cuts that into blocks without regard to where entries
// end, and describes both in a table. The table is packed last because it holds the packed size of
// each block.
inline std::vector<uint8_t> Archive(const std::vector<Entry>& entries,
                                    const ArchiveOptions& o = {}) {
  std::vector<uint8_t> all;
  for (const auto& e : entries) all.insert(all.end(), e.bytes.begin(), e.bytes.end());
  Writer table(true);
  for (int i = 0; i < 16; ++i) table.Put<uint8_t>(0);
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<uint32_t> usizes;
  // With the default block size, 200 KiB become blocks of 128 and 72 KiB. The second condition
  // gives an archive without data one empty block rather than none.
  for (size_t p = 0; p < all.size() || (p == 0 && blocks.empty()); p += o.block_size) {
    size_t n = std::min(o.block_size, all.size() - p);
    std::vector<uint8_t> chunk(all.begin() + static_cast<ptrdiff_t>(p),
                               all.begin() + static_cast<ptrdiff_t>(p + n));
    // Grows the last chunk before packing while the declared size below stays n: with n = 1000 and
    // a tail of 100, 1,100 bytes are packed and 1,000 declared.
    if (p + n >= all.size()) chunk.resize(n + o.undeclared_tail, 0x5a);
    blocks.push_back(Compress(o.block_compression, chunk));
    usizes.push_back(static_cast<uint32_t>(n));
    if (all.empty()) break;
  }
  table.Put<int32_t>(static_cast<int32_t>(blocks.size()));
  for (size_t i = 0; i < blocks.size(); ++i) {
    table.Put<uint32_t>(i == 0 && o.lie_uncompressed ? *o.lie_uncompressed : usizes[i]);
    table.Put<uint32_t>(static_cast<uint32_t>(blocks[i].size()));
    table.Put<uint16_t>(static_cast<uint16_t>(o.block_compression));
  }
  table.Put<int32_t>(static_cast<int32_t>(entries.size()));
  // Entry offsets count in the joined, unpacked bytes, not in the file, so they hold whatever the
  // compression or table placement.
  uint64_t off = 0;
  for (const auto& e : entries) {
    table.Put<uint64_t>(off);
    table.Put<uint64_t>(e.bytes.size());
    table.Put<uint32_t>(e.flags);
    table.Str(e.name);
    off += e.bytes.size();
  }
  std::vector<uint8_t> ctable = Compress(o.table_compression, table.bytes);
  // The defaults give 3 | 0x40 | 0x200 = 0x243.
  uint32_t flags =
      o.table_compression | 0x40 | (o.table_at_end ? 0x80 : 0) | (o.padding ? 0x200 : 0);
  Writer w(true);
  w.Str("UnityFS");
  w.Put<uint32_t>(o.format_version);
  w.Str("5.x.x");
  w.Str(o.unity_revision);
  // The total is not known yet, so eight bytes are held here and filled in at the end.
  size_t size_at = w.size();
  w.Put<uint64_t>(0);
  w.Put<uint32_t>(static_cast<uint32_t>(ctable.size()));
  w.Put<uint32_t>(static_cast<uint32_t>(table.bytes.size()));
  w.Put<uint32_t>(flags);
  if (o.format_version >= 7) w.Align(16);
  if (!o.table_at_end) {
    w.Raw(ctable.data(), ctable.size());
    if (o.padding) w.Align(16);
  }
  for (const auto& b : blocks) w.Raw(b.data(), b.size());
  // Nothing follows it, so the table is exactly the last ctable.size() bytes of the file.
  if (o.table_at_end) w.Raw(ctable.data(), ctable.size());
  uint64_t total = w.size();
  // Patched by hand in big-endian order, as Put can only append: the top byte (shift 56) goes
  // first, the lowest (shift 0) last.
  for (int i = 0; i < 8; ++i) w.bytes[size_at + i] = static_cast<uint8_t>(total >> (56 - 8 * i));
  return w.bytes;
}

}  // namespace synth
