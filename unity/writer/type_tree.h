// Type trees as a SerializedFile stores them, and the helpers that build them.
//
// A TypeNode is one field: its type name, field name, fixed byte size (-1 when
// variable), version, type flags (1 for an array) and meta flags (0x4000: the
// stream is aligned to 4 bytes after the field). Structs are computed sizes of
// their children. The builders below reproduce the node shapes that Unity
// writes (a string is an Array of char, a vector holds an Array of size + data).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace unity::writer {

inline constexpr uint32_t kAlignBytes = 0x4000;
inline constexpr uint32_t kAnyChildAligns = 0x8000;

struct TypeNode {
  std::string type;
  std::string name;
  int32_t byte_size = -1;
  uint16_t version = 1;
  uint8_t type_flags = 0;  // 1: array
  uint32_t meta_flags = 0;
  std::vector<TypeNode> children;

  bool aligned() const { return (meta_flags & kAlignBytes) != 0; }
  bool is_array() const { return (type_flags & 1) != 0; }
};

// Basic types with their sizes (int, float, bool, UInt8, SInt64, ...).
TypeNode Basic(const std::string& type, const std::string& name, uint32_t meta_flags = 0);
// A struct; its byte size is the sum of its children's when all are fixed.
TypeNode Struct(const std::string& type, const std::string& name, std::vector<TypeNode> children,
                uint32_t meta_flags = 0, uint16_t version = 1);
// string: Array of char, aligned after the characters.
TypeNode String(const std::string& name, uint32_t meta_flags = kAnyChildAligns,
                uint32_t array_flags = kAlignBytes | 1, uint32_t leaf_flags = 1);
// An Array node (size + data), as inside vector, map, staticvector.
TypeNode ArrayOf(TypeNode element, uint32_t array_flags, uint32_t size_flags);
// vector<element>: the Array is aligned after it when array_flags has kAlignBytes.
TypeNode Vector(const std::string& name, TypeNode element, uint32_t meta_flags = kAnyChildAligns,
                uint32_t array_flags = kAlignBytes);
// map of pair<first, second>.
TypeNode Map(const std::string& name, TypeNode first, TypeNode second,
             uint32_t meta_flags = kAnyChildAligns);
// TypelessData: a byte array written as one blob, aligned after it.
TypeNode TypelessData(const std::string& name, uint32_t meta_flags = kAlignBytes | 1);
// PPtr<target>: m_FileID (int) and m_PathID (SInt64).
TypeNode PPtr(const std::string& target, const std::string& name, uint32_t meta_flags = 0,
              uint32_t member_flags = 0);
// Inline vectors and rectangles of floats.
TypeNode Vector2f(const std::string& name, uint32_t meta_flags = 0);
TypeNode Vector3f(const std::string& name, uint32_t meta_flags = 0);
TypeNode Vector4f(const std::string& name, uint32_t meta_flags = 0);
TypeNode Quaternionf(const std::string& name, uint32_t meta_flags = 0);
TypeNode ColorRGBA(const std::string& name, uint32_t meta_flags = 0);
TypeNode Rectf(const std::string& name, uint32_t meta_flags = 0);

// The byte size of a basic type, or -1 when the name is not one.
int32_t BasicSize(const std::string& type);

// The type tree in the blob form of SerializedFile version 12 and later
// (node count, string buffer size, nodes, strings), little-endian. All strings
// go to the local buffer. Version 19 and later add a 64-bit hash per node.
std::vector<uint8_t> EncodeTypeTreeBlob(const TypeNode& root, uint32_t file_version);

}  // namespace unity::writer
