// Face textures: "data" lines to bytes, texture bytes to an image, faces cut out of
// shared textures.
#include "face/sprite_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/etc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each line is parsed into a vector that already holds a 42, so the test shows that bytes are
// added at the end and earlier ones kept. The number after "#" doesn't place them: the "#25"
// line's 0, 255 and 7 follow straight after the 42. Leading zeros don't make a number octal or
// invalid: 007 gives 7.
TEST(AppendDataLine, TakesTheNumbersAfterTheFirstColon) {
  struct Case {
    std::string line;
    Bytes bytes;
  };
  const Case cases[] = {
      {"\t\tdata (UInt8) #0: 1 2 3", {1, 2, 3}},
      {"\t\tdata (UInt8) #25: 0 255 007\n", {0, 255, 7}},
      {"\t\tdata (UInt8) #50: 9 8\r\n", {9, 8}},
      {"data: 4 5: 6 7", {4, 5}},  // up to a second ": "
      {"data: 12\t", {12}},
      {"data:: 3", {3}},  // the first ": " follows the second colon
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Bytes out = {42};
    face::AppendDataLine(c.line, out);
    Bytes expected = {42};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(out, expected);
  }
}

TEST(AppendDataLine, RejectsWhatIsNoByte) {
  // The numeric cases sit around the limits of a byte: 256 is one too many and -1 one too few. The
  // long row of nines doesn't fit in 64 bits either, so the overflow has to end in an error and
  // not wrap to a small value.
  const std::string bad[] = {
      "\t\tdata (UInt8) #0 1 2 3",  // no ": "
      "data:1 2",                   // no ": " either
      "data: 256",
      "data: 1  2",  // two blanks: an empty piece
      "data: 1 2 ",  // blank at the end
      "data: ",      // nothing
      "data: \n",
      "data: -1",
      "data: 1a",
      "data: 0x10",
      "data: 99999999999999999999999",
  };
  for (const std::string& line : bad) {
    SCOPED_TRACE(line);
    Bytes out;
    EXPECT_THROW(face::AppendDataLine(line, out), face::TextureDataError);
  }
}

TEST(TextureDataFromDump, AppendsEveryDataLineExceptTheSizeFields) {
  // Without the rule for size fields, the "m_Width data: 9 9" line would put two 9s between the 5
  // and the 6.
  const std::string dump =
      "ID: 7 (ClassID: 28) Texture2D\n"
      "\tm_Name \"face\" (string)\n"
      "\tm_Width 2 (int)\n"
      "\tm_Height 1 (int)\n"
      "\tm_StreamData (StreamingInfo)\n"  // "Data", not "data"
      "\tsize 8 (int)\n"
      "\t\tdata (UInt8) #0: 1 2 3 4 5\n"
      "\tm_Width data: 9 9\n"        // a width line, whatever else it holds
      "\t\tdata (UInt8) #5: 6 7 8";  // last line without a line end
  EXPECT_EQ(face::TextureDataFromDump(dump), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(face::TextureDataFromDump("").empty());
  // One bad number fails the whole dump, with the same exception type the line parser throws. The
  // line "a" holds no data and is passed over.
  EXPECT_THROW(face::TextureDataFromDump("a\n\t\tdata (UInt8) #0: 1 x\n"), face::TextureDataError);
}

TEST(TextureToImage, RawRgbaWhenThereAreEnoughBytesElseEtc) {
  // A 4 x 4 texture: 64 bytes and more are raw RGBA; 63 down to 16 are ETC2 RGBA8,
  // 15 down to 8 ETC2 RGB; fewer fail.
  Bytes data(80);
  // The factor 7 is odd, so these 80 bytes all differ, and decoding from a wrong offset changes
  // the picture.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::span<const uint8_t> d(data);
  const img::Image raw = img::FromRaw(4, 4, d.first(64));
  EXPECT_EQ(face::TextureToImage(d.first(64), 4, 4), raw);
  EXPECT_EQ(face::TextureToImage(d, 4, 4), raw);  // mipmaps after the first level
  // 63 bytes are one short of the 4 * 4 * 4 that raw pixels need. A single 4 x 4 block is then
  // decoded from the first 16 bytes and the rest is ignored.
  EXPECT_EQ(face::TextureToImage(d.first(63), 4, 4),
            img::DecodeEtc(d.first(16), 4, 4, img::EtcFormat::kEtc2Rgba8));
  EXPECT_EQ(face::TextureToImage(d.first(15), 4, 4),
            img::DecodeEtc(d.first(8), 4, 4, img::EtcFormat::kEtc2Rgb));
  EXPECT_THROW(face::TextureToImage(d.first(7), 4, 4), img::ImageError);
  EXPECT_THROW(face::TextureToImage({}, 4, 4), img::ImageError);  // stream size 0
  // An empty picture needs no bytes, so here empty data is enough.
  EXPECT_EQ(face::TextureToImage({}, 0, 0).px.size(), 0u);
  EXPECT_THROW(face::TextureToImage(d, -1, 4), img::ImageError);
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would make the 80 bytes look
  // sufficient.
  EXPECT_THROW(face::TextureToImage(d, 65536, 65536), img::ImageError);
  EXPECT_THROW(face::TextureToImage(d, 2147483647, 2147483647), img::ImageError);
}

TEST(CutFace, BoxInStoredRowsWithTransparentOutside) {
  // Red holds the column and green the row, so a wrong texel shows its origin. With alpha 255,
  // even texel (0, 0) differs from the transparent fill.
  img::Image texture = img::Create(8, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = texture.Row(y) + x * 4;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 100;
      p[3] = 255;
    }
  }
  struct Case {
    int x, y, w, h;
  };
  // The box {6, 4, 4, 5} keeps only 2 x 2 texels and {-2, -1, 3, 3} only 1 x 2; {8, 6, 2, 2}
  // starts just past the last corner.
  const Case cases[] = {{0, 0, 8, 6}, {2, 1, 3, 4}, {6, 4, 4, 5},  {-2, -1, 3, 3},
                        {8, 6, 2, 2}, {3, 3, 0, 0}, {-50, 2, 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                 std::to_string(c.h));
    const img::Image cut = face::CutFace(texture, c.x, c.y, c.w, c.h);
    // ASSERT, because the loops below index the cut by the requested size.
    ASSERT_EQ(cut.width, c.w);
    ASSERT_EQ(cut.height, c.h);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const int tx = c.x + x, ty = c.y + y;
        const bool inside = tx >= 0 && tx < 8 && ty >= 0 && ty < 6;
        const img::Rgba want = inside ? texture.At(tx, ty) : img::Rgba{};
        EXPECT_EQ(cut.At(x, y), want) << x << "," << y;
      }
    }
  }
  EXPECT_THROW(face::CutFace(texture, 0, 0, -1, 2), img::ImageError);
  // The right edge, 2147483700, is above the largest int, so this fails where other boxes outside
  // the texture merely come out transparent.
  EXPECT_THROW(face::CutFace(texture, 2147483600, 0, 100, 2), img::ImageError);
}

}  // namespace
