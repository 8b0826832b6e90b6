#include "base/large_buffer.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace base {

void* AllocateLarge(size_t bytes) {
  void* p = nullptr;
#ifdef _WIN32
  // Windows has no transparent huge pages to ask for.
  p = std::malloc(bytes ? bytes : 1);
#else
  if (bytes >= kHugeThreshold) {
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (rounded < bytes) throw std::bad_alloc();
    p = std::aligned_alloc(kHugePage, rounded);
    if (p) ::madvise(p, rounded, MADV_HUGEPAGE);  // advice only: failure is harmless
  } else {
    p = std::malloc(bytes ? bytes : 1);
  }
#endif
  if (!p) throw std::bad_alloc();
  return p;
}

void FreeLarge(void* p) noexcept { std::free(p); }

LargeBuffer LargeBuffer::Copy(std::span<const uint8_t> s) {
  LargeBuffer b(s.size());
  if (!s.empty()) std::memcpy(b.data(), s.data(), s.size());
  return b;
}

void LargeBuffer::Reserve(size_t n) {
  if (n <= capacity_) return;
  auto* p = static_cast<uint8_t*>(AllocateLarge(n));
  if (size_) std::memcpy(p, data_, size_);
  FreeLarge(data_);
  data_ = p;
  capacity_ = n;
}

void LargeBuffer::Resize(size_t n) {
  if (n > capacity_) Reserve(std::max(n, capacity_ * 2));
  size_ = n;
}

}  // namespace base
