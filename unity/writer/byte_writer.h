// A growing byte buffer with fixed-width writes in either byte order.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace unity::writer {

// Collects bytes in a vector that grows at its end. Numbers wider than a byte go through Put,
// which makes room and lets PutAt lay them down in the byte order fixed at construction; floats
// pass through as their bit patterns. A size known only later is written as a placeholder and
// overwritten by a Patch method, so the bytes at pos must already exist.
class ByteWriter {
 public:
  explicit ByteWriter(bool big_endian) : big_(big_endian) {}

  void U8(uint8_t v) { buf_.push_back(v); }
  void U16(uint16_t v) { Put(v, 2); }
  void U32(uint32_t v) { Put(v, 4); }
  void U64(uint64_t v) { Put(v, 8); }
  void I16(int16_t v) { Put(static_cast<uint16_t>(v), 2); }
  void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
  void I64(int64_t v) { Put(static_cast<uint64_t>(v), 8); }
  void F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
  }
  void F64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    U64(u);
  }
  // A string followed by its terminating NUL.
  void CString(std::string_view s) {
    Append(s);
    U8(0);
  }
  void Append(std::string_view s) { buf_.insert(buf_.end(), s.begin(), s.end()); }
  void Append(std::span<const uint8_t> b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
  void Zeros(size_t n) { buf_.resize(buf_.size() + n, 0); }
  // Counts from the start of this buffer, and a must not be 0; with a = 4, a size of 13 grows to
  // 16.
  void Align(size_t a) {
    while (buf_.size() % a) buf_.push_back(0);
  }
  // Overwrites 4 or 8 bytes at pos (for sizes known only later).
  void PatchU32(size_t pos, uint32_t v) { PutAt(pos, v, 4); }
  void PatchU64(size_t pos, uint64_t v) { PutAt(pos, v, 8); }

  size_t size() const { return buf_.size(); }
  const std::vector<uint8_t>& data() const { return buf_; }
  std::vector<uint8_t>& data() { return buf_; }
  std::vector<uint8_t> take() { return std::move(buf_); }

 private:
  void Put(uint64_t v, int n) {
    size_t pos = buf_.size();
    buf_.resize(pos + n);
    PutAt(pos, v, n);
  }
  void PutAt(size_t pos, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
      // For n = 4 the shifts are 24, 16, 8, 0 in big-endian order.
      int shift = big_ ? 8 * (n - 1 - i) : 8 * i;
      buf_[pos + i] = static_cast<uint8_t>(v >> shift);
    }
  }

  bool big_;
  std::vector<uint8_t> buf_;
};

}  // namespace unity::writer
