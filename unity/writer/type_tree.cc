/*
 * Builds type trees for the field shapes that Unity classes are made of, and flattens a finished
 * tree into the blob stored in a SerializedFile. The builders nest: leaves get their size from a
 * table, structs add up their children, and arrays and whatever contains them are marked -1 for
 * variable size. Sizes are worked out once, while building, so changing a node's children
 * afterwards does not update them. EncodeTypeTreeBlob then writes the nodes depth first, followed
 * by the strings they point to.
 */
#include "unity/writer/type_tree.h"

#include <map>
#include <stdexcept>

#include "unity/writer/byte_writer.h"

namespace unity::writer {

// Gives -1 for a name that is no leaf type. WriteBasic in serialized_file.cc handles the same set
// of names, so a new type has to be added in both places.
int32_t BasicSize(const std::string& type) {
  static const std::map<std::string, int32_t> kSizes = {
      {"bool", 1},   {"char", 1},           {"SInt8", 1},
      {"UInt8", 1},  {"short", 2},          {"SInt16", 2},
      {"UInt16", 2}, {"unsigned short", 2}, {"int", 4},
      {"SInt32", 4}, {"UInt32", 4},         {"unsigned int", 4},
      {"float", 4},  {"Type*", 4},          {"long long", 8},
      {"SInt64", 8}, {"UInt64", 8},         {"unsigned long long", 8},
      {"double", 8}, {"FileSize", 8}};
  auto it = kSizes.find(type);
  return it == kSizes.end() ? -1 : it->second;
}

TypeNode Basic(const std::string& type, const std::string& name, uint32_t meta_flags) {
  int32_t size = BasicSize(type);
  if (size < 0) throw std::logic_error("not a basic type: " + type);
  return TypeNode{type, name, size, 1, 0, meta_flags, {}};
}

TypeNode Struct(const std::string& type, const std::string& name, std::vector<TypeNode> children,
                uint32_t meta_flags, uint16_t version) {
  int32_t size = 0;
  for (const auto& c : children) {
    // A sum is valid only if every child has a fixed size and none is padded, since padding
    // depends on where the child lies. An int and an SInt64 give 12; one aligned UInt8 makes the
    // struct -1, and that spreads to every struct around it.
    if (c.byte_size < 0 || c.aligned()) {
      size = -1;
      break;
    }
    size += c.byte_size;
  }
  return TypeNode{type, name, size, version, 0, meta_flags, std::move(children)};
}

// The element is renamed to "data", whatever name it came with. Writers rely on this shape: the
// size first, the element second, and type flag 1 on the node.
TypeNode ArrayOf(TypeNode element, uint32_t array_flags, uint32_t size_flags) {
  element.name = "data";
  std::vector<TypeNode> kids;
  kids.push_back(Basic("int", "size", size_flags));
  kids.push_back(std::move(element));
  return TypeNode{"Array", "Array", -1, 1, 1, array_flags, std::move(kids)};
}

// With alignment in `array_flags`, the text is padded after its last character: "abc" takes 4
// bytes of count, 3 of text and 1 of padding.
TypeNode String(const std::string& name, uint32_t meta_flags, uint32_t array_flags,
                uint32_t leaf_flags) {
  TypeNode arr = ArrayOf(Basic("char", "data", leaf_flags), array_flags, leaf_flags);
  return TypeNode{"string", name, -1, 1, 0, meta_flags, {std::move(arr)}};
}

TypeNode Vector(const std::string& name, TypeNode element, uint32_t meta_flags,
                uint32_t array_flags) {
  // The count inherits the element's flags without the alignment bits, which would tell a reader
  // to expect padding of its own after the count.
  uint32_t leaf = element.meta_flags & ~(kAlignBytes | kAnyChildAligns);
  return TypeNode{
      "vector", name, -1, 1, 0, meta_flags, {ArrayOf(std::move(element), array_flags, leaf)}};
}

// The element type name "pair" is what lets WriteArray accept a record for a map, each field
// giving one key and value.
TypeNode Map(const std::string& name, TypeNode first, TypeNode second, uint32_t meta_flags) {
  first.name = "first";
  second.name = "second";
  TypeNode pair = Struct("pair", "data", {std::move(first), std::move(second)}, kAnyChildAligns);
  return TypeNode{
      "map", name, -1, 1, 0, meta_flags, {ArrayOf(std::move(pair), kAnyChildAligns, 0)}};
}

// Here the node is itself the array, with no wrapper around it, so padding after the bytes follows
// from the node's own flags. The leaves drop those bits, or each single byte would count as
// aligned.
TypeNode TypelessData(const std::string& name, uint32_t meta_flags) {
  uint32_t leaf = meta_flags & ~(kAlignBytes | kAnyChildAligns);
  std::vector<TypeNode> kids;
  kids.push_back(Basic("int", "size", leaf));
  kids.push_back(Basic("UInt8", "data", leaf));
  return TypeNode{"TypelessData", name, -1, 1, 1, meta_flags, std::move(kids)};
}

// WriteStruct recognises a reference by these two member names in this order when it is given a
// bare PathID.
TypeNode PPtr(const std::string& target, const std::string& name, uint32_t meta_flags,
              uint32_t member_flags) {
  return Struct("PPtr<" + target + ">", name,
                {Basic("int", "m_FileID", member_flags), Basic("SInt64", "m_PathID", member_flags)},
                meta_flags);
}

// Splits the comma-separated names into one float each: "x,y,z" gives three members and a size of
// 12. Alignment is removed from the members so that the size stays fixed and only the whole struct
// is padded.
static TypeNode Floats(const std::string& type, const std::string& name, const char* members,
                       uint32_t meta_flags) {
  std::vector<TypeNode> kids;
  std::string m = members;
  size_t start = 0;
  while (start < m.size()) {
    size_t end = m.find(',', start);
    // The last name has no comma after it; taking the rest of the text also moves `start` past the
    // end, which stops the loop.
    if (end == std::string::npos) end = m.size();
    kids.push_back(Basic("float", m.substr(start, end - start), meta_flags & ~kAlignBytes));
    start = end + 1;
  }
  return Struct(type, name, std::move(kids), meta_flags);
}

TypeNode Vector2f(const std::string& name, uint32_t f) {
  return Floats("Vector2f", name, "x,y", f);
}
TypeNode Vector3f(const std::string& name, uint32_t f) {
  return Floats("Vector3f", name, "x,y,z", f);
}
TypeNode Vector4f(const std::string& name, uint32_t f) {
  return Floats("Vector4f", name, "x,y,z,w", f);
}
TypeNode Quaternionf(const std::string& name, uint32_t f) {
  return Floats("Quaternionf", name, "x,y,z,w", f);
}
TypeNode ColorRGBA(const std::string& name, uint32_t f) {
  return Floats("ColorRGBA", name, "r,g,b,a", f);
}
// The member names are the keys a record value must use, and their order is that of a list value:
// {0, 0, 64, 32} sets width 64 and height 32.
TypeNode Rectf(const std::string& name, uint32_t f) {
  return Floats("Rectf", name, "x,y,width,height", f);
}

namespace {

struct Flattener {
  ByteWriter nodes{false};
  std::string strings;
  std::map<std::string, uint32_t> offsets;
  uint32_t file_version;
  int32_t index = 0;
  int32_t count = 0;

