// The text form of a SerializedFile, as binary2text writes it.
//
//   External References
//   path(1): "archive:/CAB-x/CAB-x" GUID: 00000000000000000000000000000000 Type: 0
//   (two empty lines)
//   ID: <PathID> (ClassID: <id>) <ClassName>
//   <one line per field, one tab per level>
//   (empty line)
//
// Field lines: scalars `name value (type)`; strings `name "text" (string)`; structs
// `name  (Type)` (two spaces) with members below, except Vector2f, Vector3f,
// Vector4f, Quaternionf and ColorRGBA, which print inline as `name (x y z) (Type)`;
// arrays and maps `name  (vector)`, `size N (int)`, then each element as
// `data  (Type)` with its members below, and one empty line after a non-empty array
// of structured elements; arrays of basic values and TypelessData as `size N (int)`
// then `data (Type) #<first index>: v v ...`, 25 values a line (TypelessData without
// a head line). Booleans print as 0/1, floats as the shortest text that reads back to
// the same value. Line ends are "\n".
#pragma once

#include <cstdio>
#include <string>

#include "unity/serialized_file.h"

namespace unity {

// Writes the whole dump of `file` to `out`. Raises FormatError for objects that do
// not fit their type trees, std::runtime_error when writing fails.
void WriteTextDump(const SerializedFile& file, std::FILE* out);
// The same, written to a file descriptor in large chunks, without stdio.
void WriteTextDump(const SerializedFile& file, int fd);

// The dump as a string (for tests and small files).
std::string TextDump(const SerializedFile& file);

}  // namespace unity
