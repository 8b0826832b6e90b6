#include "unity/text_dump.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/file_io.h"
#include "base/large_buffer.h"
#include "unity/byte_reader.h"

namespace unity {
namespace {

constexpr size_t kValuesPerLine = 25;
constexpr size_t kFlushAt = 1 << 20;

// " 0".." 255" (a space, then the value) with their lengths, for the byte arrays
// that make up most of a dump: each fits in four bytes, so one value is one store.
struct ByteTexts {
  char text[256][4];
  uint8_t len[256];
  ByteTexts() {
    for (int i = 0; i < 256; ++i) {
      text[i][0] = ' ';
      auto r = std::to_chars(text[i] + 1, text[i] + 4, i);
      for (char* p = r.ptr; p < text[i] + 4; ++p) *p = ' ';
      len[i] = static_cast<uint8_t>(r.ptr - text[i]);
    }
  }
};
const ByteTexts kBytes;

// Text from the file, given piece by piece to `put`: a line feed or carriage return
// in it goes as \x0A or \x0D, so that no text can begin a line of its own.
template <typename Put>
void EscapedText(std::string_view s, Put&& put) {
  for (;;) {
    size_t k = 0;
    while (k < s.size() && s[k] != '\n' && s[k] != '\r') ++k;
    put(s.substr(0, k));
    if (k == s.size()) return;
    put(s[k] == '\n' ? "\\x0A" : "\\x0D");
    s.remove_prefix(k + 1);
  }
}

// An output buffer that never zero-fills: text is written straight into it and it
// goes to the file whenever it passes kFlushAt (outside an inline struct). A
// counting Out holds no text: it only adds up how much would be written, through
// the same calls, in a small scratch area that each piece overwrites. A whole Out
// keeps all of the text in its buffer, made as large as the count said at once.
class Out {
 public:
  struct Counting {};
  struct Whole {};
  explicit Out(std::FILE* f) : file_(f) {}
  explicit Out(int fd) : fd_(fd) {}
  explicit Out(Counting) : counting_(true) {}
  // `size`: the text's length as counted (room for a number's worst case is added).
  Out(Whole, size_t size) : whole_(true), buf_(size + 256) {}

  bool counting() const { return counting_; }
  void Put(std::string_view s) {
    char* p = Room(s.size());
    if (!counting_) std::memcpy(p, s.data(), s.size());
    len_ += s.size();
  }
  // Text from the file (EscapedText).
  void PutText(std::string_view s) {
    EscapedText(s, [this](std::string_view piece) { Put(piece); });
  }
  // The most text this output takes in all (`why` says how it was reckoned); more
  // raises FormatError.
  void Limit(uint64_t bytes, std::string why) {
    limit_ = bytes;
    limit_why_ = std::move(why);
  }
  void Put(char c) {
    *Room(1) = c;
    ++len_;
  }
  void Tabs(int n) {
    char* p = Room(static_cast<size_t>(n));
    if (!counting_) std::memset(p, '\t', static_cast<size_t>(n));
    len_ += static_cast<size_t>(n);
  }
  template <typename T>
  void Num(T v) {
    char* p = Room(32);
    len_ += static_cast<size_t>(std::to_chars(p, p + 32, v).ptr - p);
  }
  // n bytes of text counted without being written (counting only).
  void Count(size_t n) {
    CheckLimit(len_ + n);
    len_ += n;
  }
  size_t size() const { return len_; }
  void Truncate(size_t n) { len_ = n; }
  // Room for n more bytes at the end; write there, then Commit the new end.
  char* Room(size_t n) {
    if (counting_) {
      CheckLimit(len_ + n);
      if (n > buf_.size()) buf_.Resize(std::max<size_t>(n, 256));
      room_ = Base();
      return room_;
    }
    if (len_ + n > buf_.size()) {
      CheckLimit(len_ + n);
      buf_.Resize(std::max(len_ + n, kFlushAt * 2));
    }
    room_ = Base() + len_;
    return room_;
  }
  void Commit(char* end) { len_ += static_cast<size_t>(end - room_); }
  void MaybeFlush() {
    if (len_ >= kFlushAt && !whole_) Flush();
  }
  void Flush() {
    CheckLimit(len_);
    if (counting_ || whole_) return;  // the text goes on: len_ is all of it so far
    written_ += len_;
    if (file_) {
      if (len_ && std::fwrite(Base(), 1, len_, file_) != len_) {
        throw std::runtime_error("cannot write the text dump");
      }
    } else {
      if (const int e = base::WriteAll(fd_, std::span<const uint8_t>(buf_.data(), len_))) {
        throw std::runtime_error(std::string("cannot write the text dump: ") + std::strerror(e));
      }
    }
    len_ = 0;
  }
  // A whole Out's text, in a buffer of its length.
  base::LargeBuffer TakeWhole() {
    buf_.Resize(len_);
    len_ = 0;
    return std::move(buf_);
  }

