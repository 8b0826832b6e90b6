// Memory for large byte buffers: whole input files, decompressed archives, pixels,
// text being written out.
//
// Blocks of kHugeThreshold bytes and more are aligned to 2 MiB and advised to use
// transparent huge pages where those come faster than 4 KiB pages, so that touching
// 16 MiB of fresh memory costs eight page faults instead of 4096; blocks of
// kKeepThreshold bytes and more, up to that, are cut one after the other from
// regions advised the same way (a megabyte is part of one fault, not 256); smaller
// ones come from malloc. Whether huge pages come faster is seen as they are used:
// the first huge page of each fresh block is touched, and timed, when the block is
// made; once one takes longer than 512 small pages (a virtual machine that handed
// its idle memory back to its host makes a huge page cost several times that), the
// process asks for small pages from then on. Memory is otherwise never touched nor
// zeroed. Mapped blocks given back are kept for later requests of about their size,
// so that work done again (a picture recomposed, the next file of the same size
// decoded) reuses pages the process has instead of faulting in fresh ones; keeping
// them never raises the footprint over the most the process ever had in use at once
// (a request that finds no fitting block first gives kept ones back to the system
// until that holds). Blocks between the two thresholds are kept too because malloc
// would not: it gives the top of its heap back as soon as a few of them are freed
// together, and the next round faults the same pages in again.
//
// Thread safety: AllocateLarge and FreeLarge may be called from any thread; a
// LargeBuffer is one thread's at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace base {

inline constexpr size_t kHugePage = size_t{2} << 20;
inline constexpr size_t kHugeThreshold = kHugePage;
inline constexpr size_t kKeepThreshold = size_t{256} << 10;

// `bytes` bytes of uninitialised memory (at least one byte's worth for 0), to be
// given back with FreeLarge. Throws std::bad_alloc.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* p) noexcept;

// An owning, move-only byte buffer from AllocateLarge. New bytes are uninitialised.
class LargeBuffer {
 public:
  LargeBuffer() = default;
  // `size` bytes of uninitialised memory. Throws std::bad_alloc.
  explicit LargeBuffer(size_t size)
      : data_(static_cast<uint8_t*>(AllocateLarge(size))), size_(size), capacity_(size) {}
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  LargeBuffer(LargeBuffer&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)),
        size_(std::exchange(o.size_, 0)),
        capacity_(std::exchange(o.capacity_, 0)) {}
  LargeBuffer& operator=(LargeBuffer&& o) noexcept {
    if (this != &o) {
      FreeLarge(data_);
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      capacity_ = std::exchange(o.capacity_, 0);
    }
    return *this;
  }
  ~LargeBuffer() { FreeLarge(data_); }

  static LargeBuffer Copy(std::span<const uint8_t> s);

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  std::span<uint8_t> span() { return {data_, size_}; }
  std::span<const uint8_t> span() const { return {data_, size_}; }

  // Ensures room for `n` bytes in all; the first size() bytes are kept.
  void Reserve(size_t n);
  // Sets the size; growing past the capacity reallocates (at least doubling).
  void Resize(size_t n);

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

}  // namespace base
