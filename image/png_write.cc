#include <fcntl.h>
#include <zlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <algorithm>
#include <exception>
#include <functional>

#include "image/png_options.h"

#include "image/image.h"
#include "image/internal.h"

namespace img {
namespace {

// PNG filter types.
enum : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAvg = 3, kPaeth = 4 };

inline uint8_t PaethPredict(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Sum of the filtered bytes read as signed values, the usual cost of a filter.
inline uint32_t Cost(const uint8_t* f, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(std::abs(static_cast<int8_t>(f[i])));
  return sum;
}

// Filters one RGBA row into out[0] (type) and out[1..]; picks, per row, whichever
// of Sub, Up, Average and Paeth gives the smallest cost.
void FilterRow(const uint8_t* row, const uint8_t* prev, size_t n, uint8_t* out,
               std::vector<uint8_t>& scratch) {
  scratch.resize(n * 4);
  uint8_t* sub = scratch.data();
  uint8_t* up = sub + n;
  uint8_t* avg = up + n;
  uint8_t* paeth = avg + n;
  for (size_t i = 0; i < 4 && i < n; ++i) {
    const int b = prev ? prev[i] : 0;
    sub[i] = row[i];
    up[i] = static_cast<uint8_t>(row[i] - b);
    avg[i] = static_cast<uint8_t>(row[i] - (b >> 1));
    paeth[i] = static_cast<uint8_t>(row[i] - b);  // Paeth(0, b, 0) = b
  }
  if (prev) {
    for (size_t i = 4; i < n; ++i) {
      sub[i] = static_cast<uint8_t>(row[i] - row[i - 4]);
      up[i] = static_cast<uint8_t>(row[i] - prev[i]);
      avg[i] = static_cast<uint8_t>(row[i] - ((row[i - 4] + prev[i]) >> 1));
      paeth[i] = static_cast<uint8_t>(row[i] - PaethPredict(row[i - 4], prev[i], prev[i - 4]));
    }
  } else {
    for (size_t i = 4; i < n; ++i) {
      sub[i] = static_cast<uint8_t>(row[i] - row[i - 4]);
      up[i] = row[i];
      avg[i] = static_cast<uint8_t>(row[i] - (row[i - 4] >> 1));
      paeth[i] = sub[i];  // Paeth(a, 0, 0) = a
    }
  }
  const uint8_t* best = sub;
  uint8_t type = kSub;
  uint32_t best_cost = Cost(sub, n);
  const std::pair<uint8_t, const uint8_t*> others[] = {{kUp, up}, {kAvg, avg}, {kPaeth, paeth}};
  for (auto [t, f] : others) {
    uint32_t c = Cost(f, n);
    if (c < best_cost) best_cost = c, best = f, type = t;
  }
  out[0] = type;
  std::memcpy(out + 1, best, n);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
  Put32(out, static_cast<uint32_t>(n));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + n);
  Put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(n + 4))));
}

