/*
 * Parses a SerializedFile into its types, objects, scripts and externals, and reads single objects
 * by following their type trees. ParseSerializedFile takes ownership of the bytes and checks
 * counts and object ranges as it goes; ReadTypeTree stores the nodes as a flat list with subtree
 * ends, which later stands in for child pointers. WalkObject then drives a Walker over an object's
 * bytes, and the Walker reports what it finds to an ObjectVisitor. TreeBuilder is such a visitor,
 * and ReadObjectTree uses it to produce a tree of Field values. Type trees are required for
 * walking, but not for parsing.
 */
#include "unity/serialized_file.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "unity/byte_reader.h"

namespace unity {
namespace {

using detail::ByteReader;

constexpr uint32_t kMinVersion = 14;
constexpr uint32_t kMaxVersion = 22;
constexpr uint32_t kTypeTreeNodeSize = 24;  // plus 8 (ref type hash) from version 19
constexpr int kMaxDepth = 512;              // nesting limit while walking (ref types nest)
// Elements that may take no bytes cannot be bounded by the bytes left, so their number has this
// fixed limit instead.
constexpr uint32_t kMaxEmptyElements = 1 << 16;

// The top bit of the offset chooses the table: 0x80000005 means offset 5 in the common strings,
// "AnimationClip", while 5 alone points into the tree's own buffer. A common offset must be the
// start of a string, so 0x80000006 is refused; a local offset may fall inside one.
std::string TreeString(std::span<const uint8_t> local, uint32_t offset, const char* what) {
  std::string_view table;
  if (offset & 0x80000000u) {
    offset &= 0x7fffffffu;
    table = CommonStrings();
    if (offset >= table.size() || (offset > 0 && table[offset - 1] != '\0')) {
      throw FormatError(std::string("type tree: unknown common string offset ") +
                        std::to_string(offset) + " (" + what + ")");
    }
  } else {
    table = std::string_view(reinterpret_cast<const char*>(local.data()), local.size());
    if (offset >= table.size()) {
      throw FormatError(std::string("type tree: string offset ") + std::to_string(offset) +
                        " past its string buffer (" + what + ")");
    }
  }
  size_t end = table.find('\0', offset);
  if (end == std::string_view::npos) throw FormatError("type tree: unterminated string");
  return std::string(table.substr(offset, end - offset));
}

void ReadTypeTree(ByteReader& r, uint32_t version, TypeTree& tree) {
  int32_t node_count = r.I32();
  int32_t string_size = r.I32();
  uint32_t record = kTypeTreeNodeSize + (version >= 19 ? 8 : 0);
  // Zero nodes are refused because the root is read unconditionally below. From version 19 a
  // record takes 32 bytes, so 100 nodes with 500 string bytes need 3700 bytes to be left. Testing
  // this first also bounds the resize.
  if (node_count <= 0 || string_size < 0 ||
      static_cast<uint64_t>(node_count) * record + static_cast<uint64_t>(string_size) >
          r.remaining()) {
    r.Fail("type tree with " + std::to_string(node_count) + " nodes and " +
           std::to_string(string_size) + " string bytes does not fit");
  }
  auto records = r.Bytes(static_cast<uint64_t>(node_count) * record);
  auto strings = r.Bytes(static_cast<uint64_t>(string_size));
  // A second reader covers the records alone. It takes over the file's byte order, while `r`
  // already stands behind the strings.
  ByteReader n(records, r.big_endian(), "type tree");
  tree.nodes.resize(static_cast<size_t>(node_count));
  for (auto& node : tree.nodes) {
    node.version = n.U16();
    node.level = n.U8();
    node.type_flags = n.U8();
    uint32_t type_offset = n.U32();
    uint32_t name_offset = n.U32();
    node.byte_size = n.I32();
    node.index = n.I32();
    node.meta_flags = n.U32();
    if (version >= 19) node.ref_type_hash = n.U64();
    node.type = TreeString(strings, type_offset, "type");
    node.name = TreeString(strings, name_offset, "name");
  }
  // One root; every node at most one level below the one before it.
  if (tree.nodes[0].level != 0) throw FormatError("type tree: root is not at level 0");
  for (size_t i = 1; i < tree.nodes.size(); ++i) {
    if (tree.nodes[i].level == 0 || tree.nodes[i].level > tree.nodes[i - 1].level + 1) {
      throw FormatError("type tree: bad node level at node " + std::to_string(i));
    }
  }
  // For each node this is the index just past its last descendant. Nodes that are still open when
  // the list ends keep the preset value, the node count.
  tree.subtree_end.assign(tree.nodes.size(), static_cast<uint32_t>(tree.nodes.size()));
  std::vector<uint32_t> stack;
  for (uint32_t i = 0; i < tree.nodes.size(); ++i) {
    // A node at the same or a higher level closes those on the stack that are at least as deep.
    // Levels 0, 1, 2, 2, 1 give the ends 5, 4, 3, 4, 5. The next sibling of a node is therefore at
    // its subtree end, which is how the Walker steps through children.
    while (!stack.empty() && tree.nodes[stack.back()].level >= tree.nodes[i].level) {
      tree.subtree_end[stack.back()] = i;
      stack.pop_back();
    }
    stack.push_back(i);
  }
}

// Reads one type record, whose layout depends on the version and on whether it describes a
// referenced type. There are no field markers, so a wrong condition here would shift everything
// read after it.
void ReadType(ByteReader& r, uint32_t version, bool has_trees, bool is_ref, SerializedType& t) {
  t.class_id = r.I32();
  if (version >= 16) t.stripped = r.U8() != 0;
  if (version >= 17) t.script_type_index = r.I16();
  // The script hash is present just for script types: before version 16 a negative class ID marks
  // them, from then on class 114, MonoBehaviour. Referenced types have it when they name a script
  // index.
  if ((is_ref && t.script_type_index >= 0) || (version < 16 && t.class_id < 0) ||
      (version >= 16 && t.class_id == 114)) {
    auto b = r.Bytes(16);
    std::copy(b.begin(), b.end(), t.script_id.begin());
  }
  auto h = r.Bytes(16);
  std::copy(h.begin(), h.end(), t.old_type_hash.begin());
  // Without type trees the record ends here; the names and dependencies of version 21 are absent
  // as well.
  if (!has_trees) return;
  ReadTypeTree(r, version, t.tree);
  if (version >= 21) {
    // These three names are the key by which ManagedReference finds the type of a referenced
    // object.
    if (is_ref) {
      t.class_name = r.CString();
      t.name_space = r.CString();
      t.assembly = r.CString();
    } else {
      int32_t count = r.I32();
      if (count < 0 || static_cast<uint64_t>(count) * 4 > r.remaining()) {
        r.Fail("impossible type dependency count " + std::to_string(count));
      }
      t.dependencies.resize(static_cast<size_t>(count));
      for (auto& d : t.dependencies) d = r.I32();
    }
  }
}

// Reads a count and refuses it when that many records of the smallest possible size could not fit.
// With 100 bytes left and a minimum of 20, a count of 5 passes and 6 fails. Callers can then
// resize their vectors without a false count reserving memory far beyond the input.
int32_t CheckedCount(ByteReader& r, uint64_t min_record, const char* what) {
  int32_t count = r.I32();
  if (count < 0 || static_cast<uint64_t>(count) * min_record > r.remaining()) {
    r.Fail(std::string("impossible ") + what + " count " + std::to_string(count));
  }
  return count;
}

}  // namespace

SerializedFile ParseSerializedFile(std::span<const uint8_t> data) {
  return ParseSerializedFile(base::LargeBuffer::Copy(data));
}

SerializedFile ParseSerializedFile(base::LargeBuffer bytes) {
  SerializedFile f;
  // The buffer is shared and const, so views into it survive a move of the SerializedFile and hold
  // as long as some owner keeps the buffer.
  auto shared = std::make_shared<const base::LargeBuffer>(std::move(bytes));
  f.data = shared;
  std::span<const uint8_t> data = shared->span();
  // The header is big-endian whatever the file's own flag says; that flag takes effect with the
  // metadata reader below.
  ByteReader r(data, /*big_endian=*/true, "SerializedFile");
  uint32_t metadata_size = r.U32();
  uint32_t file_size = r.U32();
  f.version = r.U32();
  uint32_t data_offset = r.U32();
  if (f.version < kMinVersion || f.version > kMaxVersion) {
    throw FormatError("not a SerializedFile of a supported version (header says version " +
                      std::to_string(f.version) + ", supported " + std::to_string(kMinVersion) +
                      " to " + std::to_string(kMaxVersion) + ")");
  }
  f.big_endian = r.U8() != 0;
  r.Skip(3);
  f.metadata_size = metadata_size;
  f.file_size = file_size;
  f.data_offset = data_offset;
  // Version 22 repeats the sizes in wider fields after the old header, and these replace the
  // values read above. The metadata then starts at byte 48 instead of 20.
  if (f.version >= 22) {
    f.metadata_size = r.U32();
    f.file_size = r.U64();
    f.data_offset = r.U64();
    r.Skip(8);
  }
  // Bytes beyond the declared size are accepted; a shortfall is not.
  if (f.file_size > data.size()) {
    throw FormatError("SerializedFile is truncated: header declares " +
                      std::to_string(f.file_size) + " bytes, " + std::to_string(data.size()) +
                      " present");
  }
  if (f.data_offset > f.file_size) throw FormatError("SerializedFile data offset past its end");
  size_t meta_start = r.pos();
  if (f.metadata_size > data.size() - meta_start) {
    throw FormatError("SerializedFile metadata runs past the end");
  }
  // Metadata positions count from the start of the file, so alignment works on them.
  ByteReader m(data.first(meta_start + f.metadata_size), f.big_endian, "SerializedFile metadata");
  m.Seek(meta_start);

  f.unity_version = m.CString();
  f.platform = m.I32();
  f.has_type_trees = m.U8() != 0;
  int32_t type_count = CheckedCount(m, 23, "type");
  f.types.resize(static_cast<size_t>(type_count));
  for (auto& t : f.types) ReadType(m, f.version, f.has_type_trees, false, t);

  // The smallest object record, in versions 17 to 21, has 8 bytes of PathID and 4 each for start,
  // size and type: 20.
  int32_t object_count = CheckedCount(m, 20, "object");
  f.objects.resize(static_cast<size_t>(object_count));
  for (auto& o : f.objects) {
    m.Align(4);
    o.path_id = m.I64();
    o.byte_start = f.version >= 22 ? m.U64() : m.U32();
    o.byte_size = m.U32();
    int32_t type_id = m.I32();
    // Before version 16 the number is an ID to be matched with the types' class IDs, and the
    // object's class follows separately. From version 16 on it is an index into the type table,
    // which supplies the class.
    int32_t class_id = type_id;
    if (f.version < 16) class_id = m.U16();
    // This value and the next are read and dropped, just to keep the position right.
    if (f.version < 17) m.I16();                     // script type index
    if (f.version == 15 || f.version == 16) m.U8();  // stripped
    if (f.version >= 16) {
      if (type_id < 0 || type_id >= type_count) {
        m.Fail("object " + std::to_string(o.path_id) + " names type " + std::to_string(type_id) +
               " of " + std::to_string(type_count));
      }
      o.type_index = type_id;
      o.class_id = f.types[static_cast<size_t>(type_id)].class_id;
    } else {
      o.class_id = class_id;
      // The first match wins. If there is none, type_index keeps its initial value.
      for (size_t i = 0; i < f.types.size(); ++i) {
        if (f.types[i].class_id == type_id) {
          o.type_index = static_cast<int32_t>(i);
          break;
        }
      }
    }
    // Subtracting step by step avoids overflow: data_offset is known to be within file_size, and
    // the first test must pass before the second subtraction is valid.
    if (o.byte_start > f.file_size - f.data_offset ||
        o.byte_size > f.file_size - f.data_offset - o.byte_start) {
      m.Fail("object " + std::to_string(o.path_id) + " lies past the end of the file");
    }
    // From here on the start counts from the beginning of the file, as ObjectBytes expects: with a
    // data offset of 4096, a stored 16 becomes 4112.
    o.byte_start += f.data_offset;
  }
  // Unity finds objects by a binary search on this table: in any other order most of
  // them cannot be found, so such a file is refused rather than read differently.
  for (size_t i = 1; i < f.objects.size(); ++i) {
    // Equality counts as out of order, so duplicate PathIDs are refused too.
    if (f.objects[i].path_id <= f.objects[i - 1].path_id) {
      throw FormatError("SerializedFile object table is not sorted by PathID: " +
                        std::to_string(f.objects[i].path_id) + " follows " +
                        std::to_string(f.objects[i - 1].path_id));
    }
  }

  int32_t script_count = CheckedCount(m, 12, "script type");
  f.scripts.resize(static_cast<size_t>(script_count));
  for (auto& s : f.scripts) {
    s.file_index = m.I32();
    m.Align(4);
    s.path_id = m.I64();
  }

  int32_t external_count = CheckedCount(m, 22, "external");
  f.externals.resize(static_cast<size_t>(external_count));
  for (auto& e : f.externals) {
    e.temp_empty = m.CString();
    auto g = m.Bytes(16);
    std::copy(g.begin(), g.end(), e.guid.begin());
    e.type = m.I32();
    e.path = m.CString();
  }

  if (f.version >= 20) {
    int32_t ref_count = CheckedCount(m, 23, "reference type");
    f.ref_types.resize(static_cast<size_t>(ref_count));
    for (auto& t : f.ref_types) ReadType(m, f.version, f.has_type_trees, true, t);
  }
  f.user_info = m.CString();
  return f;
}

// Checks the range again because the caller may pass an ObjectInfo that did not come from this
// file, or use a SerializedFile that holds no data.
std::span<const uint8_t> SerializedFile::ObjectBytes(const ObjectInfo& object) const {
  if (!data || object.byte_start > data->size() ||
      object.byte_size > data->size() - object.byte_start) {
    throw FormatError("object " + std::to_string(object.path_id) + " lies outside the file");
  }
  return data->span().subspan(object.byte_start, object.byte_size);
}

const SerializedType* SerializedFile::TypeOf(const ObjectInfo& object) const {
  if (object.type_index < 0 || static_cast<size_t>(object.type_index) >= types.size()) {
    return nullptr;
  }
  return &types[static_cast<size_t>(object.type_index)];
}

// The root node of the type tree names the class most directly; the table of known IDs serves
// files without trees, and "Object" is the last resort.
std::string SerializedFile::ClassName(const ObjectInfo& object) const {
  const SerializedType* t = TypeOf(object);
  if (t && !t->tree.nodes.empty()) return t->tree.nodes[0].type;
  std::string_view n = ClassIdName(object.class_id);
  return n.empty() ? "Object" : std::string(n);
}

// --- Reading objects through their type trees -------------------------------------

namespace {

enum class Basic { kNone, kBool, kS8, kU8, kS16, kU16, kS32, kU32, kS64, kU64, kF32, kF64 };

Basic BasicOf(const std::string& t) {
  static const std::unordered_map<std::string, Basic> kMap = {
      {"bool", Basic::kBool},  {"char", Basic::kS8},
      {"SInt8", Basic::kS8},   {"UInt8", Basic::kU8},
      {"SInt16", Basic::kS16}, {"short", Basic::kS16},
      {"UInt16", Basic::kU16}, {"unsigned short", Basic::kU16},
      {"int", Basic::kS32},    {"SInt32", Basic::kS32},
      {"Type*", Basic::kS32},  {"unsigned int", Basic::kU32},
      {"UInt32", Basic::kU32}, {"long long", Basic::kS64},
      {"SInt64", Basic::kS64}, {"unsigned long long", Basic::kU64},
      {"UInt64", Basic::kU64}, {"FileSize", Basic::kU64},
      {"float", Basic::kF32},  {"double", Basic::kF64},
  };
  auto it = kMap.find(t);
  return it == kMap.end() ? Basic::kNone : it->second;
}

size_t BasicSize(Basic b) {
  switch (b) {
    case Basic::kNone:
      return 0;
    case Basic::kBool:
    case Basic::kS8:
    case Basic::kU8:
      return 1;
    case Basic::kS16:
    case Basic::kU16:
      return 2;
    case Basic::kS32:
    case Basic::kU32:
    case Basic::kF32:
      return 4;
    case Basic::kS64:
    case Basic::kU64:
    case Basic::kF64:
      return 8;
  }
  return 0;
}

// Leaf nodes of unknown type read as unsigned integers of their declared size.
Basic LeafKind(const TypeTreeNode& n) {
  Basic b = BasicOf(n.type);
  if (b != Basic::kNone) return b;
  // An unlisted type name of 4 bytes, for instance, reads as a 32-bit unsigned number. A size such
  // as 3 gives kNone, which Node reports as an error.
  switch (n.byte_size) {
    case 1:
      return Basic::kU8;
    case 2:
      return Basic::kU16;
    case 4:
      return Basic::kU32;
    case 8:
      return Basic::kU64;
  }
  return Basic::kNone;
}

// The pointer must have BasicSize(b) readable bytes, as nothing is checked here. The signed cases
// leave `kind` at its initial value, a bool keeps its raw byte, and kNone returns the Scalar
// untouched.
Scalar Decode(Basic b, const uint8_t* p, bool be) {
  Scalar s;
  switch (b) {
    case Basic::kBool:
      s.kind = Scalar::Kind::kBool;
      s.u = p[0];
      break;
    case Basic::kS8:
      s.i = static_cast<int8_t>(p[0]);
      break;
    case Basic::kU8:
      s.kind = Scalar::Kind::kUnsigned;
      s.u = p[0];
      break;
    case Basic::kS16:
      s.i = ByteReader::Load<int16_t>(p, be);
      break;
    case Basic::kU16:
      s.kind = Scalar::Kind::kUnsigned;
      s.u = ByteReader::Load<uint16_t>(p, be);
      break;
    case Basic::kS32:
      s.i = ByteReader::Load<int32_t>(p, be);
      break;
    case Basic::kU32:
      s.kind = Scalar::Kind::kUnsigned;
      s.u = ByteReader::Load<uint32_t>(p, be);
      break;
    case Basic::kS64:
      s.i = ByteReader::Load<int64_t>(p, be);
      break;
    case Basic::kU64:
      s.kind = Scalar::Kind::kUnsigned;
      s.u = ByteReader::Load<uint64_t>(p, be);
      break;
    case Basic::kF32:
      s.kind = Scalar::Kind::kFloat;
      s.f = ByteReader::Load<float>(p, be);
      break;
    case Basic::kF64:
      s.kind = Scalar::Kind::kDouble;
      s.d = ByteReader::Load<double>(p, be);
      break;
    case Basic::kNone:
      break;
  }
  return s;
}

// Walks a type tree and the object's bytes in step: nodes say what comes next, the reader's
// position says where, and the visitor is told the result. After an exception a Walker cannot be
// used again, since its nesting count and position are left midway.
class Walker {
 public:
  Walker(const SerializedFile& file, std::span<const uint8_t> bytes, ObjectVisitor& v)
      : file_(file), r_(bytes, file.big_endian, "object"), v_(v) {}