 private:
  std::FILE* file_ = nullptr;
  int fd_ = -1;
  bool counting_ = false;
  bool whole_ = false;
  uint64_t limit_ = UINT64_MAX;
  std::string limit_why_;
  uint64_t written_ = 0;  // flushed so far
  char* room_ = nullptr;  // where the latest Room began
  char* Base() { return reinterpret_cast<char*>(buf_.data()); }
  void CheckLimit(size_t pending) const {
    if (written_ + pending > limit_) {
      throw FormatError("its text would pass " + std::to_string(limit_) + " bytes (" +
                        limit_why_ + "): refused");
    }
  }

  // Its size is the room available; len_ bytes of it are text. On huge pages: the
  // buffer is reused for every chunk, so it is faulted in once.
  base::LargeBuffer buf_;
  size_t len_ = 0;
};

bool IsInlineKind(const std::string& type) {
  return type == "Vector2f" || type == "Vector3f" || type == "Vector4f" || type == "Quaternionf" ||
         type == "ColorRGBA";
}

// Writes the value's text at p (32 bytes of room) and returns its end.
char* ScalarText(const Scalar& v, char* p) {
  switch (v.kind) {
    case Scalar::Kind::kBool:
    case Scalar::Kind::kUnsigned:
      return std::to_chars(p, p + 32, v.u).ptr;
    case Scalar::Kind::kSigned:
      return std::to_chars(p, p + 32, v.i).ptr;
    case Scalar::Kind::kFloat:
      return std::to_chars(p, p + 32, v.f).ptr;
    case Scalar::Kind::kDouble:
      return std::to_chars(p, p + 32, v.d).ptr;
  }
  return p;
}

void PutScalar(Out& o, const Scalar& v) { o.Commit(ScalarText(v, o.Room(32))); }

class DumpVisitor : public ObjectVisitor {
 public:
  DumpVisitor(Out& out, bool big_endian) : o_(out), big_endian_(big_endian) {}

