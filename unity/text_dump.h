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
// `data  (Type)` with its members below, and one empty line after an array of
// structured elements (also an empty one); arrays of basic values and TypelessData as `size N
// (int)` then `data (Type) #<first index>: v v ...`, 25 values a line (TypelessData without a head
// line). Booleans print as 0/1, floats as the shortest text that reads back to the same value. Line
// ends are "\n". Text from the file (strings, names, types, paths) prints as it is, except that a
// line feed or carriage return in it prints as \x0A or \x0D: no text of the file can begin a line
// of its own.
//
// A dump is bounded by its file: past 64 bytes of text per byte of the file plus an
// allowance, 64 MiB unless the caller gives less (a file made to expand, say a long
// type name on many empty elements), it raises FormatError. The text is counted
// before any of it is made, so a dump that passes the bound is refused having
// written nothing and holding no more than a small scratch area; one that fits is
// written in chunks of about 1 MiB, also inside a long array.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/large_buffer.h"
#include "unity/serialized_file.h"

namespace unity {

// The allowance of the bound above that the tools use.
inline constexpr uint64_t kDumpAllowance = uint64_t{64} << 20;

// Writes the whole dump of `file` to `out`. Raises FormatError for objects that do
// not fit their type trees, std::runtime_error when writing fails.
void WriteTextDump(const SerializedFile& file, std::FILE* out);
// The same, written to a file descriptor in large chunks, without stdio.
void WriteTextDump(const SerializedFile& file, int fd);

// The whole dump in one buffer of its length, made in place after the count (no
// chunks, no copy): the in-process reader splits it from there.
base::LargeBuffer TextDumpBuffer(const SerializedFile& file,
                                 uint64_t allowance = kDumpAllowance);

// The dump as a string (for tests and small files). A smaller `allowance` makes a
// file that expands fail sooner (the fuzzer gives 1 MiB).
std::string TextDump(const SerializedFile& file, uint64_t allowance = kDumpAllowance);

}  // namespace unity
