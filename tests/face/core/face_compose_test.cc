// Face composition: the main painting canvas, faces from image files, pasting and
// composing at a point, and a whole composition against the Pillow reference.
#include "face/core/face_compose.h"

#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using face::Point;

// The output of mt19937 is fixed by the C++ standard, so a seed gives the same picture on every
// platform. The cast keeps the low 8 bits of each draw, and with opaque alpha no draw is spent on
// the alpha bytes.
img::Image Noise(int width, int height, uint32_t seed, bool with_alpha = true) {
  std::mt19937 rng(seed);
  img::Image im = img::Create(width, height);
  for (size_t i = 0; i < im.px.size(); ++i) {
    im.px[i] = (i % 4 == 3 && !with_alpha) ? 255 : static_cast<uint8_t>(rng());
  }
  return im;
}

img::Picture RgbPicture(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  img::Picture pic;
  pic.mode = img::Mode::RGB;
  pic.width = width;
  pic.height = height;
  // Three bytes per pixel and no row padding. The cast comes first so that the product is computed
  // in size_t rather than int.
  pic.data.resize(static_cast<size_t>(width) * height * 3);
  for (uint8_t& b : pic.data) b = static_cast<uint8_t>(rng());
  return pic;
}

// What the composition must equal, built step by step as described: a transparent
// layer with the face pasted, composed over the painting, flipped back.
img::Image ReferenceCompose(const img::Image& main, const img::Image& face_rgba, Point at) {
  img::Image layer = img::Create(main.width, main.height);
  // The paste goes onto an empty layer and not onto the painting, so the face's alpha is blended
  // once, in the Over step below.
  img::Paste(layer, face_rgba, at.x, at.y);
  // Main and face are both stored bottom row first; the flip comes last to give the saved picture
  // its top row first.
  return img::FlipTopBottom(img::Over(main, layer));
}

TEST(MainPaintingCanvas, CanvasIsTheLargerSizePerAxisWithThePaintingBottomLeft) {
  struct Case {
    int pic_w, pic_h, node_w, node_h, canvas_w, canvas_h;
  };
  // The second case mixes the sources: width 1100 from the painting and height 1300 from the node.
  // Taking one of the two sizes as a whole would fail it.
  const Case cases[] = {
      {900, 1200, 1000, 1300, 1000, 1300},   // node 1000.6 x 1300.2, fractions dropped
      {1100, 1200, 1000, 1300, 1100, 1300},  // the painting is wider: nothing is cut
      {90, 120, 90, 120, 90, 120},           // same size
      {90, 120, 0, 0, 90, 120},              // node smaller on both axes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pic_w) + "x" + std::to_string(c.pic_h));
    const img::Image painting = Noise(c.pic_w, c.pic_h, 7);
    const img::Image canvas =
        face::MainPaintingCanvas(img::FromImage(painting), c.node_w, c.node_h);
    ASSERT_EQ(canvas.width, c.canvas_w);
    ASSERT_EQ(canvas.height, c.canvas_h);
    // Bottom-up raster: canvas row 0 is the painting's last row.
    for (int y = 0; y < c.pic_h; y += c.pic_h / 6) {
      for (int x = 0; x < c.pic_w; x += c.pic_w / 6) {
        // Painting rows run from the top, so canvas row 0 is matched with row pic_h - 1.
        ASSERT_EQ(canvas.At(x, y), painting.At(x, c.pic_h - 1 - y)) << x << "," << y;
      }
    }
    // Transparent black to the right of and above the painting.
    for (int y = 0; y < c.canvas_h; y += 7) {
      for (int x = c.pic_w; x < c.canvas_w; x += 7) ASSERT_EQ(canvas.At(x, y), img::Rgba{});
    }
    for (int y = c.pic_h; y < c.canvas_h; y += 7) {
      for (int x = 0; x < c.canvas_w; x += 7) ASSERT_EQ(canvas.At(x, y), img::Rgba{});
    }
  }
}

TEST(MainPaintingCanvas, PictureIsConvertedToRgba) {
  // A 3 x 2 painting on a 4 x 3 canvas leaves one free column at x = 3 and one free row at y = 2,
  // which the last two checks read.
  img::Picture pic = RgbPicture(3, 2, 1);
  const img::Image canvas = face::MainPaintingCanvas(pic, 4, 3);
  const uint8_t* top_left = pic.data.data();  // stored row 0 -> canvas row 1 (bottom-up)
  EXPECT_EQ(canvas.At(0, 1), (img::Rgba{top_left[0], top_left[1], top_left[2], 255}));
  EXPECT_EQ(canvas.At(3, 1), img::Rgba{});
  EXPECT_EQ(canvas.At(0, 2), img::Rgba{});
}