  // Gives the offset of a zero-terminated string in the blob's string section, adding it on first
  // use only. If "int" goes in first at 0, the next new string starts at 4.
  uint32_t Str(const std::string& s) {
    auto it = offsets.find(s);
    if (it != offsets.end()) return it->second;
    uint32_t off = static_cast<uint32_t>(strings.size());
    strings += s;
    strings.push_back('\0');
    offsets.emplace(s, off);
    return off;
  }

  // Writes a node ahead of its children. The level is the only record of nesting: a reader
  // rebuilds the tree from the order and the levels.
  void Add(const TypeNode& n, int level) {
    // The level is stored in one byte, so 256 would wrap to 0 and look like a second root.
    if (level > 255) throw std::logic_error("type tree too deep");
    nodes.U16(n.version);
    nodes.U8(static_cast<uint8_t>(level));
    nodes.U8(n.type_flags);
    nodes.U32(Str(n.type));
    nodes.U32(Str(n.name));
    nodes.I32(n.byte_size);
    nodes.I32(index++);
    nodes.U32(n.meta_flags);
    // Lengthens each record from 24 to 32 bytes, so a reader must know the file version to step
    // through them.
    if (file_version >= 19) nodes.U64(0);
    ++count;
    for (const auto& c : n.children) Add(c, level + 1);
  }
};

}  // namespace

std::vector<uint8_t> EncodeTypeTreeBlob(const TypeNode& root, uint32_t file_version) {
  Flattener f;
  f.file_version = file_version;
  f.Add(root, 0);
  ByteWriter out(false);
  // Both counts come first because a reader needs them to find the strings: with 24-byte records
  // and 3 nodes they start at 8 + 72 = 80.
  out.I32(f.count);
  out.I32(static_cast<int32_t>(f.strings.size()));
  out.Append(f.nodes.data());
  out.Append(f.strings);
  return out.take();
}

}  // namespace unity::writer
