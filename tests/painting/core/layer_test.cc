// Loading layer images: normalising each to its layer, the set of loaded layers,
// composing and saving the merged picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "base/parallel_for.h"
#include "image/image.h"
#include "painting/core/group.h"
#include "painting/core/layer_image.h"
#include "painting/core/layer_set.h"
#include "painting/core/naming.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using base::Decimal;
using painting::LayerGeometry;

// Every pixel different, partly transparent, so resampling and compositing show.
img::Image Pattern(int w, int h, int seed) {
  img::Image im = img::Create(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = im.Row(y) + x * 4;
      p[0] = static_cast<uint8_t>(x * 7 + seed * 31);
      p[1] = static_cast<uint8_t>(y * 5 + seed * 17);
      p[2] = static_cast<uint8_t>((x ^ y) * 3 + seed);
      p[3] = static_cast<uint8_t>(((x + y + seed) % 4 == 0) ? 255 : 40 + (x * y + seed) % 200);
    }
  }
  return im;
}

img::Image Solid(int w, int h, img::Rgba c) { return img::Create(w, h, c); }

LayerGeometry Geometry(const char* raw_w, const char* raw_h, const char* st_w, const char* st_h,
                       const char* sx = "1", const char* sy = "1") {
  return {Decimal::Parse(raw_w), Decimal::Parse(raw_h), Decimal::Parse(st_w),
          Decimal::Parse(st_h),  Decimal::Parse(sx),    Decimal::Parse(sy)};
}

TEST(NormaliseLayer, SizesFollowRawStretchAndScale) {
  struct Case {
    int w, h;
    LayerGeometry g;
    int out_w, out_h;
  };
  const Case cases[] = {
      {100, 50, Geometry("120", "80", "120", "80"), 120, 80},  // padded
      {100, 50, Geometry("120.9", "50", "0", "0"), 120, 50},   // fraction dropped
      {100, 50, Geometry("90", "40", "99.9", "60"), 100, 60},  // only enlarged
      {500, 500, Geometry("1", "1", "400", "600"), 500, 600},  // axes on their own
      {301, 200, Geometry("301", "200", "301", "200", "0.5", "0.5"), 150, 100},  // 150.5 -> 150
      {3, 5, Geometry("3", "5", "3", "5", "1.5", "0.5"), 4, 2},         // 4.5 -> 4, 2.5 -> 2
      {10, 10, Geometry("10", "10", "10", "10", "2", "1.25"), 20, 12},  // 12.5 -> 12
      {10, 10, Geometry("10", "10", "10", "10", "1.35", "1"), 14, 10},  // 13.5 -> 14
  };
  for (const Case& c : cases) {
    const img::Image out = painting::NormaliseLayer(Pattern(c.w, c.h, 1), c.g, nullptr);
    EXPECT_EQ(out.width, c.out_w) << c.w << "x" << c.h << " -> " << c.out_w;
    EXPECT_EQ(out.height, c.out_h) << c.w << "x" << c.h << " -> " << c.out_h;
  }
}

TEST(NormaliseLayer, RefusesPicturesPastTheBudgetNamingTheirSize) {
  struct Case {
    const char* what;
    LayerGeometry g;
    painting::Margins margins;
    const char* size;
  };
  const Case cases[] = {
      {"raw size", Geometry("16385", "2", "0", "0"), {0, 0, 0, 0}, "16385 x 4"},
      {"stretch", Geometry("4", "4", "4", "20000"), {0, 0, 0, 0}, "4 x 20000"},
      {"scale", Geometry("4", "4", "4", "4", "5000", "1"), {0, 0, 0, 0}, "20000 x 4"},
      {"margins", Geometry("4", "4", "4", "4"), {30000, 0, 0, 30000}, "30004 x 30004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      painting::NormaliseLayer(Pattern(4, 4, 1), c.g, &c.margins);
      ADD_FAILURE() << "made";
    } catch (const img::ImageError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("a picture of ") + c.size +
                                           " pixels is past the budget of 16384 pixels a side "
                                           "and 1 GiB: refused");
    }
  }
  // A picture loaded past the budget is refused as it is, and so is a base past it
  // when the merged picture would be made of it.
  try {
    painting::NormaliseLayer(Pattern(16385, 1, 1), Geometry("1", "1", "0", "0"), nullptr);
    ADD_FAILURE() << "normalised";
  } catch (const img::ImageError& e) {
    EXPECT_STREQ(e.what(), "a picture of 16385 x 1 pixels is past the budget of 16384 pixels a "
                           "side and 1 GiB: refused");
  }
  EXPECT_THROW(painting::GroupLayers(Pattern(1, 16385, 1), {}), img::ImageError);
  // Up to the budget a side is fine.
  EXPECT_EQ(
      painting::NormaliseLayer(Pattern(4, 4, 1), Geometry("16384", "4", "0", "0"), nullptr).width,
      16384);
}

