// Face textures: texture bytes to an image, faces cut out of shared textures.
#include "face/core/sprite_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "face/core/face_bundle.h"
#include "texture/texture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Dump lines as the readers get them: each with its line end.
bundle::Lines L(std::initializer_list<std::string> lines) {
  bundle::Lines out;
  for (const std::string& l : lines) out.push_back(l + "\n");
  return out;
}

// Builds the dump of one Sprite. The m_Rect position is fixed at 7, 9, so a reader that takes it
// for the offset is caught, and the zero m_PathID under alphaTexture catches one that takes the
// last path id. Without `with_rect` there is no textureRect block, and `x` and `y` go unused.
bundle::Lines SpriteDump(const std::string& name, const std::string& texture_id,
                         const std::string& width, const std::string& height, bool with_rect,
                         const std::string& x = "", const std::string& y = "") {
  bundle::Lines d =
      L({"Sprite", "\tm_Name \"" + name + "\" (string)", "\tm_Rect  (Rectf)", "\t\tx 7 (float)",
         "\t\ty 9 (float)", "\t\twidth " + width + " (float)", "\t\theight " + height + " (float)",
         "\tm_Offset (0 0) (Vector2f)", "\tm_PixelsToUnits 100 (float)",
         "\tm_RD  (SpriteRenderData)", "\t\ttexture  (PPtr<Texture2D>)", "\t\t\tm_FileID 0 (int)",
         "\t\t\tm_PathID " + texture_id + " (SInt64)", "\t\talphaTexture  (PPtr<Texture2D>)",
         "\t\t\tm_FileID 0 (int)", "\t\t\tm_PathID 0 (SInt64)"});
  if (with_rect) {
    // The 1 x 1 size here differs from the m_Rect's, so a box of 1 x 1 would show that the size
    // was read from the wrong rectangle.
    const bundle::Lines rect =
        L({"\t\ttextureRect  (Rectf)", "\t\t\tx " + x + " (float)", "\t\t\ty " + y + " (float)",
           "\t\t\twidth 1 (float)", "\t\t\theight 1 (float)",
           "\t\ttextureRectOffset (0 0) (Vector2f)"});
    d.insert(d.end(), rect.begin(), rect.end());
  }
  return d;
}

// The three calls share one scan: each appends a name, a texture id and a box at the same
// position. The first sprite has no textureRect and none came before it, so its offset is 0, 0.
TEST(ScanSprite, ReadsNamesTexturesAndBoxesCarryingTheCurrentBox) {
  face::SpriteScan scan;
  // Sizes and offsets round half to even; the m_Rect's x and y are not the offset.
  face::ScanSprite(SpriteDump("2", "-500", "100.5", "80", false), scan);
  // The two ties tell half-to-even from half-up: 32.5 becomes 32, while 33.5 becomes 34.
  face::ScanSprite(SpriteDump("10", "600", "64", "32.5", true, "12", "33.5"), scan);
  face::ScanSprite(SpriteDump("1", "600", "50", "40", false), scan);  // keeps 12, 34
  EXPECT_EQ(scan.names, (std::vector<std::string>{"2", "10", "1"}));
  EXPECT_EQ(scan.texture_ids, (std::vector<std::string>{"-500", "600", "600"}));
  EXPECT_EQ(scan.boxes,
            (std::vector<face::SpriteBox>{{0, 0, 100, 80}, {12, 34, 64, 32}, {12, 34, 50, 40}}));
}