// Sizes past the budget are refused before memory is taken, naming the size: the
// main painting's canvas, a face from a picture, the faces of one bundle together.
TEST(FaceBudget, SizesPastItAreRefusedBeforeThePicturesAreMade) {
  const auto message = [](const std::function<void()>& make) {
    try {
      make();
    } catch (const img::ImageError& e) {
      return std::string(e.what());
    }
    return std::string("made");
  };
  const img::Picture small = RgbPicture(3, 2, 1);
  EXPECT_EQ(message([&] { face::MainPaintingCanvas(small, 16385, 4); }),
            "the main painting of 16385 x 4 pixels is past the budget of 16384 pixels a side and "
            "1 GiB: refused");
  EXPECT_EQ(message([&] { face::FaceFromPicture(small, 8193, 2); }),
            "a face of 8193 x 2 pixels is past the budget of 8192 pixels a side: refused");
  using Sizes = std::vector<std::pair<int64_t, int64_t>>;
  EXPECT_EQ(message([] { face::CheckFacesBudget(Sizes(4, {8192, 8192})); }), "made");  // 1 GiB
  EXPECT_EQ(message([] { face::CheckFacesBudget(Sizes(20, {8192, 8192})); }),
            "20 faces of 5120 MiB together are past the budget of 1024 MiB for the faces of one "
            "bundle: refused");
  // Sizes past the picture budget are refused one by one where they are made.
  EXPECT_EQ(message([] { face::CheckFacesBudget(Sizes(2, {100000, 100000})); }), "made");
}

TEST(ScaledLength, RoundsHalfToEven) {
  struct Case {
    int length;
    const char* scale;
    int scaled;
  };
  // Exact halves decide these cases: 50.5 gives 50 but 51.5 gives 52, and -2.5 gives -2. 200 x
  // 1.0025 is exactly 200.5 in decimal, a tie that binary floating point can't represent
  // faithfully, hence the Decimal scale.
  const Case cases[] = {{101, "0.5", 50}, {103, "0.5", 52},     {60, "0.5", 30},
                        {3, "0.5", 2},    {200, "1.0025", 200}, {200, "1.0075", 202},
                        {512, "1", 512},  {7, "0", 0},          {10, "-0.25", -2}};
  for (const Case& c : cases) {
    EXPECT_EQ(face::ScaledLength(c.length, base::Decimal::Parse(c.scale)), c.scaled)
        << c.length << " x " << c.scale;
  }
  // The product, 4294967294, doesn't fit an int and must throw rather than wrap.
  EXPECT_THROW(face::ScaledLength(2147483647, base::Decimal::Parse("2")), base::DataError);
}

TEST(FaceFromPicture, FlipsAndResizesInTheFilesOwnMode) {
  // 101 x 60 at scale 0.5: the caller rounds 50.5 half to even to 50.
  const img::Picture face = face::FaceFromPicture(RgbPicture(101, 60, 3), 50, 30);
  // The mode must survive: adding alpha before resizing would take the face down a different path
  // from its file's.
  EXPECT_EQ(face.mode, img::Mode::RGB);
  EXPECT_EQ(face.width, 50);
  EXPECT_EQ(face.height, 30);
  // Scale 1 keeps the size: an exact flip.
  const img::Picture pic = RgbPicture(5, 4, 4);
  // Both sides are turned into RGBA because the flip used as reference works on an Image.
  EXPECT_EQ(img::ToRgba(face::FaceFromPicture(pic, 5, 4)), img::FlipTopBottom(img::ToRgba(pic)));
}

TEST(ComposeFace, MatchesPasteOnALayerThenOverThenFlip) {
  const img::Image main = Noise(40, 30, 11);
  const img::Image face_rgba = Noise(12, 9, 12);
  // With a 12 x 9 face on a 40 x 30 canvas, (28, 21) fits flush in the far corner, (-11, 2) leaves
  // one column and (39, 29) one pixel. (-12, 0), (40, 0) and (0, 30) are the first positions
  // wholly outside.
  const Point points[] = {{0, 0},  {5, 7},  {-4, -3},     {-11, 2}, {34, 25}, {28, 21}, {-12, 0},
                          {40, 0}, {0, 30}, {-100, -100}, {0, 21},  {39, 29}, {-5, 25}};
  for (const Point p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(face::ComposeFace(main, face_rgba, p), ReferenceCompose(main, face_rgba, p));
  }
}