TEST(NormaliseLayer, PadsAboveAndRightOnlyAndAddsMarginsToTheBase) {
  const img::Image im = Pattern(2, 2, 3);
  const img::Image padded = painting::NormaliseLayer(im, Geometry("4", "3", "1", "1"), nullptr);
  ASSERT_EQ(padded.width, 4);
  ASSERT_EQ(padded.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Stored rows run top first: the image keeps the bottom-left corner.
      const img::Rgba want = (x < 2 && y >= 1) ? im.At(x, y - 1) : img::Rgba{};
      EXPECT_EQ(padded.At(x, y), want) << x << "," << y;
    }
  }
  const painting::Margins m{1, 2, 3, 4};
  const img::Image base = painting::NormaliseLayer(im, Geometry("2", "2", "2", "2"), &m);
  ASSERT_EQ(base.width, 6);
  ASSERT_EQ(base.height, 8);
  EXPECT_EQ(base.At(1, 2), im.At(0, 0));
  EXPECT_EQ(base.At(2, 3), im.At(1, 1));
  EXPECT_EQ(base.At(0, 2), img::Rgba{});
  EXPECT_EQ(base.At(1, 4), img::Rgba{});  // 4 margin rows below the image
  // Nothing to change leaves the pixels exactly as they were.
  EXPECT_EQ(painting::NormaliseLayer(im, Geometry("2", "2", "2", "2"), nullptr), im);
}

// A base of 4 x 4 with margins left 1 and bottom 2 (a 5 x 6 picture), a 2 x 2 layer
// in the bottom-left corner and a 1 x 1 layer in the top-right one.
painting::PaintingAnalysis SmallAnalysis() {
  painting::PaintingAnalysis a;
  a.cache.ab_basename = "small";
  a.rect_names = {"b_0", "l_2", "m_3"};
  a.display_names = {"b", "l", "m"};
  const layout::Vec one{1, 1, 1};
  a.raw_sizes = {{"b_0", {4, 4}}, {"l_2", {2, 2}}, {"m_3", {1, 1}}};
  a.stretch_sizes = a.raw_sizes;
  a.scales = {{"b_0", one}, {"l_2", one}, {"m_3", one}};
  a.points = {{"l_2", {0, 0}}, {"m_3", {4, 5}}};
  a.ex_pixels = {1, 0, 0, 2};
  return a;
}

constexpr img::Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

TEST(LayerSet, LoadsInOrderAndAdvancesToTheLastLayer) {
  painting::LayerSet set(SmallAnalysis());
  EXPECT_EQ(set.current(), 0u);
  EXPECT_EQ(set.current_key(), "b_0");
  EXPECT_EQ(set.Load(Solid(4, 4, kRed)), 0u);
  EXPECT_FALSE(set.complete());
  EXPECT_EQ(set.current_name(), "l");
  EXPECT_EQ(set.Load(Solid(2, 2, kGreen)), 1u);
  EXPECT_EQ(set.Load(Solid(1, 1, kBlue)), 2u);
  EXPECT_EQ(set.current(), 2u);  // stays on the last layer
  EXPECT_TRUE(set.complete());

  const base::Result<img::Image> merged = set.Compose();
  ASSERT_TRUE(merged.has_value());
  ASSERT_EQ(merged->width, 5);
  ASSERT_EQ(merged->height, 6);
  // Bottom-up point (x, y) is stored pixel (x, H - 1 - y) for the layer's bottom row.
  EXPECT_EQ(merged->At(0, 5), kGreen);
  EXPECT_EQ(merged->At(1, 4), kGreen);
  EXPECT_EQ(merged->At(2, 3), kRed);
  EXPECT_EQ(merged->At(4, 0), kBlue);
  EXPECT_EQ(merged->At(0, 0), img::Rgba{});  // left margin
  EXPECT_EQ(merged->At(2, 5), img::Rgba{});  // bottom margin

  // Loading the last layer again replaces its image; the stored images stay as
  // they are through every composition.
  set.Load(Solid(1, 1, kGreen));
  EXPECT_EQ(set.Compose()->At(4, 0), kGreen);
  EXPECT_EQ(*set.image(1), Solid(2, 2, kGreen));
}

