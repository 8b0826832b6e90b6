// SerializedFile (the CAB-<hash> files inside bundles), versions 14 to 22.
//
// Header: big-endian metadata size, file size, version and data offset (32-bit;
// from version 22 they are repeated as 32-bit metadata size and 64-bit file size and
// data offset after the endianness byte). Metadata, in the file's endianness: unity
// version, target platform, whether type trees are present, the types (with their
// type trees: node records plus a string buffer whose offsets with the high bit set
// point into Unity's common string table), the object table, script types,
// externals, reference types (version 20 on) and user information.
//
// Contract: every count, offset and size is checked against the bytes present;
// anything out of range raises FormatError. Objects are read lazily, through their
// type trees, by WalkObject.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/large_buffer.h"
#include "unity/error.h"

namespace unity {

// Node metaFlag bit: the stream is aligned to 4 bytes after this node.
inline constexpr uint32_t kAlignAfter = 0x4000;

struct TypeTreeNode {
  std::string type;
  std::string name;
  int32_t byte_size = 0;  // -1 when variable
  int32_t index = 0;
  uint32_t meta_flags = 0;
  uint16_t version = 0;
  uint8_t level = 0;
  uint8_t type_flags = 0;  // bit 0: array
  uint64_t ref_type_hash = 0;

  bool is_array() const { return (type_flags & 1) != 0; }
  bool aligned() const { return (meta_flags & kAlignAfter) != 0; }
};

// Nodes in depth-first order; the children of node i are the following nodes whose
// level is one deeper, up to the next node at level <= nodes[i].level.
struct TypeTree {
  std::vector<TypeTreeNode> nodes;
  // For each node, the index one past its last descendant.
  std::vector<uint32_t> subtree_end;
};

struct SerializedType {
  int32_t class_id = 0;
  bool stripped = false;
  int16_t script_type_index = -1;
  std::array<uint8_t, 16> script_id{};
  std::array<uint8_t, 16> old_type_hash{};
  TypeTree tree;                      // empty when the file has no type trees
  std::vector<int32_t> dependencies;  // version 21+, ordinary types
  std::string class_name;             // version 21+, reference types
  std::string name_space;
  std::string assembly;
};

struct ObjectInfo {
  int64_t path_id = 0;
  uint64_t byte_start = 0;  // absolute offset in the file
  uint32_t byte_size = 0;
  int32_t type_index = -1;  // into SerializedFile::types, -1 when unknown
  int32_t class_id = 0;
};

struct ScriptType {
  int32_t file_index = 0;
  int64_t path_id = 0;
};

struct External {
  std::string temp_empty;
  std::array<uint8_t, 16> guid{};
  int32_t type = 0;
  std::string path;
};

struct SerializedFile {
  uint32_t version = 0;
  bool big_endian = false;
  uint64_t metadata_size = 0;
  uint64_t file_size = 0;
  uint64_t data_offset = 0;
  std::string unity_version;
  int32_t platform = 0;
  bool has_type_trees = false;
  std::vector<SerializedType> types;
  std::vector<ObjectInfo> objects;
  std::vector<ScriptType> scripts;
  std::vector<External> externals;
  std::vector<SerializedType> ref_types;
  std::string user_info;
  // The whole file; objects are read from here.
  std::shared_ptr<const base::LargeBuffer> data;

  std::span<const uint8_t> ObjectBytes(const ObjectInfo& object) const;
  // The object's type, or nullptr.
  const SerializedType* TypeOf(const ObjectInfo& object) const;
  // The class name of the object: its type tree's root type, else a name from
  // Unity's class-ID table, else "Object".
  std::string ClassName(const ObjectInfo& object) const;
};

// Parses the header and metadata. Raises FormatError.
SerializedFile ParseSerializedFile(base::LargeBuffer data);
SerializedFile ParseSerializedFile(std::span<const uint8_t> data);  // copies the bytes

// Unity's common string table, as one buffer of NUL-terminated strings; type tree
// string offsets with the high bit set index into it.
std::string_view CommonStrings();

// The name of a well-known class ID, or empty.
std::string_view ClassIdName(int32_t class_id);

// One scalar value read through a type tree.
struct Scalar {
  enum class Kind { kBool, kSigned, kUnsigned, kFloat, kDouble };
  Kind kind = Kind::kSigned;
  int64_t i = 0;   // kSigned
  uint64_t u = 0;  // kBool, kUnsigned
  float f = 0;     // kFloat
  double d = 0;    // kDouble
};

// Receives an object's fields in order as WalkObject reads them. `depth` is 0 for
// the object's root, 1 for its fields, and so on.
class ObjectVisitor {
 public:
  virtual ~ObjectVisitor() = default;
  virtual void OnScalar(const TypeTreeNode& node, int depth, const Scalar& value) = 0;
  virtual void OnString(const TypeTreeNode& node, int depth, std::string_view text) = 0;
  // A structure: its members follow, one level deeper, then OnEndStruct.
  virtual void OnBeginStruct(const TypeTreeNode& node, int depth) = 0;
  virtual void OnEndStruct(const TypeTreeNode& node, int depth) = 0;
  // An array (vector, map, staticvector, a bare Array node...) whose elements are not
  // basic scalars: `size` elements follow, each reported with the element node at
  // depth + 1, then OnEndArray.
  virtual void OnBeginArray(const TypeTreeNode& node, const TypeTreeNode& element, int depth,
                            uint32_t size) = 0;
  virtual void OnEndArray(const TypeTreeNode& node, const TypeTreeNode& element, int depth,
                          uint32_t size) = 0;
  // An array of basic scalars (element: the `data` node), reported at once: `raw`
  // holds size * element.byte_size bytes in the file's byte order.
  virtual void OnBasicArray(const TypeTreeNode& node, const TypeTreeNode& element, int depth,
                            uint32_t size, std::span<const uint8_t> raw) = 0;
  // TypelessData (raw bytes, such as a texture's pixels).
  virtual void OnTypelessData(const TypeTreeNode& node, int depth,
                              std::span<const uint8_t> bytes) = 0;
};

// Reads one object through its type tree. Raises FormatError when the object's bytes
// do not fit its tree (reads past its end), when it has no type tree, or when a
// managed reference names a type the file does not hold.
void WalkObject(const SerializedFile& file, const ObjectInfo& object, ObjectVisitor& visitor);

// Reads a scalar of `kind` and byte size from raw bytes in the file's byte order.
Scalar DecodeScalar(const TypeTreeNode& node, const uint8_t* p, bool big_endian);

// True when the node is a basic scalar type (bool, ints, floats, char).
bool IsBasicType(const TypeTreeNode& node);

// An object's fields as a tree, for callers that want values rather than events.
struct Field {
  enum class Kind { kScalar, kString, kStruct, kArray, kBytes };
  std::string name;
  std::string type;
  Kind kind = Kind::kStruct;
  Scalar scalar;                // kScalar
  std::string text;             // kString
  std::vector<uint8_t> bytes;   // kBytes: TypelessData, or an array of basic scalars
                                // (raw, in the file's byte order)
  std::string element_type;     // kArray and kBytes: the element's type
  std::vector<Field> children;  // kStruct: members; kArray: elements

  const Field* Find(std::string_view child_name) const;
};

Field ReadObjectTree(const SerializedFile& file, const ObjectInfo& object);

}  // namespace unity
