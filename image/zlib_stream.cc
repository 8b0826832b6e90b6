#include "image/zlib_stream.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

#include "image/image.h"
#include "image/internal.h"

namespace img::detail {
namespace {

using Compressor = std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>;

Compressor NewCompressor(int level) {
  Compressor c(libdeflate_alloc_compressor(std::clamp(level, 1, 12)), &libdeflate_free_compressor);
  if (!c) throw ImageError("PNG encode: out of memory");
  return c;
}

// Raw deflate of data[0, n) into `out` (resized to fit). Its memory is not cleared:
// of the bound's worth only the bytes written are ever touched.
void RawDeflate(const uint8_t* data, size_t n, int level, Bytes& out) {
  Compressor c = NewCompressor(level);
  out.resize(libdeflate_deflate_compress_bound(c.get(), n));
  const size_t size = libdeflate_deflate_compress(c.get(), data, n, out.data(), out.size());
  if (size == 0) throw ImageError("PNG encode: compression failed");
  out.resize(size);
}

// The two-byte zlib header libdeflate writes for `level`: 32 KB window, deflate,
// the level class, and the check bits that make it a multiple of 31.
void PutZlibHeader(Bytes& out, int level) {
  const unsigned cmf = 0x78;
  const unsigned flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned flg = flevel << 6;
  flg += 31 - (cmf * 256 + flg) % 31;
  out.push_back(static_cast<uint8_t>(cmf));
  out.push_back(static_cast<uint8_t>(flg));
}

// Where a raw deflate stream's last block starts and how many bits pad its last
// byte, found by inflating it and stopping at each block boundary.
struct LastBlock {
  uint64_t header_bit = 0;  // bit offset of the block's BFINAL bit
  int pad_bits = 0;         // unused high bits of the stream's last byte
};

bool FindLastBlock(const Bytes& deflated, LastBlock& found) {
  z_stream s{};
  if (inflateInit2(&s, -15) != Z_OK) return false;
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&s, &inflateEnd);
  std::vector<uint8_t> sink(1 << 16);
  s.next_in = const_cast<Bytef*>(deflated.data());
  s.avail_in = static_cast<uInt>(deflated.size());
  found.header_bit = 0;  // the first block starts the stream
  uint64_t end_bit = 0;
  bool ended = false;
  for (;;) {
    s.next_out = sink.data();
    s.avail_out = static_cast<uInt>(sink.size());
    const int ret = inflate(&s, Z_BLOCK);
    if (ret == Z_STREAM_END) break;
    if (ret != Z_OK) return false;
    // 128: stopped at a block boundary, 64: the block just read was the last one;
    // the low three bits count the bits of the last byte read that belong to what
    // follows the boundary.
    if (s.data_type & 128) {
      const uint64_t bit = uint64_t{s.total_in} * 8 - static_cast<unsigned>(s.data_type & 7);
      if (s.data_type & 64) {
        end_bit = bit;
        ended = true;
      } else {
        found.header_bit = bit;
      }
    }
  }
  if (!ended || s.avail_in != 0 || s.total_in != deflated.size()) return false;
  const uint64_t total_bits = uint64_t{deflated.size()} * 8;
  if (end_bit > total_bits || total_bits - end_bit > 7) return false;
  found.pad_bits = static_cast<int>(total_bits - end_bit);
  const uint64_t byte = found.header_bit / 8;
  return byte < deflated.size() && (deflated[byte] >> (found.header_bit % 8) & 1) != 0;
}

}  // namespace

Bytes ZlibCompress(const uint8_t* data, size_t n, int level) {
  Compressor c = NewCompressor(level);
  Bytes out(libdeflate_zlib_compress_bound(c.get(), n));
  const size_t size = libdeflate_zlib_compress(c.get(), data, n, out.data(), out.size());
  if (size == 0) throw ImageError("PNG encode: compression failed");
  out.resize(size);
  return out;
}

Bytes ZlibCompressInTwo(const uint8_t* data, size_t n, size_t split, int level, bool parallel,
                        const std::function<void(int part)>& make_part) {
  if (split == 0 || split >= n) throw ImageError("PNG encode: bad split of the compressed rows");
  Bytes second;
  uint32_t second_adler = 0;
  std::exception_ptr second_error;
  const auto second_part = [&] {
    try {
      if (make_part) make_part(1);
      RawDeflate(data + split, n - split, level, second);
      second_adler = libdeflate_adler32(1, data + split, n - split);
    } catch (...) {
      second_error = std::current_exception();
    }
  };
  std::thread worker;
  if (parallel) worker = std::thread(second_part);
  Bytes first;
  uint32_t first_adler = 0;
  LastBlock last;
  bool found = false;
  std::exception_ptr first_error;
  try {
    if (make_part) make_part(0);
    RawDeflate(data, split, level, first);
    first_adler = libdeflate_adler32(1, data, split);
    found = FindLastBlock(first, last);
  } catch (...) {
    first_error = std::current_exception();
  }
  if (parallel) {
    worker.join();
  } else {
    second_part();
  }
  if (first_error) std::rethrow_exception(first_error);
  if (second_error) std::rethrow_exception(second_error);
  if (!found) return {};

  Bytes out;
  out.reserve(2 + first.size() + 5 + second.size() + 4);
  PutZlibHeader(out, level);
  // The first part's last block is no longer the last: clear its BFINAL bit.
  first[last.header_bit / 8] &= static_cast<uint8_t>(~(1u << (last.header_bit % 8)));
  // Then an empty stored block brings the stream to a byte boundary: header bits
  // 000 right after the last block's end, padding to the byte, LEN 0, NLEN 0xffff.
  first.back() &= static_cast<uint8_t>(0xffu >> last.pad_bits);
  if (last.pad_bits < 3) first.push_back(0);
  static const uint8_t kEmptyStored[4] = {0x00, 0x00, 0xff, 0xff};
  out.Append(first.data(), first.size());
  out.Append(kEmptyStored, sizeof kEmptyStored);
  out.Append(second.data(), second.size());
  PutBigEndian32(out, static_cast<uint32_t>(adler32_combine(first_adler, second_adler,
                                                            static_cast<z_off_t>(n - split))));
  return out;
}

}  // namespace img::detail