  void Object(const TypeTree& tree) { Node(tree, 0, 0); }
  const ByteReader& reader() const { return r_; }

 private:
  const SerializedFile& file_;
  ByteReader r_;
  ObjectVisitor& v_;
  int nesting_ = 0;
  // Set by ManagedReference when it meets the end marker, and read by Registry to leave its loop.
  bool terminus_ = false;
  // The "type" of the managed reference being read: class, namespace, assembly.
  std::vector<std::string> ref_strings_;
  // Filled once per tree and keyed by its address, so the file's trees must not move or change
  // during a walk.
  std::unordered_map<const TypeTree*, std::vector<uint64_t>> min_sizes_;

  uint32_t End(const TypeTree& t, uint32_t i) const { return t.subtree_end[i]; }

  // The least number of bytes a node can take.
  uint64_t MinSize(const TypeTree& t, uint32_t i) {
    auto& cache = min_sizes_[&t];
    if (cache.empty()) {
      cache.assign(t.nodes.size(), 0);
      // Going backwards means that children, which follow their parent in the list, are done
      // before it. A struct of three floats gets 12.
      for (uint32_t k = static_cast<uint32_t>(t.nodes.size()); k-- > 0;) {
        const TypeTreeNode& n = t.nodes[k];
        uint64_t s = 0;
        if (n.is_array() || n.type == "string" || n.type == "TypelessData") {
          // The length or element count alone takes four bytes, even when nothing follows it.
          s = 4;
        } else if (End(t, k) == k + 1) {
          // Such a node may take no bytes, as with a null reference, so its minimum is 0.
          s = n.type == "ReferencedObjectData" ? 0 : BasicSize(LeafKind(n));
        } else {
          for (uint32_t c = k + 1; c < End(t, k); c = End(t, c)) s += cache[c];
        }
        // The clamp keeps the later product of element count and minimum within 64 bits.
        cache[k] = std::min<uint64_t>(s, UINT32_MAX);
      }
    }
    return cache[i];
  }