TEST(ComposeFace, PastePointCountsFromTheBottomLeftOfTheSavedPicture) {
  const img::Image main = img::Create(1000, 1300, {0, 0, 255, 255});
  img::Image face_rgba = img::Create(50, 30, {255, 0, 0, 255});
  // Only the red value changes, which marks one corner and so shows which way up the face lands.
  face_rgba.Row(0)[0] = 10;  // bottom-left pixel of the face (bottom-up raster)
  const img::Image out = face::ComposeFace(main, face_rgba, {300, 500});
  ASSERT_EQ(out.width, 1000);
  ASSERT_EQ(out.height, 1300);
  // This is row 799. The face fills saved rows 770 to 799 and columns 300 to 349; the four blue
  // checks below lie one pixel outside its left, bottom, right and top edges.
  const int bottom = 1300 - 1 - 500;  // saved picture: row 0 at the top
  EXPECT_EQ(out.At(300, bottom), (img::Rgba{10, 0, 0, 255}));
  EXPECT_EQ(out.At(349, bottom - 29), (img::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(out.At(299, bottom), (img::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(out.At(300, bottom + 1), (img::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(out.At(350, bottom), (img::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(out.At(300, bottom - 30), (img::Rgba{0, 0, 255, 255}));
}

TEST(ComposeFace, FaceWithoutAlphaCoversItsRectangle) {
  const img::Image main = Noise(20, 16, 21);
  const img::Picture face_rgb = RgbPicture(6, 5, 22);
  // The RGB picture is passed as it is, so the composition itself must treat a missing alpha as
  // opaque.
  const img::Image out = face::ComposeFace(main, face_rgb, {3, 2});
  const img::Image face_rgba = img::ToRgba(face_rgb);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Face row 0 lies at canvas row 2, which is saved row 13; later face rows go upwards from
      // there.
      EXPECT_EQ(out.At(3 + x, 16 - 1 - (2 + y)), face_rgba.At(x, y));
    }
  }
  EXPECT_EQ(out, ReferenceCompose(main, face_rgba, {3, 2}));
}

TEST(ComposeFaces, OneCompositionPerFaceInOrder) {
  const img::Image main = Noise(30, 20, 31);
  const std::vector<img::Picture> faces = {img::FromImage(Noise(5, 4, 32)), RgbPicture(7, 3, 33),
                                           img::FromImage(Noise(2, 9, 34))};
  const std::vector<face::Composition> out = face::ComposeFaces(main, faces, {-1, 14});
  ASSERT_EQ(out.size(), faces.size());
  for (size_t i = 0; i < faces.size(); ++i) {
    EXPECT_EQ(out[i].width(), 30);
    EXPECT_EQ(out[i].Render(), ReferenceCompose(main, img::ToRgba(faces[i]), {-1, 14})) << i;
  }
  // A face wholly off the canvas leaves the flipped painting.
  const std::vector<face::Composition> off = face::ComposeFaces(main, faces, {30, 0});
  EXPECT_EQ(off[0].Render(), img::FlipTopBottom(main));
  EXPECT_TRUE(face::ComposeFaces(main, {}, {0, 0}).empty());
}

// Not on Windows: compares with Linux reference programs, which a Windows program cannot start.
#ifndef _WIN32
// The whole pipeline of loading, scaling, pasting and saving, against the Pillow
// reference script in ../shared.
TEST(ComposeFace, WholeCompositionEqualsThePillowReference) {
  REQUIRE_SHARED_DIR(shared);
  const auto script = shared / "tools" / "pil_ref.py";
  if (std::system((testsupport::ReferencePython() + " -c 'import PIL' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << testsupport::ReferencePython() << " has no Pillow (python3-pil)";
  }
  testsupport::TempDir dir;
  struct Case {
    std::string name;
    img::Image main;
    img::Picture face;
    std::string node_w, node_h, sx, sy;
    int fw, fh;  // face size times the scale, rounded half to even
    Point at;
  };
  std::vector<Case> cases;
  cases.push_back({"RgbFaceHalfScale",
                   Noise(450, 600, 41),
                   RgbPicture(101, 60, 42),
                   "500.6",
                   "650.2",
                   "0.5",
                   "0.5",
                   50,
                   30,
                   {300, 500}});
  cases.push_back({"RgbaFaceClipped",
                   Noise(300, 200, 43),
                   img::FromImage(Noise(64, 48, 44)),
                   "250.9",
                   "260",
                   "1.25",
                   "0.75",
                   80,
                   36,
                   {-20, 180}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto main_path = dir.path() / (c.name + "_main.png");
    const auto face_path = dir.path() / (c.name + "_face.png");
    const auto out_path = dir.path() / (c.name + "_out.png");
    img::SavePng(c.main, main_path);
    img::SavePng(img::ToRgba(c.face), face_path);
    if (c.face.mode == img::Mode::RGB) {
      // An RGB file: a face is resized in its file's own mode, without alpha.
      const std::string to_rgb = testsupport::ReferencePython() +
                                 " -c 'import sys; from PIL import Image; "
                                 "Image.open(sys.argv[1]).convert(\"RGB\").save(sys.argv[1])' '" +
                                 face_path.string() + "'";
      ASSERT_EQ(std::system(to_rgb.c_str()), 0) << to_rgb;
    }
    const std::string cmd = testsupport::ReferencePython() + " '" + script.string() + "' face '" +
                            main_path.string() + "' " + c.node_w + " " + c.node_h + " '" +
                            face_path.string() + "' " + c.sx + " " + c.sy + " " +
                            std::to_string(c.at.x) + " " + std::to_string(c.at.y) + " '" +
                            out_path.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const img::Image expected = img::LoadRgba(out_path);

    const int node_w = std::stoi(c.node_w), node_h = std::stoi(c.node_h);
    const img::Image canvas = face::MainPaintingCanvas(img::LoadPicture(main_path), node_w, node_h);
    const img::Picture loaded_face = img::LoadPicture(face_path);
    ASSERT_EQ(loaded_face.mode, c.face.mode);
    const img::Picture scaled = face::FaceFromPicture(loaded_face, c.fw, c.fh);
    EXPECT_EQ(face::ComposeFace(canvas, scaled, c.at), expected);
  }
}
#endif

}  // namespace
