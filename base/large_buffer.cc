#include "base/large_buffer.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <time.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

// Under AddressSanitizer large blocks come from the checked allocator, as small ones do.
#if defined(__SANITIZE_ADDRESS__)
#define VREN_KEEP_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VREN_KEEP_BLOCKS 0
#endif
#endif
#if !defined(VREN_KEEP_BLOCKS) && !defined(_WIN32)
#define VREN_KEEP_BLOCKS 1
#endif

namespace base {

#ifndef _WIN32
namespace {
constexpr size_t kPage = 4096;
}  // namespace
#endif

#if VREN_KEEP_BLOCKS
namespace {

double Seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Which pages fresh memory is asked for: 2 MiB ones where they come faster than
// 4 KiB ones, which is usual (one fault instead of 512). But a virtual machine may
// hand free memory back to its host after a few idle seconds, and then a huge page
// costs several times its 512 small pages, while small pages cost about the same
// every time. So each fresh block's first huge page is timed as it is touched;
// once one takes longer than 512 small pages would, the process keeps to small
// pages (the huge pages that were still at hand are used up by then).
class PageChoice {
 public:
  // Advises [p, p + bytes) (2 MiB aligned) and touches its first page.
  void Advise(char* p, size_t bytes) {
    if (!huge_) {
      ::madvise(p, bytes, MADV_NOHUGEPAGE);  // advice only: failure is harmless
      return;
    }
    ::madvise(p, bytes, MADV_HUGEPAGE);
    const double start = Seconds();
    *reinterpret_cast<volatile char*>(p) = 0;  // the whole huge page, when there is one
    if (Seconds() - start > SmallPagesSeconds()) {
      huge_ = false;
      if (bytes > kHugePage) ::madvise(p + kHugePage, bytes - kHugePage, MADV_NOHUGEPAGE);
    }
  }

 private:
  // What 2 MiB of small pages cost to touch first here: 64 of them, times 8.
  static double SmallPagesSeconds() {
    static const double seconds = [] {
      constexpr size_t kProbe = 64 * kPage;
      void* m = ::mmap(nullptr, kProbe, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (m == MAP_FAILED) return 1.0;  // nothing to compare with: keep huge pages
      ::madvise(m, kProbe, MADV_NOHUGEPAGE);
      auto* page = static_cast<volatile char*>(m);
      const double start = Seconds();
      for (size_t i = 0; i < kProbe; i += kPage) page[i] = 0;
      const double spent = Seconds() - start;
      ::munmap(m, kProbe);
      return spent * static_cast<double>(kHugePage / kProbe);
    }();
    return seconds;
  }

  std::atomic<bool> huge_{true};
};

PageChoice& Pages() {
  static PageChoice* choice = new PageChoice;  // never destroyed, as the block cache
  return *choice;
}

// Large blocks come from the kernel directly, 2 MiB aligned. A block given back is
// kept for the next request of about its size: a picture made again (each layer
// load recomposes the merged picture, every load decodes into buffers of the same
// sizes) then reuses pages the process already has, instead of the kernel clearing
// and faulting in fresh ones. A request that no kept block fits first gives back
// kept blocks of at least its size, so keeping never raises the peak memory.
class BlockCache {
 public:
  BlockCache() { kept_.reserve(kMaxKept + 1); }  // giving back never allocates

  void* Take(size_t rounded) {
    {
      std::lock_guard lock(mutex_);
      // The smallest kept block that fits, wasting at most a quarter (half under
      // 2 MiB, where the pictures and texts of small paintings vary in size from
      // one painting to the next and a fresh block costs a fault per 4 KiB).
      const size_t waste = rounded < kHugeThreshold ? rounded / 2 : rounded / 4;
      auto best = kept_.end();
      for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->bytes >= rounded && it->bytes - rounded <= waste &&
            (best == kept_.end() || it->bytes < best->bytes)) {
          best = it;
        }
      }
      if (best != kept_.end()) {
        const Block b = *best;
        live_[b.p] = b.bytes;
        kept_.erase(best);
        kept_bytes_ -= b.bytes;
        live_bytes_ += b.bytes;
        return b.p;
      }
      // Kept blocks go, oldest first, only as far as blocks in use plus kept ones
      // must stay within the most ever in use at once: kept blocks never raise the
      // footprint, and a small request that fits below that mark throws nothing out.
      const size_t in_use = live_bytes_ + rounded;
      const size_t high = std::max(high_water_, in_use);
      while (!kept_.empty() && in_use + kept_bytes_ > high) {
        Unmap(kept_.front());
        kept_bytes_ -= kept_.front().bytes;
        kept_.erase(kept_.begin());
      }
    }
    void* p = Map(rounded);
    if (!p) return nullptr;
    try {
      std::lock_guard lock(mutex_);
      live_[p] = rounded;
      live_bytes_ += rounded;
      high_water_ = std::max(high_water_, live_bytes_);
    } catch (...) {
      Unmap({p, rounded});
      return nullptr;
    }
    return p;
  }