  // Handles one node with everything below it. The order of the tests matters: a string also has
  // an array as its first child and would otherwise be taken for a plain container. `as` replaces
  // the node that is reported, while the children still come from index i.
  void Node(const TypeTree& t, uint32_t i, int depth, const TypeTreeNode* as = nullptr) {
    if (++nesting_ > kMaxDepth) r_.Fail("type tree nested too deeply");
    const TypeTreeNode& n = as ? *as : t.nodes[i];
    uint32_t end = End(t, i);
    uint32_t first = i + 1;
    if (n.is_array()) {
      Array(t, i, i, depth);
    } else if (n.type == "string" && first < end) {
      int32_t len = r_.I32();
      if (len < 0) r_.Fail("negative string length");
      auto b = r_.Bytes(static_cast<uint32_t>(len));
      std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
      // Collects the parts of a managed reference's type in the order they appear;
      // ManagedReference uses the last three once it reaches the data.
      if (n.name == "class" || n.name == "ns" || n.name == "asm") {
        ref_strings_.emplace_back(text);
      }
      v_.OnString(n, depth, text);
      if (t.nodes[first].aligned()) r_.Align(4);
    } else if (n.type == "ReferencedObjectData" && first == end) {
      ManagedReference(n, depth);
    } else if (first == end) {
      Basic b = LeafKind(n);
      if (b == Basic::kNone) {
        r_.Fail("field '" + n.name + "' of unknown type '" + n.type + "' and size " +
                std::to_string(n.byte_size));
      }
      auto p = r_.Bytes(BasicSize(b));
      v_.OnScalar(n, depth, Decode(b, p.data(), r_.big_endian()));
    } else if (t.nodes[first].is_array() && End(t, first) == end) {
      Array(t, first, i, depth);  // vector, map, staticvector, set...
    } else if (n.type == "ManagedReferencesRegistry") {
      Registry(t, i, depth);
    } else {
      // Names left by an earlier object must not be taken for this one's type.
      if (n.type == "ReferencedObject") ref_strings_.clear();
      v_.OnBeginStruct(n, depth);
      for (uint32_t c = first; c < end; c = End(t, c)) Node(t, c, depth + 1);
      v_.OnEndStruct(n, depth);
    }
    // Padding comes after the node's content and belongs to the node's own flag; the flag of an
    // inner Array node is handled separately.
    if (n.aligned()) r_.Align(4);
    --nesting_;
  }