  void OnScalar(const TypeTreeNode& n, int depth, const Scalar& v) override {
    if (inline_depth_ >= 0 && depth == inline_depth_ + 1) {
      if (!inline_values_.empty()) inline_values_.push_back(' ');
      char text[32];
      inline_values_.append(text, ScalarText(v, text));
    } else {
      inline_ok_ = false;
    }
    o_.Tabs(depth);
    o_.PutText(n.name);
    o_.Put(' ');
    PutScalar(o_, v);
    TypeSuffix(n.type);
  }
  void OnString(const TypeTreeNode& n, int depth, std::string_view text) override {
    inline_ok_ = false;
    o_.Tabs(depth);
    o_.PutText(n.name);
    o_.Put(" \"");
    o_.PutText(text);
    o_.Put('"');
    TypeSuffix(n.type);
  }
  void OnBeginStruct(const TypeTreeNode& n, int depth) override {
    if (depth == 0) return;  // the object itself: its ID line stands for it
    if (inline_depth_ >= 0) {
      inline_ok_ = false;
    } else if (IsInlineKind(n.type)) {
      inline_depth_ = depth;
      inline_ok_ = true;
      inline_start_ = o_.size();
      inline_values_.clear();
    }
    Head(n, depth);
  }
  void OnEndStruct(const TypeTreeNode& n, int depth) override {
    if (depth != 0 && depth != inline_depth_) MaybeFlush();  // each element of an array
    if (depth == 0 || depth != inline_depth_) return;
    inline_depth_ = -1;
    if (!inline_ok_) return;
    o_.Truncate(inline_start_);
    o_.Tabs(depth);
    o_.PutText(n.name);
    o_.Put(" (");
    o_.Put(inline_values_);
    o_.Put(')');
    TypeSuffix(n.type);
  }
  void OnBeginArray(const TypeTreeNode& n, const TypeTreeNode&, int depth, uint32_t size) override {
    inline_ok_ = false;
    Head(n, depth);
    Size(depth + 1, size);
  }
  void OnEndArray(const TypeTreeNode&, const TypeTreeNode& e, int depth, uint32_t size) override {
    // One empty line after an array of structured elements, also an empty one.
    if (e.type != "string" && !IsInlineKind(e.type)) o_.Put('\n');
    (void)depth;
    (void)size;
    MaybeFlush();
  }
  void OnBasicArray(const TypeTreeNode& n, const TypeTreeNode& e, int depth, uint32_t size,
                    std::span<const uint8_t> raw) override {
    inline_ok_ = false;
    Head(n, depth);
    Values(depth + 1, e, size, raw);
  }
  void OnTypelessData(const TypeTreeNode&, int depth, std::span<const uint8_t> bytes) override {
    inline_ok_ = false;
    static const TypeTreeNode kUInt8 = [] {
      TypeTreeNode t;
      t.type = "UInt8";
      t.name = "data";
      t.byte_size = 1;
      return t;
    }();
    Values(depth, kUInt8, static_cast<uint32_t>(bytes.size()), bytes);
  }

 private:
  Out& o_;
  bool big_endian_;
  int inline_depth_ = -1;
  bool inline_ok_ = false;
  size_t inline_start_ = 0;
  std::string inline_values_;

  // Text may go out unless an inline struct may still be rewritten on one line
  // (its text since inline_start_ is kept until it ends).
  void MaybeFlush() {
    if (inline_depth_ < 0 || !inline_ok_) o_.MaybeFlush();
  }