TEST(LayerSet, OutOfOrderLoadsComposeUpToTheFirstGap) {
  painting::LayerSet set(SmallAnalysis());
  set.Select(2);
  set.Load(Solid(1, 1, kBlue));
  EXPECT_FALSE(set.Compose().has_value());  // the base has no image: placeholder
  set.Select(0);
  set.Load(Solid(4, 4, kRed));
  EXPECT_EQ(set.current(), 1u);
  EXPECT_FALSE(set.complete());
  // Base and third layer, not the second: the base alone with its margins.
  const img::Image base_alone = *set.image(0);
  EXPECT_EQ(*set.Compose(), base_alone);
  set.Load(Solid(2, 2, kGreen));  // the load that completes the set
  EXPECT_TRUE(set.complete());
  EXPECT_EQ(set.Compose()->At(4, 0), kBlue);
  EXPECT_THROW(set.Select(3), std::out_of_range);
}

TEST(LayerSet, ComposingIntoTheShownPictureReusesItsMemory) {
  painting::LayerSet set(SmallAnalysis());
  img::Image shown = Pattern(3, 3, 1);  // the placeholder, another size
  EXPECT_FALSE(set.ComposeInto(shown));
  EXPECT_EQ(shown, Pattern(3, 3, 1));  // untouched while the base has no image
  set.Load(Pattern(4, 4, 2));
  ASSERT_TRUE(set.ComposeInto(shown));
  EXPECT_EQ(shown, *set.Compose());
  const uint8_t* memory = shown.px.data();
  set.Load(Pattern(2, 2, 3));
  set.Load(Pattern(1, 1, 4));
  ASSERT_TRUE(set.ComposeInto(shown));  // over the earlier picture: nothing of it shows
  EXPECT_EQ(shown, *set.Compose());
  EXPECT_EQ(shown.px.data(), memory);
}

TEST(LayerSet, LoadingFilesEqualsLoadingEachImageOnOneAndTwoThreads) {
  testsupport::TempDir dir;
  std::vector<fs::path> files;
  painting::LayerSet one_by_one(SmallAnalysis());
  for (int i = 0; i < 3; ++i) {
    const img::Image im = Pattern(4 - i, 4 - i, i);
    files.push_back(dir.path() / ("l" + std::to_string(i) + ".png"));
    img::SavePng(im, files.back());
    one_by_one.Load(im);
  }
  for (const int threads : {1, 2}) {
    base::SetMaxThreads(threads);
    painting::LayerSet set(SmallAnalysis());
    set.LoadFiles(files);
    EXPECT_EQ(*set.Compose(), *one_by_one.Compose()) << threads;
    // A file that cannot be read stops the loading; the layers before it keep theirs.
    painting::LayerSet broken(SmallAnalysis());
    std::vector<fs::path> missing = files;
    missing[2] = dir.path() / "gone.png";
    EXPECT_THROW(broken.LoadFiles(missing), img::ImageError) << threads;
    EXPECT_EQ(*broken.image(1), *one_by_one.image(1)) << threads;
    EXPECT_FALSE(broken.image(2).has_value()) << threads;
  }
  base::SetMaxThreads(2);
  painting::LayerSet set(SmallAnalysis());
  EXPECT_THROW(set.LoadFiles(std::span(files).first(2)), std::invalid_argument);
}

TEST(LayerSet, SavedPictureHasTheLayersAtTheirPastePoints) {
  testsupport::TempDir dir;
  painting::LayerSet set(SmallAnalysis());
  set.Load(Solid(4, 4, kRed));
  set.Load(Solid(2, 2, kGreen));
  set.Load(Solid(1, 1, kBlue));
  const std::string file = painting::GroupFileName(dir.path().string(), "small");
  img::SavePng(*set.Compose(), file);
  ASSERT_TRUE(fs::exists(dir.path() / "small_group.png"));  // inside the folder
  const img::Image saved = img::LoadRgba(file);
  EXPECT_EQ(saved, *set.Compose());
  EXPECT_EQ(saved.At(0, 5), kGreen);
  EXPECT_EQ(saved.At(4, 0), kBlue);
  // Saving again replaces the file and leaves nothing else in the folder.
  const img::Image other = Pattern(5, 6, 9);
  img::SavePng(other, file);
  EXPECT_EQ(img::LoadRgba(file), other);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // A missing folder is an error, reported as such.
  EXPECT_THROW(img::SavePng(other, dir.path() / "gone" / "x.png"), img::ImageError);
}

