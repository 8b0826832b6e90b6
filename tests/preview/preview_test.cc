// Fitting pictures into the preview, and which file manager call a click makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "preview/open_folder.h"
#include "preview/preview_view.h"
#include "preview/release_preview.h"
#include "tests/support/test_support.h"

namespace {

// Checks the arithmetic that places a picture, the view that zooms and pans it, the pixels drawn
// from a placement, and the file manager calls. A Fit holds width, height, x and y; the geometry
// functions and PreviewView::Placement produce it, and the RenderView tests pass one in by hand.
// The tables pin exact integers, ties included. Recorder stands in for the launcher, so the folder
// tests compare recorded calls and start no program.
TEST(FitGeometry, SizesAndCornersRoundHalfToEven) {
  // The scale is the smaller of 864 / w and 540 / h, and the corner is half the space left over.
  // For 2048 x 2048 the height decides: 540 x 540, with x = (864 - 540) / 2 = 162. Small pictures
  // are enlarged by the same rule.
  const struct {
    int w, h;
    preview::Fit fit;
  } cases[] = {
      {864, 540, {864, 540, 0, 0}},   {2048, 2048, {540, 540, 162, 0}},
      {300, 800, {202, 540, 331, 0}},  // 202.5 -> 202
      {500, 501, {539, 540, 162, 0}},  // corner 162.5 -> 162
      {1729, 1080, {864, 540, 0, 0}},  // 864.5 -> 864, not above 864
      {1602, 1000, {864, 539, 0, 0}},  // 865 -> height 539.33 -> 539; corner 0.5 -> 0
      {64, 3, {864, 40, 0, 250}},      // 40.5 -> 40
      {1, 1, {540, 540, 162, 0}},     {1, 1080, {1, 540, 432, 0}},  // 0.5 -> 0, shown as 1 pixel
      {1, 5000, {1, 540, 432, 0}},    {1728, 1, {864, 1, 0, 270}},  // 0.5 -> 0, shown as 1 pixel
      {100000, 1, {864, 1, 0, 270}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preview::FitGeometry(c.w, c.h), c.fit) << c.w << " x " << c.h;
  }
  EXPECT_THROW(preview::FitGeometry(0, 5), std::invalid_argument);
}

// The ties here go up to the even number (37.5 to 38, 75.5 to 76), while 162.5 in the table above
// goes down to 162; together they rule out rounding halves in one fixed direction.
TEST(FitInto, AnyViewSizeWithTheSameRounding) {
  const struct {
    int w, h, bounds_w, bounds_h;
    preview::Fit fit;
  } cases[] = {
      {864, 540, 864, 540, {864, 540, 0, 0}},        // the preview's own size
      {864, 540, 1000, 700, {1000, 625, 0, 38}},    // 37.5 -> 38
      {300, 800, 500, 405, {152, 405, 174, 0}},     // 151.875 -> 152
      {2048, 2048, 401, 250, {250, 250, 76, 0}},    // 75.5 -> 76
      {1602, 1000, 433, 400, {433, 270, 0, 65}},    // 270.29 -> 270
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preview::FitInto(c.w, c.h, c.bounds_w, c.bounds_h), c.fit)
        << c.w << " x " << c.h << " in " << c.bounds_w << " x " << c.bounds_h;
  }
  EXPECT_THROW(preview::FitInto(5, 5, 0, 10), std::invalid_argument);
}

