/*
 * Measures the tab depth of each dump line once, then answers questions about members by scanning
 * forward from their parent. A field is simply its line index, valid in both the dump and the
 * depth list, so the dump must keep its lines unchanged while the tree is in use. Lookups compare
 * whole names within one level; single numbers are then read by the dump's own line readers, and
 * byte arrays by AppendDataLine.
 */
#include "bundle/field_tree.h"

#include <cstring>

namespace bundle {
namespace {

// The blank is left out because it separates the pieces.
bool IsSpaceAround(char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string Shown(std::string_view text) {
  // Data lines can be very long, so a message shows just the first 40 characters.
  constexpr size_t kShown = 40;
  std::string s(text.substr(0, kShown));
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  if (text.size() > kShown) s += "...";
  return s;
}

[[noreturn]] void BadPiece(std::string_view line, std::string_view piece) {
  throw DataLineError("data line \"" + Shown(line) + "\": \"" + Shown(piece) +
                      "\" is no number from 0 to 255");
}

}  // namespace

FieldTree::FieldTree(const Lines& dump) : dump_(dump) {
  depth_.reserve(dump.size());
  for (const std::string& line : dump) {
    const size_t tabs = line.find_first_not_of('\t');
    // A line of nothing but tabs counts as that many levels deep.
    depth_.push_back(static_cast<int>(tabs == std::string::npos ? line.size() : tabs));
  }
}

std::vector<size_t> FieldTree::Children(size_t parent) const {
  std::vector<size_t> out;
  // This also covers an empty dump, where even kRoot is out of range.
  if (parent >= dump_.size()) return out;
  const int own = depth_[parent];
  for (size_t i = parent + 1; i < dump_.size() && depth_[i] > own; ++i) {
    if (depth_[i] == own + 1) out.push_back(i);
  }
  return out;
}

std::optional<size_t> FieldTree::Child(size_t parent, std::string_view name) const {
  if (parent >= dump_.size()) return std::nullopt;
  const int own = depth_[parent];
  for (size_t i = parent + 1; i < dump_.size() && depth_[i] > own; ++i) {
    if (depth_[i] == own + 1 && Name(i) == name) return i;
  }
  return std::nullopt;
}

std::optional<size_t> FieldTree::Find(size_t parent,
                                      std::initializer_list<std::string_view> path) const {
  // An empty path returns parent itself, without a check that such a line exists.
  std::optional<size_t> at = parent;
  for (std::string_view name : path) {
    at = Child(*at, name);
    if (!at) return std::nullopt;
  }
  return at;
}

std::string_view FieldTree::Name(size_t field) const {
  std::string_view line = dump_[field];
  line.remove_prefix(std::min(line.size(), static_cast<size_t>(depth_[field])));
  const size_t end = line.find_first_of(" \n\r");
  return line.substr(0, end);
}

int64_t FieldTree::Whole(size_t field) const {
  try {
    return WholeField(dump_[field]);
  } catch (const base::DataError& e) {
    throw base::DataError("field " + std::string(Name(field)) + ": " + e.what());
  }
}

uint64_t FieldTree::Unsigned(size_t field) const {
  try {
    return UnsignedField(dump_[field]);
  } catch (const base::DataError& e) {
    throw base::DataError("field " + std::string(Name(field)) + ": " + e.what());
  }
}

std::vector<uint8_t> FieldTree::Bytes(size_t parent) const {
  std::vector<uint8_t> out;
  const std::vector<size_t> members = Children(parent);
  size_t chars = 0;
  for (size_t i : members) chars += dump_[i].size();
  // This is only a starting capacity: a one-digit byte takes two characters, so out may still
  // grow.
  out.reserve(chars / 4);  // "255 " at most four characters a byte
  for (size_t i : members) {
    if (Name(i) == "data") AppendDataLine(dump_[i], out);
  }
  return out;
}

void AppendDataLine(std::string_view line, std::vector<uint8_t>& out) {
  const size_t colon = line.find(": ");
  if (colon == std::string_view::npos) {
    throw DataLineError("data line without \": \": \"" + Shown(line) + "\"");
  }
  std::string_view text = line.substr(colon + 2);
  if (const size_t second = text.find(": "); second != std::string_view::npos) {
    text = text.substr(0, second);
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const void* blank = std::memchr(p, ' ', static_cast<size_t>(end - p));
    const char* const piece_end = blank ? static_cast<const char*>(blank) : end;
    const char* c = p;
    while (c < piece_end && IsSpaceAround(*c)) ++c;
    const char* const digits = c;
    unsigned value = 0;
    while (c < piece_end && *c >= '0' && *c <= '9') {
      value = value * 10 + static_cast<unsigned>(*c - '0');
      // Testing after every digit keeps value below 2560, so a long run of digits cannot overflow
      // it. Leading zeros are accepted.
      if (value > 255) BadPiece(line, std::string_view(p, piece_end - p));
      ++c;
    }
    const bool has_digits = c > digits;
    while (c < piece_end && IsSpaceAround(*c)) ++c;
    // The second test catches anything left after the number, as in "12x".
    if (!has_digits || c != piece_end) BadPiece(line, std::string_view(p, piece_end - p));
    out.push_back(static_cast<uint8_t>(value));
    if (piece_end == end) break;
    // If a blank ends the text, p now equals end, and the next round meets an empty piece and
    // throws.
    p = piece_end + 1;
  }
}

}  // namespace bundle