// Raw deflate of data[begin, end) with the 32 KiB before `begin` as dictionary;
// the last part ends the stream, the others end byte-aligned so parts concatenate.
std::vector<uint8_t> DeflatePart(const uint8_t* data, size_t begin, size_t end, bool last,
                                 int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw ImageError("PNG encode: cannot start compression");
  }
  if (begin > 0) {
    const size_t dict = std::min<size_t>(begin, 32768);
    deflateSetDictionary(&z, data + begin - dict, static_cast<uInt>(dict));
  }
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(end - begin)) + 64);
  size_t in_pos = begin;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = Z_OK;
  for (;;) {
    const size_t chunk = std::min<size_t>(end - in_pos, 1u << 30);
    z.next_in = const_cast<uint8_t*>(data + in_pos);
    z.avail_in = static_cast<uInt>(chunk);
    in_pos += chunk;
    const int flush = in_pos < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    rc = deflate(&z, flush);
    if (in_pos >= end) break;
  }
  const size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != (last ? Z_STREAM_END : Z_OK)) throw ImageError("PNG encode: compression failed");
  out.resize(written);
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& image, int level, int threads) {
  if (image.width < 1 || image.height < 1) {
    throw ImageError("PNG encode: an image of " + std::to_string(image.width) + "x" +
                     std::to_string(image.height) + " pixels cannot be written as PNG");
  }
  const size_t row = static_cast<size_t>(image.width) * 4;
  const size_t stride = row + 1;
  const int h = image.height;
  Bytes filtered = detail::AllocUninit(stride * h, "PNG encode");
  threads = std::clamp(threads, 1, 2);
  if (stride * h < (1u << 20)) threads = 1;
  const int parts = threads;
  auto rows_of = [&](int part) {
    return std::pair{static_cast<int>(int64_t{h} * part / parts),
                     static_cast<int>(int64_t{h} * (part + 1) / parts)};
  };
  // Filter all rows first (a later part's dictionary is the end of the part before),
  // then compress the parts.
  std::vector<std::vector<uint8_t>> z(parts);
  auto filter = [&](int part) {
    auto [y0, y1] = rows_of(part);
    std::vector<uint8_t> scratch;
    for (int y = y0; y < y1; ++y) {
      FilterRow(image.Row(y), y ? image.Row(y - 1) : nullptr, row, filtered.data() + stride * y,
                scratch);
    }
  };
  auto compress = [&](int part) {
    auto [y0, y1] = rows_of(part);
    z[part] = DeflatePart(filtered.data(), stride * y0, stride * y1, part == parts - 1, level);
  };
  auto run = [&](const std::function<void(int)>& fn) {
    if (parts == 1) return fn(0);
    std::exception_ptr error;
    std::thread t([&] {
      try {
        fn(1);
      } catch (...) {
        error = std::current_exception();
      }
    });
    fn(0);
    t.join();
    if (error) std::rethrow_exception(error);
  };
  run(filter);
  run(compress);
  uint32_t adler = static_cast<uint32_t>(adler32(0, nullptr, 0));
  adler = static_cast<uint32_t>(adler32_z(adler, filtered.data(), filtered.size()));

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  uint8_t ihdr[13] = {};
  for (int i = 0; i < 4; ++i) {
    ihdr[i] = static_cast<uint8_t>(static_cast<uint32_t>(image.width) >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(image.height) >> (24 - 8 * i));
  }
  ihdr[8] = 8;  // bits per sample
  ihdr[9] = 6;  // RGBA
  PutChunk(out, "IHDR", ihdr, sizeof ihdr);
  std::vector<uint8_t> stream = {0x78, 0x9c};
  size_t total = 2 + 4;
  for (const auto& p : z) total += p.size();
  stream.reserve(total);
  for (const auto& p : z) stream.insert(stream.end(), p.begin(), p.end());
  Put32(stream, adler);
  out.reserve(out.size() + stream.size() + stream.size() / (1 << 20) * 12 + 64);
  for (size_t pos = 0; pos < stream.size(); pos += 1 << 20) {
    PutChunk(out, "IDAT", stream.data() + pos, std::min<size_t>(stream.size() - pos, 1 << 20));
  }
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

std::vector<uint8_t> EncodePng(const Image& image) { return EncodePng(image, 6, 2); }

void SavePng(const Image& image, const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = EncodePng(image);
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  // A fresh name beside the target: rename() within one folder replaces atomically.
  std::random_device rd;
  std::filesystem::path tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tmp = dir / ("." + path.filename().string() + ".tmp" + std::to_string(rd()));
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) {
      throw ImageError("cannot write " + path.string() + ": " + std::strerror(errno));
    }
  }
  auto fail = [&](const char* what) {
    int e = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    throw ImageError("cannot write " + path.string() + " (" + what + "): " + std::strerror(e));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) fail("sync");
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw ImageError("cannot write " + path.string() + " (close): " + std::strerror(e));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw ImageError("cannot write " + path.string() + " (rename): " + std::strerror(e));
  }
}

}  // namespace img