  // `a` is the Array node (children: size, data); `c` the field that holds it.
  void Array(const TypeTree& t, uint32_t a, uint32_t c, int depth) {
    const TypeTreeNode& container = t.nodes[c];
    uint32_t size_node = a + 1;
    // The children must be a size node and, after its subtree, a data node. Without the second
    // test `elem` could point outside the array.
    if (size_node >= End(t, a) || End(t, size_node) >= End(t, a)) {
      r_.Fail("array '" + container.name + "' without size and data nodes");
    }
    uint32_t elem = End(t, size_node);
    const TypeTreeNode& e = t.nodes[elem];
    int32_t count = r_.I32();
    if (count < 0) r_.Fail("negative size of array '" + container.name + "'");
    uint32_t n = static_cast<uint32_t>(count);
    bool leaf = End(t, elem) == elem + 1;
    // Uses BasicOf, not LeafKind: elements of an unlisted type go through Node one by one, where
    // their declared size decides.
    Basic b = leaf ? BasicOf(e.type) : Basic::kNone;
    if (container.type == "TypelessData" && b != Basic::kNone && BasicSize(b) == 1) {
      v_.OnTypelessData(container, depth, r_.Bytes(n));
    } else if (b != Basic::kNone) {
      // The whole run is handed over undecoded, still in the file's byte order: 1000 floats arrive
      // as 4000 bytes.
      v_.OnBasicArray(container, e, depth, n, r_.Bytes(uint64_t{n} * BasicSize(b)));
    } else {
      uint64_t min = MinSize(t, elem);
      // With 12-byte elements and 100 bytes left, 8 elements pass and 9 fail, as they need 108.
      if (min == 0 ? n > kMaxEmptyElements : uint64_t{n} * min > r_.remaining()) {
        r_.Fail("array '" + container.name + "' of " + std::to_string(n) +
                " elements does not fit");
      }
      v_.OnBeginArray(container, e, depth, n);
      for (uint32_t k = 0; k < n; ++k) Node(t, elem, depth + 1);
      v_.OnEndArray(container, e, depth, n);
    }
    // When the field is itself the Array node, Node aligns again afterwards, which changes nothing
    // at an aligned position.
    if (t.nodes[a].aligned()) r_.Align(4);
  }