  // False when `p` is no block of ours.
  bool Give(void* p) {
    std::lock_guard lock(mutex_);
    const auto it = live_.find(p);
    if (it == live_.end()) return false;
    kept_.push_back({p, it->second});
    kept_bytes_ += it->second;
    live_bytes_ -= it->second;
    live_.erase(it);
    while (kept_.size() > kMaxKept || kept_bytes_ > kMaxKeptBytes) {
      Unmap(kept_.front());
      kept_bytes_ -= kept_.front().bytes;
      kept_.erase(kept_.begin());
    }
    return true;
  }

 private:
  struct Block {
    void* p;
    size_t bytes;
  };
  static constexpr size_t kMaxKept = 256;
  static constexpr size_t kMaxKeptBytes = size_t{1} << 30;

  void* Map(size_t rounded) {
    if (rounded < kHugeThreshold) return Carve(rounded);
    return MapHuge(rounded);
  }

  // `rounded` bytes, 2 MiB aligned and advised to use huge pages where they pay
  // (PageChoice): mapped with a huge page to spare, then trimmed to the aligned part.
  static void* MapHuge(size_t rounded) {
    void* m = ::mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(m);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    const size_t head = aligned - start;
    if (head) ::munmap(m, head);
    if (kHugePage - head) ::munmap(reinterpret_cast<void*>(aligned + rounded), kHugePage - head);
    auto* p = reinterpret_cast<char*>(aligned);
    Pages().Advise(p, rounded);
    return p;
  }

  // Blocks under 2 MiB are cut one after the other from a region advised to use
  // huge pages, so that a face's megabyte costs part of one page fault instead of
  // 256. The region's address space costs nothing until it is touched; each huge
  // page of it holds blocks that are, or will be, handed out. A block given back
  // for good is unmapped on its own like any other.
  void* Carve(size_t rounded) {
    std::lock_guard lock(region_mutex_);
    if (static_cast<size_t>(region_end_ - region_next_) < rounded) {
      if (region_next_ != region_end_)
        ::munmap(region_next_, static_cast<size_t>(region_end_ - region_next_));
      region_next_ = region_end_ = nullptr;
      auto* r = static_cast<char*>(MapHuge(kRegionBytes));
      if (!r) return nullptr;
      region_next_ = r;
      region_end_ = r + kRegionBytes;
    }
    void* p = region_next_;
    region_next_ += rounded;
    return p;
  }

  static void Unmap(const Block& b) { ::munmap(b.p, b.bytes); }

  static constexpr size_t kRegionBytes = size_t{32} << 20;

  std::mutex mutex_;
  std::mutex region_mutex_;
  char* region_next_ = nullptr;  // the unused rest of the current region
  char* region_end_ = nullptr;
  std::unordered_map<void*, size_t> live_;
  std::vector<Block> kept_;  // oldest first
  size_t kept_bytes_ = 0;
  size_t live_bytes_ = 0;  // in blocks handed out and not given back
  size_t high_water_ = 0;  // the most live_bytes_ has been
};

BlockCache& Blocks() {
  static BlockCache* cache = new BlockCache;  // never destroyed: blocks outlive statics
  return *cache;
}

}  // namespace
#endif

void* AllocateLarge(size_t bytes) {
  void* p = nullptr;
#ifdef _WIN32
  // Windows has no transparent huge pages to ask for.
  p = std::malloc(bytes ? bytes : 1);
#else
  if (bytes >= kKeepThreshold) {
    const size_t unit = bytes >= kHugeThreshold ? kHugePage : kPage;
    const size_t rounded = (bytes + unit - 1) / unit * unit;
    if (rounded < bytes || rounded > SIZE_MAX - kHugePage) throw std::bad_alloc();
#if VREN_KEEP_BLOCKS
    p = Blocks().Take(rounded);
#else
    p = std::aligned_alloc(unit, rounded);
    if (p && unit == kHugePage) ::madvise(p, rounded, MADV_HUGEPAGE);  // advice only
#endif
  } else {
    p = std::malloc(bytes ? bytes : 1);
  }
#endif
  if (!p) throw std::bad_alloc();
  return p;
}

void FreeLarge(void* p) noexcept {
#if VREN_KEEP_BLOCKS
  if (p && Blocks().Give(p)) return;
#endif
  std::free(p);
}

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
