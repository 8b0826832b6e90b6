// Reading a Texture2D from its object dump: its size, its format number and the
// bytes of its pixels, inline in the dump or in the bundle's resource file.
//
// The fields are taken from their own places in the dump (see field_tree.h):
//   m_Width, m_Height           whole numbers; 0 when missing
//   m_TextureFormat             Unity's format number; nothing when missing
//   size / data (top level)     the inline pixel bytes ("image data", which
//                               binary2text writes without a head line)
//   m_StreamData offset, size   where the bytes lie in the resource file (".resS"),
//                               0 when missing; path is the file inside the bundle
// Decoding the bytes is left to the caller (texture/).
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "bundle/dump.h"

namespace bundle {

struct TextureFields {
  int64_t width = 0;
  int64_t height = 0;
  std::optional<int> format;  // m_TextureFormat
  uint64_t offset = 0;        // m_StreamData
  uint64_t size = 0;
  std::string path;
};

// Throws base::DataError when a value is not a number of its kind (a format number
// outside the int range included).
TextureFields ReadTextureFields(const Lines& texture_dump);

// The inline pixel bytes: the top-level "data" lines, in order. Throws
// DataLineError (field_tree.h) for a data line that holds no bytes.
std::vector<uint8_t> InlineTextureBytes(const Lines& texture_dump);

// Up to `size` bytes of `file` from byte `offset`: fewer when the file ends first,
// none when it ends before `offset`. Throws base::DataError on a read error.
std::vector<uint8_t> ReadByteRange(std::istream& file, uint64_t offset, uint64_t size);

// A texture's fields and pixel bytes.
struct Texture2D {
  TextureFields fields;
  std::vector<uint8_t> bytes;
};

// The texture whose dump is `<folder>/<pathId>.txt`. Its bytes come from the open
// resource file when one is given and the dump's stream size is not 0, else from
// the dump's inline data. Throws base::DataError for a missing dump or a field that
// does not read, and when the stream names bytes but no resource file is given.
Texture2D ReadTexture2D(const std::string& folder, const std::string& pathId, std::istream* resS);
// The same from the texture's dump already read (`pathId` names it in errors).
Texture2D ReadTexture2D(const Lines& dump, const std::string& pathId, std::istream* resS);

}  // namespace bundle