  // Registry version 1 holds its objects one after the other, up to a terminating
  // object of the type Terminus; later versions hold a vector of them.
  void Registry(const TypeTree& t, uint32_t i, int depth) {
    const TypeTreeNode& n = t.nodes[i];
    v_.OnBeginStruct(n, depth);
    int32_t version = 0;
    for (uint32_t c = i + 1; c < End(t, i); c = End(t, c)) {
      const TypeTreeNode& child = t.nodes[c];
      if (child.name == "version" && End(t, c) == c + 1 && r_.remaining() >= 4) {
        // Only peeks at the number; the Node call below reads and reports it as an ordinary field.
        // The test for 4 remaining bytes is needed because Load does no checking.
        version = ByteReader::Load<int32_t>(r_.here(), r_.big_endian());
      }
      if (version == 1 && child.type == "ReferencedObject") {
        // The tree has one node for all the objects, so a copy with a running name, 00000000,
        // 00000001 and so on, lets a visitor tell them apart.
        TypeTreeNode named = child;
        // Each object takes bytes, so the bytes left bound their number.
        for (uint32_t k = 0;; ++k) {
          char name[16];
          std::snprintf(name, sizeof(name), "%08u", k);
          named.name = name;
          terminus_ = false;
          const size_t before = r_.pos();
          Node(t, c, depth + 1, &named);
          // The terminating object has already been reported to the visitor by this point.
          if (terminus_) break;
          if (r_.pos() == before) {
            r_.Fail("managed reference registry object " + std::to_string(k) +
                    " takes no bytes and no Terminus ends the registry");
          }
        }
      } else {
        Node(t, c, depth + 1);
      }
    }
    v_.OnEndStruct(n, depth);
  }