TEST(SortFaceNames, SortsByNumberAndWritesNamesPlainly) {
  using Names = std::vector<std::string>;
  struct Case {
    Names names;
    // No value means the whole list is refused because of one bad name; an empty list is not
    // refused and sorts to an empty one.
    std::optional<Names> sorted;
  };
  // The 24-digit name is too large for a 64-bit integer, yet it must sort after 99 and keep its
  // digits.
  const Case cases[] = {
      {{"2", "10", "1"}, Names{"1", "2", "10"}},
      {{" 07", "+3", "-0", "-12", "-2", "100000000000000000000000", "99"},
       Names{"-12", "-2", "0", "3", "7", "99", "100000000000000000000000"}},
      {{"5", "5"}, Names{"5", "5"}},
      {{}, Names{}},
      {{"1", "a"}, std::nullopt},
      {{"1.0"}, std::nullopt},
      {{""}, std::nullopt},
      {{"+"}, std::nullopt},
      {{"1 2"}, std::nullopt},
      {{"0x1"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Stays empty when sorting is refused, so the one comparison below checks both refusal and
    // order.
    std::optional<Names> plain;
    if (auto sorted = face::SortFaceNames(c.names)) {
      plain.emplace();
      for (const face::NumberedName& n : *sorted) plain->push_back(n.plain);
    }
    EXPECT_EQ(plain, c.sorted) << ::testing::PrintToString(c.names);
  }
}

TEST(FaceSources, PairsNamesByPositionLaterPartnerWinning) {
  face::SpriteScan scan;
  scan.names = {"1", "0", "1", "07", "+3"};
  scan.texture_ids = {"a", "b", "c", "d", "e"};
  // Each box repeats its position counted from 1, so a box taken from the wrong sprite is visible
  // in the result.
  scan.boxes = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}, {5, 5, 5, 5}};
  // One texture id used twice is enough, even beside an unshared one; names and boxes play no
  // part, as the empty boxes here show.
  EXPECT_TRUE(face::IsCutting({{"1", "2"}, {"a", "a"}, {}, {}}));
  EXPECT_FALSE(face::IsCutting({{"1", "2"}, {"a", "b"}, {}, {}}));
  EXPECT_TRUE(face::IsCutting({{"1", "2", "3"}, {"a", "a", "b"}, {}, {}}));
  EXPECT_FALSE(face::IsCutting(scan));

  const auto sorted = face::SortFaceNames(scan.names);
  ASSERT_TRUE(sorted);
  const std::vector<face::FaceSource> sources = face::FaceSources(scan, *sorted);
  struct Want {
    std::string name, texture;
    face::SpriteBox box;
  };
  // "1" occurs twice: both take the later partner. "07" and "+3" keep their own
  // textures and boxes and are listed under their plain numbers.
  const Want want[] = {{"0", "b", {2, 2, 2, 2}},
                       {"1", "c", {3, 3, 3, 3}},
                       {"1", "c", {3, 3, 3, 3}},
                       {"3", "e", {5, 5, 5, 5}},
                       {"7", "d", {4, 4, 4, 4}}};
  // Must stop the test on a mismatch, since the loop indexes `want` by the size of `sources`.
  ASSERT_EQ(sources.size(), std::size(want));
  for (size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(sources[i].name, want[i].name) << i;
    EXPECT_EQ(sources[i].texture_id, want[i].texture) << i;
    EXPECT_EQ(sources[i].box, want[i].box) << i;
  }
  // Fewer texture references than names: the last name has no texture.
  scan.texture_ids.resize(3);
  // Three ids remain, so "07" and "+3" at positions 3 and 4 have none; the call throws instead of
  // returning a shorter list.
  EXPECT_THROW(face::FaceSources(scan, *sorted), base::DataError);
}

TEST(CutFace, BoxInStoredRowsWithTransparentOutside) {
  img::Image texture = img::Create(8, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Red holds the column and green the row, so a shifted or flipped cut cannot match.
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
  // {6, 4, 4, 5} overlaps the texture in 2 x 2 pixels only, {-2, -1, 3, 3} in column 0 of rows 0
  // and 1, and {8, 6, 2, 2} begins just past the last pixel. An empty box is valid.
  const Case cases[] = {{0, 0, 8, 6}, {2, 1, 3, 4}, {6, 4, 4, 5},  {-2, -1, 3, 3},
                        {8, 6, 2, 2}, {3, 3, 0, 0}, {-50, 2, 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                 std::to_string(c.h));
    const img::Image cut = face::CutFace(texture, c.x, c.y, c.w, c.h);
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
  // 2147483600 + 100 exceeds the largest 32-bit int, so the right edge cannot be computed in int
  // without overflow.
  EXPECT_THROW(face::CutFace(texture, 2147483600, 0, 100, 2), img::ImageError);
  // The face budget: 8192 a side.
  EXPECT_EQ(face::CutFace(texture, 0, 0, 8192, 1).width, 8192);
  EXPECT_THROW(face::CutFace(texture, 0, 0, 8193, 1), img::ImageError);
  bundle::Texture2D wide;
  wide.fields = {.width = 8193, .height = 1, .format = std::nullopt};
  // Four bytes for each of the 8193 pixels, so the data is complete and the width is what gets
  // refused.
  wide.bytes.resize(8193 * 4);
  EXPECT_THROW(face::FaceTexturePixels(wide), img::ImageError);
}

}  // namespace