TEST(PreviewView, ZoomKeepsThePointUnderThePointerAndPanStopsAtTheEdges) {
  preview::PreviewView view;
  view.SetViewSize(800, 500);
  view.SetPicture(2000, 1000);
  EXPECT_TRUE(view.fitted());
  // The smaller of 800 / 2000 and 500 / 1000. The fitted picture is 800 x 400 with its corner at
  // (0, 50), so view point (200, 250) shows pixel (200 / 0.4, 200 / 0.4) = (500, 500).
  EXPECT_DOUBLE_EQ(view.zoom(), 0.4);
  // 100 % about (200, 250): that view point showed picture pixel (500, 500).
  view.ZoomTo(1.0, 200, 250);
  EXPECT_FALSE(view.fitted());
  preview::Fit at = view.Placement();
  EXPECT_EQ(at.width, 2000);
  // At zoom 1 the pixel under a view point is the point minus the corner, so the corner must now
  // be (-300, -250).
  EXPECT_EQ(200 - at.x, 500);
  EXPECT_EQ(250 - at.y, 500);
  // Panning stops where an edge of the picture meets the edge of the view.
  view.PanBy(10000, 10000);
  at = view.Placement();
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 0);
  view.PanBy(-10000, -10000);
  at = view.Placement();
  EXPECT_EQ(at.x, 800 - 2000);
  EXPECT_EQ(at.y, 500 - 1000);
  // Zoomed out below the view's size the picture is centred and does not pan.
  view.ZoomTo(0.2, 0, 0);
  at = view.Placement();
  // 2000 x 1000 at 0.2 is 400 x 200, and half of the free 400 x 300 gives the corner (200, 150),
  // wherever the pointer was.
  EXPECT_EQ(at, (preview::Fit{400, 200, 200, 150}));
  view.PanBy(50, 50);
  EXPECT_EQ(view.Placement(), at);
  // The zoom has limits, and ZoomToFit returns to the fitted placement.
  view.ZoomBy(1e9, 0, 0);
  EXPECT_DOUBLE_EQ(view.zoom(), preview::PreviewView::kMaxZoom);
  view.ZoomToFit();
  EXPECT_EQ(view.Placement(), preview::FitInto(2000, 1000, 800, 500));
}

