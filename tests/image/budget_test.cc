// The picture budget: which sizes one picture may have, and the limit on the pixel
// bytes held at once, checked before a buffer is allocated and given back with it.
#include "image/budget.h"

#include <gtest/gtest.h>

#include <optional>

#include "image/image.h"

namespace {

TEST(PictureBudget, SidesAndBytesOfOnePicture) {
  struct Case {
    int64_t width, height;
    bool within;
  };
  const Case cases[] = {
      {16384, 16384, true},  {16385, 1, false},       {1, 16385, false},
      {0, 0, true},          {65536, 100, false},     {16384, 16385, false},
      {-1, 4, false},        {1000000000, 1, false},  {8192, 16384, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(img::WithinPictureBudget(c.width, c.height), c.within) << c.width << "x" << c.height;
  }
  try {
    img::CheckPictureBudget(16385, 16385, "the merged picture");
    ADD_FAILURE() << "accepted";
  } catch (const img::ImageError& e) {
    EXPECT_STREQ(e.what(),
                 "the merged picture of 16385 x 16385 pixels is past the budget of 16384 pixels a "
                 "side and 1 GiB: refused");
  }
}

TEST(PictureBudget, BuffersPastTheHeldLimitAreRefusedBeforeTheyAreTaken) {
  const uint64_t before = img::HeldBytes();
  const uint64_t limit = img::HeldLimit();
  img::SetHeldLimit(before + (uint64_t{64} << 20));
  {
    std::optional<img::Image> first = img::Create(2048, 2048);  // 16 MiB
    EXPECT_EQ(img::HeldBytes(), before + (uint64_t{16} << 20));
    const img::Image second = img::Create(2048, 4096);  // 32 MiB: 48 held
    try {
      img::Create(2048, 4096);  // 80 MiB would pass
      ADD_FAILURE() << "made";
    } catch (const img::ImageError& e) {
      EXPECT_NE(std::string(e.what()).find(" MiB of pictures at once would pass the budget of "),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(img::HeldBytes(), before + (uint64_t{48} << 20));
    first.reset();  // given back: room again
    EXPECT_EQ(img::Create(2048, 4096).width, 2048);
  }
  EXPECT_EQ(img::HeldBytes(), before);
  img::SetHeldLimit(limit);
}

}  // namespace