  void TypeSuffix(const std::string& type) {
    o_.Put(" (");
    o_.PutText(type);
    o_.Put(")\n");
  }
  void Head(const TypeTreeNode& n, int depth) {
    o_.Tabs(depth);
    o_.PutText(n.name);
    o_.Put("  (");
    o_.PutText(n.type);
    o_.Put(")\n");
  }
  void Size(int depth, uint32_t size) {
    o_.Tabs(depth);
    o_.Put("size ");
    o_.Num(size);
    o_.Put(" (int)\n");
  }
  void Values(int depth, const TypeTreeNode& e, uint32_t size, std::span<const uint8_t> raw) {
    Size(depth, size);
    if (size == 0) return;
    size_t width = raw.size() / size;
    bool bytes = width == 1 && e.type != "bool" && e.type != "char" && e.type != "SInt8";
    if (bytes) {
      ByteValues(depth, e, size, raw);
      return;
    }
    for (size_t first = 0; first < size; first += kValuesPerLine) {
      size_t last = std::min<size_t>(size, first + kValuesPerLine);
      LineHead(depth, e, first);
      for (size_t k = first; k < last; ++k) {
        o_.Put(' ');
        PutScalar(o_, DecodeScalar(e, raw.data() + k * width, big_endian_));
      }
      o_.Put('\n');
      MaybeFlush();
    }
  }
  // `data (Type) #first:`
  void LineHead(int depth, const TypeTreeNode& e, size_t first) {
    o_.Tabs(depth);
    o_.Put("data (");
    o_.PutText(e.type);
    o_.Put(") #");
    o_.Num(first);
    o_.Put(':');
  }
  // The same lines for byte values, the bulk of a dump (pixel data): each line's head
  // up to the "#" is made once, each value is one four-byte store.
  void ByteValues(int depth, const TypeTreeNode& e, uint32_t size, std::span<const uint8_t> raw) {
    std::string head(static_cast<size_t>(depth), '\t');
    head += "data (";
    EscapedText(e.type, [&head](std::string_view piece) { head += piece; });
    head += ") #";
    if (o_.counting()) {
      size_t n = 0;
      for (uint32_t k = 0; k < size; ++k) n += kBytes.len[raw[k]];
      char digits[32];
      for (size_t first = 0; first < size; first += kValuesPerLine) {
        n += head.size() + static_cast<size_t>(std::to_chars(digits, digits + 32, first).ptr - digits) + 2;
      }
      o_.Count(n);
      return;
    }
    for (size_t first = 0; first < size; first += kValuesPerLine) {
      const size_t last = std::min<size_t>(size, first + kValuesPerLine);
      char* p = o_.Room(head.size() + 32 + (last - first) * 4 + 1);
      std::memcpy(p, head.data(), head.size());
      p = std::to_chars(p + head.size(), p + head.size() + 32, first).ptr;
      *p++ = ':';
      for (size_t k = first; k < last; ++k) {
        const uint8_t v = raw[k];
        std::memcpy(p, kBytes.text[v], 4);
        p += kBytes.len[v];
      }
      *p++ = '\n';
      o_.Commit(p);
      MaybeFlush();
    }
  }
};

void PutGuid(Out& o, const std::array<uint8_t, 16>& g) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Unity prints each byte low nibble first.
  for (uint8_t v : g) {
    o.Put(kHex[v & 15]);
    o.Put(kHex[v >> 4]);
  }
}

void Write(const SerializedFile& file, Out& o) {
  o.Put("External References\n");
  for (size_t i = 0; i < file.externals.size(); ++i) {
    const External& e = file.externals[i];
    o.Put("path(");
    o.Num(i + 1);
    o.Put("): \"");
    o.PutText(e.path);
    o.Put("\" GUID: ");
    PutGuid(o, e.guid);
    o.Put(" Type: ");
    o.Num(e.type);
    o.Put('\n');
  }
  o.Put("\n\n");
  DumpVisitor v(o, file.big_endian);
  for (const ObjectInfo& obj : file.objects) {
    o.Put("ID: ");
    o.Num(obj.path_id);
    o.Put(" (ClassID: ");
    o.Num(obj.class_id);
    o.Put(") ");
    o.PutText(file.ClassName(obj));
    o.Put('\n');
    const SerializedType* t = file.TypeOf(obj);
    if (t && !t->tree.nodes.empty()) WalkObject(file, obj, v);
    o.Put('\n');
    o.MaybeFlush();
  }
  o.Flush();
}

// The bound of a file's text: the most it may take, and how that was reckoned.
struct Bound {
  uint64_t limit = 0;
  std::string why;
};

Bound BoundOf(const SerializedFile& file, uint64_t allowance) {
  const uint64_t size = file.data ? file.data->size() : 0;
  const std::string plus = allowance % (1 << 20) == 0
                               ? std::to_string(allowance >> 20) + " MiB"
                               : std::to_string(allowance) + " bytes";
  return {64 * size + allowance, "64 times the file's size plus " + plus};
}

// The length of the text, counted holding none of it; FormatError past the bound.
size_t Counted(const SerializedFile& file, const Bound& bound) {
  Out count(Out::Counting{});
  count.Limit(bound.limit, bound.why);
  Write(file, count);
  return count.size();
}

// The text is counted first, holding none of it, and refused at the bound before
// any of it is made; then it is written.
void Dump(const SerializedFile& file, Out& o, uint64_t allowance = kDumpAllowance) {
  const Bound bound = BoundOf(file, allowance);
  Counted(file, bound);
  o.Limit(bound.limit, bound.why);
  Write(file, o);
}

}  // namespace

void WriteTextDump(const SerializedFile& file, std::FILE* out) {
  Out o(out);
  Dump(file, o);
}

void WriteTextDump(const SerializedFile& file, int fd) {
  Out o(fd);
  Dump(file, o);
}

base::LargeBuffer TextDumpBuffer(const SerializedFile& file, uint64_t allowance) {
  const Bound bound = BoundOf(file, allowance);
  Out o(Out::Whole{}, Counted(file, bound));
  o.Limit(bound.limit, bound.why);
  Write(file, o);
  return o.TakeWhole();
}

std::string TextDump(const SerializedFile& file, uint64_t allowance) {
  const base::LargeBuffer text = TextDumpBuffer(file, allowance);
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace unity