  // Reads the data of a referenced object. The data node has no children, so the layout comes from
  // the file's ref_types, chosen by the names collected before it. An empty class name yields an
  // empty struct and takes no bytes.
  void ManagedReference(const TypeTreeNode& n, int depth) {
    v_.OnBeginStruct(n, depth);
    // ref_strings_ holds class, namespace and assembly of the reference's type.
    if (ref_strings_.size() >= 3 && !ref_strings_[ref_strings_.size() - 3].empty()) {
      const std::string& cls = ref_strings_[ref_strings_.size() - 3];
      const std::string& ns = ref_strings_[ref_strings_.size() - 2];
      const std::string& as = ref_strings_[ref_strings_.size() - 1];
      const SerializedType* found = nullptr;
      for (const auto& rt : file_.ref_types) {
        if (rt.class_name == cls && rt.name_space == ns && rt.assembly == as) {
          found = &rt;
          break;
        }
      }
      // Tested before the lookup result, because the end marker needs no entry in ref_types.
      terminus_ = cls == "Terminus" && as == "FAKE_ASM";
      if (!terminus_) {
        if (!found || found->tree.nodes.empty()) {
          r_.Fail("managed reference of unknown type '" + cls + "'");
        }
        const TypeTree& rt = found->tree;
        std::vector<std::string> saved = std::move(ref_strings_);
        // The object's own fields may add names, so they start from an empty list.
        ref_strings_.clear();
        // Starting at 1 skips the root of the referenced type, which makes its fields direct
        // children of this struct.
        for (uint32_t c = 1; c < rt.nodes.size(); c = End(rt, c)) Node(rt, c, depth + 1);
        ref_strings_ = std::move(saved);
      }
    }
    ref_strings_.clear();
    v_.OnEndStruct(n, depth);
  }
};

}  // namespace

// Stricter than DecodeScalar: a 4-byte leaf of an unlisted type is not basic here, yet
// DecodeScalar still decodes it as unsigned.
bool IsBasicType(const TypeTreeNode& node) { return BasicOf(node.type) != Basic::kNone; }

Scalar DecodeScalar(const TypeTreeNode& node, const uint8_t* p, bool big_endian) {
  return Decode(LeafKind(node), p, big_endian);
}

void WalkObject(const SerializedFile& file, const ObjectInfo& object, ObjectVisitor& visitor) {
  const SerializedType* t = file.TypeOf(object);
  if (!t || t->tree.nodes.empty()) {
    throw FormatError("object " + std::to_string(object.path_id) + " has no type tree");
  }
  Walker w(file, file.ObjectBytes(object), visitor);
  w.Object(t->tree);
  // Leftover bytes mean that tree and data do not match. The visitor has had all its calls by
  // then, so on this error its result must be discarded.
  if (w.reader().remaining() != 0) {
    throw FormatError("object " + std::to_string(object.path_id) + ": " +
                      std::to_string(w.reader().remaining()) + " bytes left after its type tree");
  }
}

// --- Objects as trees ---------------------------------------------------------------

const Field* Field::Find(std::string_view child_name) const {
  // Looks at direct children and returns the first match; arrays can hold several children of the
  // same name.
  for (const auto& c : children) {
    if (c.name == child_name) return &c;
  }
  return nullptr;
}

namespace {

// Builds a Field tree from the visitor calls. Begin calls push the new field and end calls pop it,
// so whatever arrives in between becomes a child of the top one.
class TreeBuilder : public ObjectVisitor {
 public:
  Field root;

