/*
 * Reads text dumps of bundle objects into lines and picks values out of them by position and
 * substring, without a full parser. ReadDump yields the lines; ScalarToken, QuotedValue and
 * VectorValue cut a value out of one line, and the number fields build on ScalarToken. The
 * functions at the end scan a whole dump for references, the main object and dependency names.
 * Unreadable files and malformed values surface as DataError, while a reference that is simply
 * absent gives an empty result or "0".
 */
#include "bundle/dump.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "base/file_io.h"
#include "base/path_text.h"
#include "base/text.h"
#include "bundle/path_id.h"

namespace bundle {

namespace {

std::string Quote(std::string_view line) {
  // Line ends are dropped so that the quoted line stays on one line inside an error message.
  std::string s(line);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return "\"" + s + "\"";
}

// The text after the first `mark` of the line up to the next one (or the line's end).
std::string AfterMark(std::string_view line, char mark, const char* what) {
  // With a space as the mark, "m_PathID 77 (SInt64)" gives "77". Without a second mark the rest of
  // the line is returned, including its line end.
  size_t first = line.find(mark);
  if (first == std::string_view::npos)
    throw base::DataError(std::string("no ") + what + " in line " + Quote(line));
  std::string_view rest = line.substr(first + 1);
  size_t second = rest.find(mark);
  return std::string(second == std::string_view::npos ? rest : rest.substr(0, second));
}

[[noreturn]] void ThrowUnreadable(const base::IoError& e) {
  throw base::DataError(std::string("object dump not found or unreadable: ") + e.what());
}

}  // namespace

// Every line keeps a '\n', and "\r\n" is reduced to it, so that equal lines compare equal
// whichever line end the file uses. An empty file gives no lines.
Lines ReadDump(const std::filesystem::path& file) {
  const base::LargeBuffer bytes = [&] {
    try {
      return base::ReadFile(file);
    } catch (const base::IoError& e) {
      ThrowUnreadable(e);
    }
  }();
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Lines lines;
  size_t start = 0;
  while (start < data.size()) {
    size_t nl = data.find('\n', start);
    // A last line without a line end is kept exactly as it stands, with no '\n' added.
    if (nl == std::string::npos) {
      lines.emplace_back(data.substr(start));
      break;
    }
    size_t end = nl;
    if (end > start && data[end - 1] == '\r') --end;
    std::string line(data.substr(start, end - start));
    line += '\n';
    lines.push_back(std::move(line));
    start = nl + 1;
  }
  return lines;
}

// Accepts an optional minus and then at least one ASCII digit: "-12" passes, while "", "-" and
// "+5" do not. The size of the number is not checked.
bool IsPathId(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A PathID read from a dump becomes a file name here: only a decimal number may, so
// that no text of a dump (a forged line) can name a file elsewhere. Anything else
// throws DataError.
std::string ObjectDumpPath(const std::string& folder, const std::string& pathId) {
  if (!IsPathId(pathId)) throw base::DataError("PathID is not a decimal number: " + Quote(pathId));
  return folder + "/" + pathId + ".txt";
}

Lines ReadObjectDump(const std::string& folder, const std::string& pathId) {
  return ReadDump(base::PathFromUtf8(ObjectDumpPath(folder, pathId)));
}

bool Contains(std::string_view line, std::string_view key) {
  return line.find(key) != std::string_view::npos;
}

// Only the first line is looked at, and as a substring, so a longer class name that contains
// className matches as well.
bool IsClass(const Lines& dump, std::string_view className) {
  return !dump.empty() && Contains(dump.front(), className);
}

// Reads just the first line, which spares loading a large dump when only the class is wanted. The
// line end is removed, '\n' before '\r', since "\r\n" ends in that order.
std::string ClassLine(const std::filesystem::path& file) {
  std::string line;
  try {
    line = base::ReadFirstLine(file);
  } catch (const base::IoError& e) {
    ThrowUnreadable(e);
  }
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool ObjectIsClass(const std::string& folder, const std::string& pathId,
                   std::string_view className) {
  return Contains(ClassLine(base::PathFromUtf8(ObjectDumpPath(folder, pathId))), className);
}

std::string ScalarToken(std::string_view line) { return AfterMark(line, ' ', "scalar token"); }

std::string QuotedValue(std::string_view line) { return AfterMark(line, '"', "quoted value"); }

// Takes the numbers between the first '(' and the next bracket of either kind, or the line's end:
// "(0.5 1)" gives 0.5 and 1. Empty brackets hold one empty field and therefore throw.
std::vector<base::Decimal> VectorValue(std::string_view line) {
  size_t open = line.find('(');
  if (open == std::string_view::npos)
    throw base::DataError("no vector value in line " + Quote(line));
  std::string_view inner = line.substr(open + 1);
  inner = inner.substr(0, std::min(inner.find(')'), inner.find('(')));
  std::vector<base::Decimal> out;
  size_t start = 0;
  for (;;) {
    size_t sp = inner.find(' ', start);
    std::string_view field = inner.substr(start, sp == std::string_view::npos ? sp : sp - start);
    auto d = base::Decimal::TryParse(field);
    // An empty field (two spaces in a row) is no number; white space around a
    // number (the line end after the last one) is ignored, as in a scalar token.
    if (!d) {
      throw base::DataError("vector value of line " + Quote(line) +
                            " has a part that is no number: \"" + std::string(field) + "\"");
    }
    out.push_back(*d);
    if (sp == std::string_view::npos) break;
    start = sp + 1;
  }
  return out;
}

int64_t WholeNumber(std::string_view token) {
  const std::optional<base::WholeNumberText> n = base::ReadWholeNumberText(token);
  if (!n) throw base::DataError("not a whole number: " + Quote(token));
  // The limit is INT64_MAX for both signs, so the negation below cannot overflow; the price is
  // that -9223372036854775808 is refused.
  const std::optional<uint64_t> v = base::DigitsValue(n->digits, INT64_MAX);
  if (!v) throw base::DataError("whole number too large: " + Quote(token));
  return n->negative() ? -static_cast<int64_t>(*v) : static_cast<int64_t>(*v);
}

int64_t WholeField(std::string_view line) { return WholeNumber(ScalarToken(line)); }

uint64_t UnsignedField(std::string_view line) {
  const std::string token = ScalarToken(line);
  const std::optional<base::WholeNumberText> n = base::ReadWholeNumberText(token);
  // Any sign makes the value empty and so ends in the error below; without one the full 64-bit
  // range is allowed.
  const std::optional<uint64_t> v =
      n && n->sign == 0 ? base::DigitsValue(n->digits, UINT64_MAX) : std::nullopt;
  if (!v) throw base::DataError("not a byte count or offset: " + Quote(token));
  return *v;
}

base::Decimal DecimalField(std::string_view line) {
  return base::Decimal::Parse(ScalarToken(line));
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int64_t RoundedField(std::string_view line) { return DecimalField(line).RoundHalfEven(); }

// Finds a line by its text, not its identity: when the same text occurs more than once, the first
// position is returned. Window and ElementReference inherit this.
size_t LinePosition(const Lines& dump, std::string_view line) {
  for (size_t i = 0; i < dump.size(); ++i) {
    if (dump[i] == line) return i;
  }
  throw base::DataError("line not in its dump: " + Quote(line));
}

// The up to n lines after the first occurrence of `line`, cut off at the end of the dump: position
// 8 of 10 lines with n = 5 leaves one line, and the last line leaves none. The span points into
// `dump`, which must outlive it and stay unchanged.
std::span<const std::string> Window(const Lines& dump, std::string_view line, size_t n) {
  size_t p = LinePosition(dump, line);
  size_t begin = p + 1;
  size_t end = std::min(dump.size(), begin + n);
  return std::span<const std::string>(dump).subspan(begin, end - begin);
}

std::vector<std::string> ReferenceLookup(const Lines& dump, std::string_view line) {
  std::vector<std::string> out;
  // Only the two lines below `line` are searched, so a PathID further down is not taken for its
  // reference.
  for (const std::string& l : Window(dump, line, 2)) {
    if (Contains(l, "m_PathID")) out.push_back(ScalarToken(l));
  }
  return out;
}

namespace {

// ElementReference for a line whose first position is p.
std::optional<std::string> ElementReferenceAt(const Lines& dump, std::string_view line, size_t p) {
  if (p < 2 || !Contains(dump[p - 2], "data")) return std::nullopt;
  return ScalarToken(line);
}

}  // namespace

std::optional<std::string> ElementReference(const Lines& dump, std::string_view line) {
  if (!Contains(line, "m_PathID")) return std::nullopt;
  return ElementReferenceAt(dump, line, LinePosition(dump, line));
}

// Collects the PathID of every matching line in dump order, keeping duplicates and null references
// for the caller to deal with.
std::vector<std::string> ComponentReferences(const Lines& gameObjectDump) {
  std::vector<std::string> out;
  for (const std::string& l : gameObjectDump) {
    if (Contains(l, "m_PathID")) out.push_back(ScalarToken(l));
  }
  return out;
}

// The main object is the first PathID on a line after the first "m_Container" line; PathIDs before
// it are passed over. "0" means that none was found.
std::string MainObject(const Lines& info) {
  bool container = false;
  for (const std::string& l : info) {
    if (!container) {
      container = Contains(l, "m_Container");
    } else if (Contains(l, "m_PathID")) {
      return ScalarToken(l);
    }
  }
  return "0";
}

std::vector<std::string> DependencyNames(const Lines& info) {
  // Between the first "m_Container" line and the main object's "m_PathID" line,
  // lines belong to the container search and are not taken as dependencies.
  enum { kBefore, kSeeking, kAfter } state = kBefore;
  std::vector<std::string> names;
  for (const std::string& l : info) {
    if (state == kSeeking) {
      if (Contains(l, "m_PathID")) state = kAfter;
      continue;
    }
    if (state == kBefore && Contains(l, "m_Container")) {
      state = kSeeking;
      continue;
    }
    if (!Contains(l, "m_Dependencies")) continue;
    size_t p = LinePosition(info, l);
    if (p + 1 >= info.size()) throw base::DataError("dependency count line missing");
    int64_t n = WholeField(info[p + 1]);
    // An empty list adds nothing, and a negative count must not reach the cast to size_t below.
    if (n <= 0) continue;
    // With the heading at p = 10 and n = 3, the count is at 11 and the names at 12 to 14. A dump
    // that ends early limits the range instead of being read past its end.
    size_t last = std::min(info.size() - 1, p + 1 + static_cast<size_t>(n));
    for (size_t i = p + 2; i <= last; ++i) {
      std::string q = QuotedValue(info[i]);
      size_t slash = q.find('/');
      // A bare CAB name has no folder to strip and is kept whole; any other name without a slash
      // is an error.
      if (slash == std::string::npos && IsCabName(q)) {
        names.push_back(std::move(q));
        continue;
      }
      if (slash == std::string::npos)
        throw base::DataError("dependency " + Quote(q) +
                              " is neither <folder>/<name> nor cab-<32 hex digits>");
      std::string rest = q.substr(slash + 1);
      // Keeps only the part between the first and second slash: "painting/bench1_tex" gives
      // "bench1_tex", and "a/b/c" gives "b".
      names.push_back(rest.substr(0, rest.find('/')));
    }
  }
  return names;
}

bool IsCabName(std::string_view name) {
  constexpr size_t kDigits = 32;
  if (name.size() != 4 + kDigits) return false;
  for (size_t i = 0; i < 4; ++i) {
    const char c = name[i];
    // Setting bit 0x20 turns capital letters into small ones and leaves '-' as it is, so "CAB-"
    // and "cab-" both pass.
    if ((c | 0x20) != "cab-"[i]) return false;
  }
  return std::all_of(name.begin() + 4, name.end(),
                     [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::vector<std::string> PreloadElements(const Lines& info) {
  // ElementReference of every line, with the first position of each line text
  // looked up in an index built once.
  std::unordered_map<std::string_view, size_t> first;
  for (size_t i = 0; i < info.size(); ++i) {
    // emplace keeps the first index of a repeated text, which matches what LinePosition would
    // return without a scan per line. The keys are views into `info`, which stays unchanged
    // meanwhile.
    if (Contains(info[i], "m_PathID")) first.emplace(info[i], i);
  }
  std::vector<std::string> out;
  for (const std::string& l : info) {
    if (!Contains(l, "m_PathID")) continue;
    if (auto r = ElementReferenceAt(info, l, first.at(l))) out.push_back(*r);
  }
  return out;
}

}  // namespace bundle
