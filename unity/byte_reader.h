// Bounds-checked reading of a byte range (internal to the bundle engine).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "unity/error.h"

namespace unity::detail {

// Reads values in sequence from a byte range it does not own; the range and the `what` text must
// outlive it. Methods that move pos_ check the bounds first and raise FormatError with `what` and
// the offset, so pos_ stays within the range and remaining() cannot wrap. A change of byte order
// affects later reads. Load is the unchecked core, usable without a reader.
class ByteReader {
 public:
  ByteReader(std::span<const uint8_t> data, bool big_endian, const char* what)
      : data_(data), big_endian_(big_endian), what_(what) {}

  size_t pos() const { return pos_; }
  size_t size() const { return data_.size(); }
  size_t remaining() const { return data_.size() - pos_; }
  void set_big_endian(bool b) { big_endian_ = b; }
  bool big_endian() const { return big_endian_; }
  const uint8_t* here() const { return data_.data() + pos_; }

  // Comparing with remaining() avoids the overflow that pos_ + n could have.
  void Need(uint64_t n) const {
    if (n > remaining()) Fail("truncated");
  }
  [[noreturn]] void Fail(const std::string& why) const {
    throw FormatError(std::string(what_) + ": " + why + " at offset " + std::to_string(pos_));
  }
  void Seek(uint64_t p) {
    if (p > data_.size()) Fail("offset " + std::to_string(p) + " past the end");
    pos_ = static_cast<size_t>(p);
  }
  void Skip(uint64_t n) {
    Need(n);
    pos_ += static_cast<size_t>(n);
  }
  // Aligns to `a` bytes relative to the start of the range.
  void Align(size_t a) {
    // With a = 4, position 5 moves to 8 and 8 stays. The padding bytes are not examined, and `a`
    // must not be zero.
    size_t p = (pos_ + a - 1) / a * a;
    if (p > data_.size()) Fail("alignment past the end");
    pos_ = p;
  }
  std::span<const uint8_t> Bytes(uint64_t n) {
    Need(n);
    auto s = data_.subspan(pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return s;
  }
  template <typename T>
  T Read() {
    Need(sizeof(T));
    T v = Load<T>(data_.data() + pos_, big_endian_);
    pos_ += sizeof(T);
    return v;
  }
  uint8_t U8() { return Read<uint8_t>(); }
  uint16_t U16() { return Read<uint16_t>(); }
  int16_t I16() { return Read<int16_t>(); }
  uint32_t U32() { return Read<uint32_t>(); }
  int32_t I32() { return Read<int32_t>(); }
  uint64_t U64() { return Read<uint64_t>(); }
  int64_t I64() { return Read<int64_t>(); }
  // A NUL-terminated string; the terminator must lie inside the range.
  std::string CString() {
    const void* end = std::memchr(data_.data() + pos_, 0, remaining());
    if (!end) Fail("unterminated string");
    size_t n = static_cast<const uint8_t*>(end) - (data_.data() + pos_);
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
    // The NUL is consumed but left out of the result, so an empty string still moves pos_ by one.
    pos_ += n + 1;
    return s;
  }
  template <typename T>
  static T Load(const uint8_t* p, bool big_endian) {
    T v;
    // Equal byte orders allow a plain copy; otherwise the bytes are reversed first. memcpy makes
    // unaligned addresses acceptable.
    if (big_endian == (std::endian::native == std::endian::big)) {
      std::memcpy(&v, p, sizeof(T));
    } else {
      uint8_t tmp[sizeof(T)];
      for (size_t i = 0; i < sizeof(T); ++i) tmp[i] = p[sizeof(T) - 1 - i];
      std::memcpy(&v, tmp, sizeof(T));
    }
    return v;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool big_endian_;
  const char* what_;
};

}  // namespace unity::detail
