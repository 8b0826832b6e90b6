// Large buffers: 2 MiB aligned, and memory given back serves the next request of
// about its size instead of fresh pages.
#include "base/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VREN_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VREN_TEST_ASAN 1
#endif

// Not on Windows nor under ASan: large blocks come from the C library's allocator there.
#if !defined(_WIN32) && !defined(VREN_TEST_ASAN)
TEST(LargeBuffer, ABlockGivenBackServesTheNextRequestOfItsSize) {
  const size_t n = size_t{6} << 20;
  const uint8_t* first = nullptr;
  {
    base::LargeBuffer a(n);
    a.data()[n - 1] = 1;
    first = a.data();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % base::kHugePage, 0u);
  }
  base::LargeBuffer same_size(n - 4096);  // the same 2 MiB pages' worth
  EXPECT_EQ(same_size.data(), first);
  base::LargeBuffer larger(4 * n);  // too large for any kept block
  EXPECT_NE(larger.data(), first);
  larger.data()[4 * n - 1] = 2;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(larger.data()) % base::kHugePage, 0u);
}

// A picture recomposed after a round of small pictures (faces composed one by one)
// finds its pages kept: a small request that found no kept block of its size gave
// back only what the footprint required, not the large block.
TEST(LargeBuffer, SmallRequestsKeepTheLargeBlockTheNextLargeRequestWants) {
  const size_t big = size_t{16} << 20, small = size_t{1} << 20;
  const uint8_t* first = nullptr;
  {
    base::LargeBuffer scratch(2 * small);  // given back first: the oldest kept block
    base::LargeBuffer picture(big);
    std::vector<base::LargeBuffer> faces;
    for (int i = 0; i < 4; ++i) faces.emplace_back(small);
    first = picture.data();
    scratch = base::LargeBuffer();
  }
  {
    std::vector<base::LargeBuffer> faces;  // one more than are kept
    for (int i = 0; i < 5; ++i) faces.emplace_back(small);
    base::LargeBuffer picture(big);
    EXPECT_EQ(picture.data(), first);
  }
}
#endif

// Under 2 MiB a kept block serves a request up to half again smaller (the pictures
// and texts of one small painting and the next differ that much); from 2 MiB on, a
// quarter: a large picture never takes a block far larger than it needs.
TEST(LargeBuffer, AKeptBlockServesSmallerRequestsWithinTheirSizesShare) {
#if defined(_WIN32) || defined(VREN_TEST_ASAN)
  GTEST_SKIP() << "large blocks come from the C library's allocator here";
#else
  struct Case {
    size_t kept, request;
    bool reused;
  };
  const Case cases[] = {
      {size_t{1400} << 10, size_t{1000} << 10, true},   // 1.4 times: kept for it
      {size_t{1600} << 10, size_t{1000} << 10, false},  // 1.6 times: a block of its own
      {size_t{12} << 20, size_t{10} << 20, true},       // 1.2 times
      {size_t{14} << 20, size_t{10} << 20, false},      // 1.4 times: past a quarter
  };
  for (const Case& c : cases) {
    const uint8_t* first = nullptr;
    {
      base::LargeBuffer kept(c.kept);
      first = kept.data();
    }
    base::LargeBuffer request(c.request);
    EXPECT_EQ(request.data() == first, c.reused) << c.kept << " kept, " << c.request << " asked";
  }
#endif
}

// Blocks under 2 MiB are cut from shared regions: many of them, more than one region
// holds, each keep their own bytes, also after some were given back and taken again.
TEST(LargeBuffer, MediumBlocksCutFromRegionsNeverOverlap) {
  std::vector<base::LargeBuffer> blocks;
  const auto fill = [](base::LargeBuffer& b, size_t i) {
    for (size_t k = 0; k < b.size(); k += 512) b.data()[k] = static_cast<uint8_t>(i * 7 + k / 512);
  };
  const auto intact = [](const base::LargeBuffer& b, size_t i) {
    for (size_t k = 0; k < b.size(); k += 512) {
      if (b.data()[k] != static_cast<uint8_t>(i * 7 + k / 512)) return false;
    }
    return true;
  };
  for (size_t i = 0; i < 48; ++i) {  // 300 KiB to 1.8 MiB, 48 MiB or so in all
    blocks.emplace_back((size_t{300} << 10) + (i % 6) * (size_t{300} << 10));
    fill(blocks.back(), i);
  }
  for (size_t i = 0; i < blocks.size(); i += 3) blocks[i] = base::LargeBuffer();
  for (size_t i = 0; i < blocks.size(); i += 3) {
    blocks[i] = base::LargeBuffer((size_t{300} << 10) + (i % 6) * (size_t{300} << 10));
    fill(blocks[i], i);
  }
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_TRUE(intact(blocks[i], i)) << "block " << i;
}

}  // namespace
