// Object dumps and the line lookups through which every reader gets at them.
//
// An object dump is the file `<PathID>.txt` in the cache folder of one unpacked
// bundle: line 0 is the class line (the class name), lines 1.. the object's field
// lines without empty lines. Field lines are indented with tabs and their parts
// separated by single spaces:
//   scalar   "\t\tm_PathID -123 (SInt64)"        -> ScalarToken "-123"
//   text     "\tm_Name \"face\" (string)"        -> QuotedValue "face"
//   vector   "\tm_Pivot (0.5 0.5) (Vector2f)"    -> VectorValue {0.5, 0.5}
//   block    "\ttexture  (PPtr<Texture2D>)"      -> ScalarToken "" (two spaces)
//   element  "\t\tdata  (PPtr<Transform>)" with its "m_PathID" line two below.
//
// Lines are held with their line end ("\n"); ReadDump turns a CR LF end into "\n",
// so dumps read from disk compare equal whatever their line ends. The last line of
// a file may lack a line end.
//
// Every failure throws DataError: a dump that does not exist, a line without the
// part a lookup cuts out, a whole number or decimal that does not read as one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/data_error.h"
#include "base/decimal.h"

namespace bundle {

using Lines = std::vector<std::string>;

// All lines of a file, each with its line end ("\r\n" read as "\n").
Lines ReadDump(const std::filesystem::path& file);
// The object dump `<folder>/<pathId>.txt`.
Lines ReadObjectDump(const std::string& folder, const std::string& pathId);
// Its path text, joined with "/".
std::string ObjectDumpPath(const std::string& folder, const std::string& pathId);

// The class line (line 0) of the object dump at `file` without its line end
// ("Mesh", "RectTransform"), reading only that line (a texture's dump runs to many
// megabytes). Throws as ReadDump does.
std::string ClassLine(const std::filesystem::path& file);

// Whether key occurs in line anywhere (case-sensitive, no word boundaries).
bool Contains(std::string_view line, std::string_view key);
// Whether the class line (line 0) contains className; false for an empty dump.
bool IsClass(const Lines& dump, std::string_view className);
// IsClass of the object dump `<folder>/<pathId>.txt`, reading only its ClassLine.
// Throws as ReadObjectDump does.
bool ObjectIsClass(const std::string& folder, const std::string& pathId,
                   std::string_view className);

// The second field of the line split at every single space (tabs belong to the
// first field; two spaces give an empty token; with one space the token runs to
// the end, line end included). Throws when the line holds no space.
std::string ScalarToken(std::string_view line);
// The text between the first and second double quote (with one quote: everything
// after it, line end included). Throws when the line holds no double quote.
std::string QuotedValue(std::string_view line);
// The numbers in the line's first parentheses: the text after the first "(" up to
// the first ")" or the next "(" (or the end), split at single spaces, each read as
// an exact decimal. Throws when there is no "(" or a part is not a number.
std::vector<base::Decimal> VectorValue(std::string_view line);
// A scalar token read as a whole number: optional sign and decimal digits,
// surrounding white space (such as the line end) ignored. Throws otherwise.
int64_t WholeNumber(std::string_view token);

// Typed readers of a field line's scalar token, blanks around it (such as the line
// end) ignored. Each throws when the line has no scalar token or the token does not
// read as its kind:
// a whole number of 64 bits (WholeNumber);
int64_t WholeField(std::string_view line);
// digits alone (no sign), up to 64 bits: a byte count or offset;
uint64_t UnsignedField(std::string_view line);
// an exact decimal;
base::Decimal DecimalField(std::string_view line);
// an exact decimal rounded half to even to a whole number.
int64_t RoundedField(std::string_view line);

// The position of the first line of dump identical to line (line end included).
// Throws when no line is identical.
size_t LinePosition(const Lines& dump, std::string_view line);
// The n lines after line's position (fewer at the end of the dump).
std::span<const std::string> Window(const Lines& dump, std::string_view line, size_t n);
// The scalar tokens of the lines in line's two-line window that contain
// "m_PathID", in order (empty when none does).
std::vector<std::string> ReferenceLookup(const Lines& dump, std::string_view line);
// When line contains "m_PathID" and the line two above its position contains
// "data": its scalar token. Otherwise nothing (always nothing at positions 0, 1).
std::optional<std::string> ElementReference(const Lines& dump, std::string_view line);
// The scalar tokens of every line of a GameObject's dump that contains "m_PathID",
// in line order.
std::vector<std::string> ComponentReferences(const Lines& gameObjectDump);

// On the bundle info object ("1.txt"):
// The scalar token of the first "m_PathID" line after the first "m_Container"
// line; "0" when there is none.
std::string MainObject(const Lines& info);
// For the "m_Dependencies" line (one between "m_Container" and the main object's
// "m_PathID" line is not taken): the count N is the whole number on the next line;
// each of the N lines after it holds a quoted "folder/name/..."; the name is the
// part after the first "/" up to the next "/" or the end. A quoted value without
// "/" that is a CAB name (IsCabName) is the name as it stands. Throws when a quoted
// value is of neither form, or the count line is missing or not a number.
std::vector<std::string> DependencyNames(const Lines& info);
// Whether `name` is a CAB name: "cab-" and 32 hexadecimal digits, in any letter
// case, as current bundles name the serialized file of a bundle they depend on.
bool IsCabName(std::string_view name);
// The element references of the info object, in line order.
std::vector<std::string> PreloadElements(const Lines& info);

}  // namespace bundle
