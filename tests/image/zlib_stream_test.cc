// Deflating in two parts and joining them into one zlib stream: every split position
// on small inputs, several on inputs with many blocks, checked by two inflaters.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/zlib_stream.h"

namespace {

using img::detail::ZlibCompressInTwo;

// Bytes of a few kinds: incompressible (libdeflate stores them), runs and
// repeats (long matches, fixed or dynamic codes), text-like mixtures.
std::vector<uint8_t> Sample(const std::string& kind, size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    if (kind == "random") {
      v[i] = static_cast<uint8_t>(rng());
    } else if (kind == "runs") {
      v[i] = static_cast<uint8_t>(i / 37 % 3);
    } else if (kind == "zeros") {
      v[i] = 0;
    } else {  // mixed: a small alphabet with repeated phrases and random bursts
      v[i] = rng() % 8 == 0 ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>("deflate"[i % 7]);
    }
  }
  return v;
}

// Checks `z` inflates to `want` with zlib (which verifies the Adler-32) and libdeflate.
void ExpectInflatesTo(const img::Bytes& z, const std::vector<uint8_t>& want,
                      const std::string& what) {
  std::vector<uint8_t> got(want.size() + 1);
  uLongf got_size = static_cast<uLongf>(got.size());
  ASSERT_EQ(uncompress(got.data(), &got_size, z.data(), static_cast<uLong>(z.size())), Z_OK)
      << what;
  got.resize(got_size);
  EXPECT_TRUE(got == want) << what << ": zlib output differs";

  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  std::vector<uint8_t> got2(want.size());
  size_t in_used = 0, out_size = 0;
  ASSERT_EQ(libdeflate_zlib_decompress_ex(d.get(), z.data(), z.size(), got2.data(), got2.size(),
                                          &in_used, &out_size),
            LIBDEFLATE_SUCCESS)
      << what;
  EXPECT_EQ(in_used, z.size()) << what << ": bytes after the stream";
  got2.resize(out_size);
  EXPECT_TRUE(got2 == want) << what << ": libdeflate output differs";
}

TEST(ImageZlibStream, JoinsAtEverySplitOfSmallInputs) {
  for (const char* kind : {"random", "runs", "zeros", "mixed"}) {
    for (size_t n : {2u, 3u, 9u, 64u, 150u}) {
      const std::vector<uint8_t> data = Sample(kind, n, static_cast<uint32_t>(n));
      for (int level : {1, 6, 12}) {
        for (size_t split = 1; split < n; ++split) {
          const std::string what = std::string(kind) + " n=" + std::to_string(n) +
                                   " level=" + std::to_string(level) +
                                   " split=" + std::to_string(split);
          const img::Bytes z = ZlibCompressInTwo(data.data(), n, split, level);
          ASSERT_FALSE(z.empty()) << what << ": last block not found";
          ExpectInflatesTo(z, data, what);
          if (HasFatalFailure() || HasFailure()) return;
        }
      }
    }
  }
}

TEST(ImageZlibStream, JoinsStreamsOfManyBlocks) {
  // Large enough that each part holds several blocks of each kind.
  for (const char* kind : {"random", "mixed", "runs"}) {
    const size_t n = 1 << 20;
    const std::vector<uint8_t> data = Sample(kind, n, 11);
    for (size_t split : {size_t{1}, size_t{65535}, size_t{65536}, n / 3, n / 2 + 7, n - 1}) {
      const std::string what = std::string(kind) + " split=" + std::to_string(split);
      const img::Bytes z = ZlibCompressInTwo(data.data(), n, split, 6);
      ASSERT_FALSE(z.empty()) << what;
      ExpectInflatesTo(z, data, what);
    }
  }
}

TEST(ImageZlibStream, RejectsSplitsOutsideTheData) {
  const std::vector<uint8_t> data = Sample("mixed", 10, 1);
  for (size_t split : {size_t{0}, size_t{10}, size_t{11}}) {
    EXPECT_ANY_THROW(ZlibCompressInTwo(data.data(), data.size(), split, 6)) << split;
  }
}

}  // namespace
