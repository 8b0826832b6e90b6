// An object dump read as the tree its indentation draws: each field line is one
// field, indented with one tab per level below the class line; a block's members
// are the lines one tab deeper that follow it, up to the next line that is not
// deeper. Fields are found by their name, the first part of the line after the
// tabs ("m_Width" in "\tm_Width 4 (int)", "data" in "\t\tdata (UInt8) #0: 1 2").
//
// The readers of Texture2D and Mesh dumps use it to take each field from its own
// place in the tree, so that a value that happens to contain a field's name (a
// texture named "data") is never read as that field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bundle/dump.h"

namespace bundle {

class FieldTree {
 public:
  // The class line is the root; `dump` must outlive the tree.
  explicit FieldTree(const Lines& dump);

  static constexpr size_t kRoot = 0;

  // The fields one level below `parent`, in line order.
  std::vector<size_t> Children(size_t parent) const;
  // The first of them named `name`, or nothing.
  std::optional<size_t> Child(size_t parent, std::string_view name) const;
  // The same, following a path of names from `parent`.
  std::optional<size_t> Find(size_t parent, std::initializer_list<std::string_view> path) const;

  const std::string& Line(size_t field) const { return dump_[field]; }
  std::string_view Name(size_t field) const;

  // The field's scalar token as a whole number; throws base::DataError naming the field.
  int64_t Whole(size_t field) const;
  // As a whole number from 0 to 2^64 - 1.
  uint64_t Unsigned(size_t field) const;

  // The bytes of the "data" lines among `parent`'s members (an array of UInt8, or a
  // TypelessData written at its field's own level), appended in line order. Throws
  // DataLineError (a base::DataError) for a data line that holds no bytes.
  std::vector<uint8_t> Bytes(size_t parent) const;

 private:
  const Lines& dump_;
  std::vector<int> depth_;
};

// A "data" line that does not hold bytes in the expected form.
class DataLineError : public base::DataError {
 public:
  using base::DataError::DataError;
};

// Appends the bytes of one "data" line of a dump, such as
// "\t\tdata (UInt8) #0: 1 2 3". The bytes are the text after the first ": ", up to
// a second ": " if there is one, split at every single blank; each piece is a
// decimal number from 0 to 255 (digits only), with tabs, carriage returns and the
// line end around it ignored. An empty piece (two blanks in a row, a blank at the
// end) is no number. Throws DataLineError for a line without ": " or a piece
// that is no number from 0 to 255; `out` may then hold part of the line.
void AppendDataLine(std::string_view line, std::vector<uint8_t>& out);

}  // namespace bundle