TEST(RenderView, WhiteMarginsCheckerboardBehindTransparencyAndNearestPixels) {
  // A 2 x 1 picture: opaque red, then fully transparent; drawn 4x enlarged at (2, 1).
  img::Image pic = img::Create(2, 1, {255, 0, 0, 255});
  // Pixels are four bytes each in RGBA order, so this is the alpha of the second pixel.
  pic.px[4 + 3] = 0;
  // Each picture pixel covers 4 x 4 view pixels: red takes columns 2 to 5 and rows 1 to 4, and the
  // transparent one starts at column 6.
  const img::Image view = preview::RenderView(12, 6, pic, {8, 4, 2, 1});
  EXPECT_EQ(view.At(0, 0), (img::Rgba{255, 255, 255, 255}));   // margin: white
  EXPECT_EQ(view.At(11, 5), (img::Rgba{255, 255, 255, 255}));
  EXPECT_EQ(view.At(2, 1), (img::Rgba{255, 0, 0, 255}));       // the red pixel, 4 wide
  EXPECT_EQ(view.At(5, 4), (img::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(view.At(6, 1), (img::Rgba{255, 255, 255, 255}));   // transparent: light square
  // Over a wider transparent picture the checkerboard alternates every 8 pixels;
  // half transparency blends the colour over it.
  const img::Image clear = img::Create(32, 16, {0, 0, 0, 0});
  const img::Image board = preview::RenderView(32, 16, clear, {32, 16, 0, 0});
  EXPECT_NE(board.At(0, 0), board.At(8, 0));
  EXPECT_EQ(board.At(0, 0), board.At(8, 8));
  const img::Image half = preview::RenderView(1, 1, img::Create(1, 1, {0, 0, 0, 128}), {1, 1, 0, 0});
  // Black at alpha 128 over a white square leaves 255 - 128 = 127.
  EXPECT_EQ(half.At(0, 0).r, 127);
  // A picture placed partly outside the view is clipped.
  const img::Image clipped = preview::RenderView(4, 4, img::Create(4, 4, {0, 0, 255, 255}),
                                                 {8, 8, -6, -6});
  // Eight pixels from -6 end at 1, so (1, 1) is the last one covered and (2, 2) is already margin.
  EXPECT_EQ(clipped.At(1, 1), (img::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(clipped.At(2, 2), (img::Rgba{255, 255, 255, 255}));
}

TEST(FitPreview, SameSizeIsCopiedAndTheRestIsTransparent) {
  img::Image pic = img::Create(864, 540, {10, 20, 30, 40});
  // One differing byte makes the picture uneven, so the comparison also notices a pixel that
  // moved.
  pic.px[4] = 99;
  EXPECT_EQ(preview::FitPreview(pic), pic);

  const img::Image square = img::Create(2048, 2048, {200, 100, 50, 255});
  const img::Image fitted = preview::FitPreview(square);
  ASSERT_EQ(fitted.width, 864);
  ASSERT_EQ(fitted.height, 540);
  // The square fills columns 162 to 701. The columns just outside it are fully transparent here,
  // not white as in RenderView.
  EXPECT_EQ(fitted.At(161, 270), (img::Rgba{0, 0, 0, 0}));
  EXPECT_EQ(fitted.At(162, 0), (img::Rgba{200, 100, 50, 255}));
  EXPECT_EQ(fitted.At(701, 539), (img::Rgba{200, 100, 50, 255}));
  EXPECT_EQ(fitted.At(702, 270), (img::Rgba{0, 0, 0, 0}));

  const img::Image tall = preview::FitPreview(img::Create(1, 5000, {1, 2, 3, 255}));
  // One pixel wide leaves 863 columns, and half of that, 431.5, rounds to the even 432.
  EXPECT_EQ(tall.At(432, 0), (img::Rgba{1, 2, 3, 255}));
  EXPECT_EQ(tall.At(431, 0), (img::Rgba{0, 0, 0, 0}));
}

// Keeps each call before it throws, so failed attempts are counted too. `failures` is the number
// of coming calls that still fail.
class Recorder : public preview::Launcher {
 public:
  void Start(const std::string& program, const std::vector<std::string>& args) override {
    calls.push_back({program, args});
    if (failures > 0) {
      --failures;
      throw std::runtime_error("cannot start");
    }
  }
  int failures = 0;
  std::vector<preview::FileManagerCall> calls;
};

TEST(OpenFolder, ChoosesTheFileOrThePaintingFolderAndRetriesOnce) {
  testsupport::TempDir dir;
  // Spaces, an ampersand, a percent sign and quotes would be changed by a shell; the checks below
  // expect the path to arrive as it is.
  const std::string folder = (dir.path() / "a b & 50% 'q'").string();
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/char_group.png";
  std::ofstream(file) << "x";
  const std::string painting = "/pictures/立绘 & co";

  Recorder r;
  // Three cases in turn: no file, a file that does not exist, and one that does. The first two
  // fall back to the painting folder.
  preview::OpenFolder(r, std::nullopt, painting);
  preview::OpenFolder(r, folder + "/absent.png", painting);
  preview::OpenFolder(r, file, painting);
  ASSERT_EQ(r.calls.size(), 3u);
  EXPECT_EQ(r.calls[0], preview::OpenFolderCall(painting));
  EXPECT_EQ(r.calls[1], preview::OpenFolderCall(painting));
  EXPECT_EQ(r.calls[2], preview::ShowFileCall(file));
#ifdef _WIN32
  EXPECT_EQ(r.calls[2].args, std::vector<std::string>{"/select,\"" + file + "\""});
#else
  EXPECT_EQ(r.calls[2].args, std::vector<std::string>{folder});  // one argument, unchanged
  EXPECT_EQ(r.calls[0].args, std::vector<std::string>{painting});
#endif

  Recorder flaky;
  flaky.failures = 1;
  preview::OpenFolder(flaky, file, painting);  // the second attempt opens the folder
  ASSERT_EQ(flaky.calls.size(), 2u);
  EXPECT_EQ(flaky.calls[1], preview::OpenFolderCall(painting));

  Recorder broken;
  // Both attempts fail, so the launcher's exception reaches the caller and no third attempt is
  // made.
  broken.failures = 2;
  EXPECT_THROW(preview::OpenFolder(broken, std::nullopt, painting), std::runtime_error);
  EXPECT_EQ(broken.calls.size(), 2u);
  // The recorder's failures are used up by now, so this exception comes from OpenFolder itself,
  // which has neither a file nor a folder to open.
  EXPECT_THROW(preview::OpenFolder(broken, std::nullopt, std::nullopt), std::runtime_error);
}

}  // namespace
