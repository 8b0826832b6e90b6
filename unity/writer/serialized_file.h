// Building a SerializedFile (the CAB file inside a bundle) from a description.
//
// Every object is serialized through its class's type tree, which the file
// stores too. Objects keep the order of the description; their data is
// aligned to 8 bytes and the data section to 16, as Unity writes them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "unity/writer/builtin_types.h"
#include "unity/writer/errors.h"
#include "unity/writer/value.h"

namespace unity::writer {

struct ObjectDesc {
  int64_t path_id = 0;            // not 0, unique in the file
  std::string class_name;         // a built-in class (BuiltinClassNames)
  std::string script;             // MonoBehaviour only: "" or "PaintingLayer"
  std::optional<ClassType> type;  // overrides class_name/script when set
  Value fields;                   // a record; fields left out are written as zero
};

struct ExternalRef {
  std::string path;                // e.g. "archive:/CAB-<hash>/CAB-<hash>"
  std::array<uint8_t, 16> guid{};  // as stored: Unity prints each byte low nibble first
  int32_t type = 0;
};

struct SerializedFileDesc {
  uint32_t version = 17;      // 17 or 22
  std::string unity_version;  // "" : "2017.4.37f1" for 17, "2022.1.20f1" for 22
  int32_t target_platform = 13;
  std::vector<ExternalRef> externals;
  std::vector<ObjectDesc> objects;
};

// Writes the value of one field (and all below it) as the type tree says.
// `where` names the field in error messages.
class ByteWriter;
void SerializeValue(const TypeNode& node, const Value& value, ByteWriter& out,
                    const std::string& where);

// The SerializedFile's bytes. Throws WriterError for a description that the
// type trees cannot hold (unknown class or field, a value out of its type's
// range, duplicate or zero PathIDs).
std::vector<uint8_t> BuildSerializedFile(const SerializedFileDesc& desc);

// The default Unity version text for a SerializedFile version.
std::string DefaultUnityVersion(uint32_t file_version);

}  // namespace unity::writer
