/*
 * Turns a texture's object dump into fields and pixel bytes. The fields come first, since the
 * stream size among them decides whether the bytes are parsed from the dump or read from the
 * caller's resource stream. Reading moves that stream's position, so threads must not share one at
 * once.
 */
#include "bundle/texture2d.h"

#include <algorithm>
#include <climits>

#include "bundle/field_tree.h"

namespace bundle {

TextureFields ReadTextureFields(const Lines& dump) {
  const FieldTree tree(dump);
  TextureFields f;
  if (const auto w = tree.Child(FieldTree::kRoot, "m_Width")) f.width = tree.Whole(*w);
  if (const auto h = tree.Child(FieldTree::kRoot, "m_Height")) f.height = tree.Whole(*h);
  if (const auto fmt = tree.Child(FieldTree::kRoot, "m_TextureFormat")) {
    const int64_t v = tree.Whole(*fmt);
    // Checked before the cast, which would otherwise narrow 4294967300 to 4, a different format.
    if (v < INT_MIN || v > INT_MAX) {
      throw base::DataError("texture format " + std::to_string(v) + " is out of range");
    }
    f.format = static_cast<int>(v);
  }
  if (const auto stream = tree.Child(FieldTree::kRoot, "m_StreamData")) {
    if (const auto o = tree.Child(*stream, "offset")) f.offset = tree.Unsigned(*o);
    if (const auto s = tree.Child(*stream, "size")) f.size = tree.Unsigned(*s);
    if (const auto p = tree.Child(*stream, "path")) f.path = QuotedValue(tree.Line(*p));
  }
  return f;
}

std::vector<uint8_t> InlineTextureBytes(const Lines& dump) {
  return FieldTree(dump).Bytes(FieldTree::kRoot);
}

std::vector<uint8_t> ReadByteRange(std::istream& file, uint64_t offset, uint64_t size) {
  // An earlier failed read leaves failbit set, which would make the seek and tellg below fail.
  file.clear();
  file.seekg(0, std::ios::end);
  const std::streamoff length = file.tellg();
  if (length < 0) throw base::DataError("cannot read the resource file");
  // Comparing first keeps the unsigned subtraction from wrapping. With length 100 and size 20,
  // offset 90 yields 10 bytes and offset 120 none; a huge size allocates no more than the file
  // holds.
  const uint64_t available =
      offset < static_cast<uint64_t>(length) ? static_cast<uint64_t>(length) - offset : 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min(size, available)));
  if (bytes.empty()) return bytes;
  file.seekg(static_cast<std::streamoff>(offset));
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The count was already cut to the file's length, so a short read here is an error.
  if (file.gcount() != static_cast<std::streamsize>(bytes.size())) {
    throw base::DataError("cannot read the resource file");
  }
  return bytes;
}

Texture2D ReadTexture2D(const std::string& folder, const std::string& pathId, std::istream* resS) {
  return ReadTexture2D(ReadObjectDump(folder, pathId), pathId, resS);
}

Texture2D ReadTexture2D(const Lines& dump, const std::string& pathId, std::istream* resS) {
  Texture2D t;
  t.fields = ReadTextureFields(dump);
  if (t.fields.size == 0) {
    t.bytes = InlineTextureBytes(dump);
  } else if (resS) {
    // May return fewer bytes than fields.size.
    t.bytes = ReadByteRange(*resS, t.fields.offset, t.fields.size);
  } else {
    throw base::DataError("texture " + pathId + " keeps its pixels in " + t.fields.path +
                       ", which was not unpacked");
  }
  return t;
}

}  // namespace bundle
