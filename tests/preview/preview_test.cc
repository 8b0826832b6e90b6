// Fitting pictures into the preview, and which file manager call a click makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "preview/open_folder.h"
#include "preview/release_preview.h"
#include "tests/support/test_support.h"

namespace {

TEST(FitGeometry, SizesAndCornersRoundHalfToEven) {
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

TEST(FitPreview, SameSizeIsCopiedAndTheRestIsTransparent) {
  img::Image pic = img::Create(864, 540, {10, 20, 30, 40});
  pic.px[4] = 99;
  EXPECT_EQ(preview::FitPreview(pic), pic);

  const img::Image square = img::Create(2048, 2048, {200, 100, 50, 255});
  const img::Image fitted = preview::FitPreview(square);
  ASSERT_EQ(fitted.width, 864);
  ASSERT_EQ(fitted.height, 540);
  EXPECT_EQ(fitted.At(161, 270), (img::Rgba{0, 0, 0, 0}));
  EXPECT_EQ(fitted.At(162, 0), (img::Rgba{200, 100, 50, 255}));
  EXPECT_EQ(fitted.At(701, 539), (img::Rgba{200, 100, 50, 255}));
  EXPECT_EQ(fitted.At(702, 270), (img::Rgba{0, 0, 0, 0}));

  const img::Image tall = preview::FitPreview(img::Create(1, 5000, {1, 2, 3, 255}));
  EXPECT_EQ(tall.At(432, 0), (img::Rgba{1, 2, 3, 255}));
  EXPECT_EQ(tall.At(431, 0), (img::Rgba{0, 0, 0, 0}));
}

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
  const std::string folder = (dir.path() / "a b & 50% 'q'").string();
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/char_group.png";
  std::ofstream(file) << "x";
  const std::string painting = "/pictures/立绘 & co";

  Recorder r;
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
  broken.failures = 2;
  EXPECT_THROW(preview::OpenFolder(broken, std::nullopt, painting), std::runtime_error);
  EXPECT_EQ(broken.calls.size(), 2u);
  EXPECT_THROW(preview::OpenFolder(broken, std::nullopt, std::nullopt), std::runtime_error);
}

}  // namespace
