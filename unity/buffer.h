// Bytes: an owning, move-only byte buffer that is never zero-filled. Large buffers
// (2 MiB and up) are aligned to 2 MiB and advised to use transparent huge pages, so
// that filling 16 MiB of fresh memory costs eight page faults instead of 4096. Used for whole input files and decompressed archive data.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>

namespace unity {

class Bytes {
 public:
  Bytes() = default;
  // `size` bytes of uninitialised memory. Throws std::bad_alloc.
  explicit Bytes(size_t size) : data_(Allocate(size)), size_(size), capacity_(size) {}
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  Bytes(Bytes&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)),
        size_(std::exchange(o.size_, 0)),
        capacity_(std::exchange(o.capacity_, 0)) {}
  Bytes& operator=(Bytes&& o) noexcept {
    if (this != &o) {
      std::free(data_);
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      capacity_ = std::exchange(o.capacity_, 0);
    }
    return *this;
  }
  ~Bytes() { std::free(data_); }

  static Bytes Copy(std::span<const uint8_t> s) {
    Bytes b(s.size());
    if (!s.empty()) std::memcpy(b.data(), s.data(), s.size());
    return b;
  }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  std::span<uint8_t> span() { return {data_, size_}; }
  std::span<const uint8_t> span() const { return {data_, size_}; }

  // Ensures room for `n` bytes in all; the first size() bytes are kept.
  void Reserve(size_t n) {
    if (n <= capacity_) return;
    uint8_t* p = Allocate(n);
    if (size_) std::memcpy(p, data_, size_);
    std::free(data_);
    data_ = p;
    capacity_ = n;
  }
  // Sets the size; growing past the capacity reallocates (at least doubling), and
  // the new bytes are uninitialised.
  void Resize(size_t n) {
    if (n > capacity_) Reserve(std::max(n, capacity_ * 2));
    size_ = n;
  }

 private:
  static constexpr size_t kHugePage = size_t{2} << 20;

  static uint8_t* Allocate(size_t n) {
    void* p = nullptr;
    if (n >= kHugePage) {
      const size_t rounded = (n + kHugePage - 1) / kHugePage * kHugePage;
      p = std::aligned_alloc(kHugePage, rounded);
      if (p) ::madvise(p, rounded, MADV_HUGEPAGE);  // advice only: failure is harmless
    } else {
      p = std::malloc(n ? n : 1);
    }
    if (!p) throw std::bad_alloc();
    return static_cast<uint8_t*>(p);
  }

  uint8_t* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

}  // namespace unity