TEST(GroupLayers, CutsOffWhatFallsOutside) {
  const img::Image base = Solid(3, 3, kRed);
  const img::Image layer = Solid(2, 2, kBlue);
  const painting::PlacedLayer placed[] = {{&layer, -1, 2}, {&layer, 100, 100}, {&layer, 2, -1}};
  const img::Image out = painting::GroupLayers(base, placed);
  // (-1, 2): covers x 0, rows from the bottom 2..3 -> stored row 0 only.
  // (2, -1): covers x 2, rows from the bottom -1..0 -> stored row 2 only.
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      const bool blue = (x == 0 && y == 0) || (x == 2 && y == 2);
      EXPECT_EQ(out.At(x, y), blue ? kBlue : kRed) << x << "," << y;
    }
  }
}

// ---------------------------------------------------------------------------------
// The same pipelines in the reference imaging library, through pil_ref.py.

// Not on Windows: compares with Linux reference programs, which a Windows program cannot start.
#ifndef _WIN32
int RunCommand(const std::string& command) { return std::system((command + " 2>&1").c_str()); }

TEST(ReferencePictures, NormalisedLayersMatchTheReference) {
  REQUIRE_SHARED_DIR(shared);
  testsupport::TempDir dir;
  const std::string ref =
      testsupport::ReferencePython() + " " + (shared / "tools/pil_ref.py").string();
  struct Case {
    int w, h;
    const char* args;  // rawW rawH stretchW stretchH scaleX scaleY [margins]
    bool base;
  };
  const Case cases[] = {
      {30, 20, "40 25.5 50.9 30 1 1 3 4 5 6", true},
      {301, 200, "301 200 301 200 0.5 0.5", false},
      {37, 23, "40 30 61 30 1.3 0.77", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const fs::path in = dir.path() / ("in" + std::to_string(n) + ".png");
    const fs::path out = dir.path() / ("out" + std::to_string(n++) + ".png");
    const img::Image image = Pattern(c.w, c.h, n);
    img::SavePng(image, in);
    ASSERT_EQ(RunCommand(ref + " layer " + in.string() + " " + c.args + " " + out.string()), 0);
    std::istringstream s(c.args);
    std::string a[10];
    for (std::string& v : a) s >> v;
    const LayerGeometry g = Geometry(a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(),
                                     a[4].c_str(), a[5].c_str());
    const painting::Margins m{c.base ? std::stoi(a[6]) : 0, c.base ? std::stoi(a[7]) : 0,
                              c.base ? std::stoi(a[8]) : 0, c.base ? std::stoi(a[9]) : 0};
    EXPECT_EQ(painting::NormaliseLayer(image, g, c.base ? &m : nullptr), img::LoadRgba(out));
  }
}

TEST(ReferencePictures, MergedPictureMatchesTheReference) {
  REQUIRE_SHARED_DIR(shared);
  testsupport::TempDir dir;
  const std::string ref =
      testsupport::ReferencePython() + " " + (shared / "tools/pil_ref.py").string();
  const img::Image base = Pattern(60, 50, 1);
  const img::Image a = Pattern(20, 30, 2), b = Pattern(25, 10, 3), c = Pattern(15, 15, 4);
  const painting::PlacedLayer placed[] = {{&a, -5, 30}, {&b, 10, 12}, {&c, 50, -3}};
  std::string cmd = ref + " group " + (dir.path() / "out.png").string() + " " +
                    (dir.path() / "base.png").string();
  img::SavePng(base, dir.path() / "base.png");
  int n = 0;
  for (const painting::PlacedLayer& p : placed) {
    const fs::path f = dir.path() / ("l" + std::to_string(n++) + ".png");
    img::SavePng(*p.image, f);
    cmd += " " + f.string() + " " + std::to_string(p.x) + " " + std::to_string(p.y);
  }
  ASSERT_EQ(RunCommand(cmd), 0);
  EXPECT_EQ(painting::GroupLayers(base, placed), img::LoadRgba(dir.path() / "out.png"));
}
#endif

}  // namespace