  void OnScalar(const TypeTreeNode& n, int depth, const Scalar& v) override {
    Field& f = Add(n, depth, Field::Kind::kScalar);
    f.scalar = v;
  }
  void OnString(const TypeTreeNode& n, int depth, std::string_view text) override {
    Add(n, depth, Field::Kind::kString).text = std::string(text);
  }
  void OnBeginStruct(const TypeTreeNode& n, int depth) override {
    stack_.push_back(&Add(n, depth, Field::Kind::kStruct));
  }
  void OnEndStruct(const TypeTreeNode&, int) override { stack_.pop_back(); }
  void OnBeginArray(const TypeTreeNode& n, const TypeTreeNode& e, int depth, uint32_t) override {
    Field& f = Add(n, depth, Field::Kind::kArray);
    f.element_type = e.type;
    stack_.push_back(&f);
  }
  void OnEndArray(const TypeTreeNode&, const TypeTreeNode&, int, uint32_t) override {
    stack_.pop_back();
  }
  void OnBasicArray(const TypeTreeNode& n, const TypeTreeNode& e, int depth, uint32_t,
                    std::span<const uint8_t> raw) override {
    Field& f = Add(n, depth, Field::Kind::kBytes);
    f.element_type = e.type;
    // The bytes are kept in the file's byte order, so a reader of multi-byte elements needs the
    // file's big_endian flag.
    f.bytes.assign(raw.begin(), raw.end());
  }
  void OnTypelessData(const TypeTreeNode& n, int depth, std::span<const uint8_t> b) override {
    Field& f = Add(n, depth, Field::Kind::kBytes);
    f.element_type = "UInt8";
    f.bytes.assign(b.begin(), b.end());
  }

 private:
  std::vector<Field*> stack_;

  Field& Add(const TypeTreeNode& n, int depth, Field::Kind kind) {
    Field* target;
    if (depth == 0 || stack_.empty()) {
      target = &root;
    } else {
      // Growing this vector may move its elements, but the stack holds no pointers to them: a
      // child that was pushed has been popped before its next sibling is added.
      stack_.back()->children.emplace_back();
      target = &stack_.back()->children.back();
    }
    target->name = n.name;
    target->type = n.type;
    target->kind = kind;
    return *target;
  }
};

}  // namespace

Field ReadObjectTree(const SerializedFile& file, const ObjectInfo& object) {
  TreeBuilder b;
  WalkObject(file, object, b);
  return std::move(b.root);
}

}  // namespace unity
