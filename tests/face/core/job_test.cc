// The face job without a window: the paste point and its corrections, the main
// painting's canvas and the range of the extra correction, a face picture scaled by
// the face node, a face bundle's faces as its import tells them (skipped ones
// included, an import that ends early), the compositions by name, the files of
// "全部保存", and whether the job is saved.
#include "face/core/face_job.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "base/join_path.h"
#include "tests/support/test_support.h"

namespace {

using layout::Vec;

img::Rgba Px(int r, int g, int b, int a = 255) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
          static_cast<uint8_t>(a)};
}

img::Picture Solid(int w, int h, img::Rgba c) { return img::FromImage(img::Create(w, h, c)); }

// A painting of 200 x 100 whose face node of 40 x 20 sits at (30, 50) from the
// bottom-left, scaled by 0.5; nodes whose members are set by hand.
class FaceJobTest : public ::testing::Test {
 protected:
  face::FaceJob Job() {
    std::ofstream(dir_.path() / "5.txt") << "RectTransform\n";
    std::ofstream(dir_.path() / "6.txt") << "RectTransform\n";
    face::FaceAnalysis a;
    a.cache.ab_basename = "hero_x_y";
    a.cache.other_root = "./cache/paintigface/Texture2D";
    a.main = std::make_unique<layout::RectTransform>(dir_.path().string(), "5");
    a.main->Size = Vec{200, 100};
    a.face = std::make_unique<layout::RectTransform>(dir_.path().string(), "6");
    a.face->AnchorMin = Vec{0, 0};
    a.face->AnchorMax = Vec{0, 0};
    a.face->Pivot = Vec{0, 0};
    a.face->Size = Vec{40, 20};
    a.face->AnchoredPosition = Vec{30, 50};
    a.face->LocalScale = Vec{base::Decimal::Parse("0.5"), base::Decimal::Parse("0.5"), 1};
    return face::FaceJob(std::move(a), "/bundles/hero_x_y");
  }
  testsupport::TempDir dir_;
};

TEST_F(FaceJobTest, AFacePictureIsScaledByTheFaceNodeAndComposedAtThePastePoint) {
  face::FaceJob job = Job();
  EXPECT_EQ(job.paste_point(), (face::Point{30, 50}));
  job.Correct({.general = true, .group = true, .extra = true, .extra_x = -5, .extra_y = 7});
  EXPECT_EQ(job.paste_point(), (face::Point{27, 59}));
  job.Correct({});

  // The canvas is the main node's size; the spin range spans the picture itself.
  const face::CorrectionRange range = job.UseMainPainting(Solid(150, 80, Px(0, 0, 255)));
  EXPECT_TRUE(job.has_main_painting());
  EXPECT_EQ(job.main_painting().width, 200);
  EXPECT_EQ(job.main_painting().height, 100);
  EXPECT_EQ(range, (face::CorrectionRange{-30, 120, -50, 30}));

  // 101 x 60 at a scale of 0.5: 50.5 rounds half to even to 50.
  job.UseFacePicture(Solid(101, 60, Px(255, 0, 0)), "smile.png");
  ASSERT_EQ(job.faces().size(), 1u);
  EXPECT_EQ(job.faces()[0].width, 50);
  EXPECT_EQ(job.faces()[0].height, 30);
  EXPECT_EQ(job.face_names(), std::vector<std::string>{"smile.png"});
  EXPECT_TRUE(job.faces_loaded());
  EXPECT_FALSE(job.bundle_faces());

  job.Compose();
  ASSERT_EQ(job.compositions().size(), 1u);
  ASSERT_NE(job.composition("smile.png"), nullptr);
  EXPECT_EQ(job.composition("other.png"), nullptr);
  const img::Image shown = job.composition("smile.png")->Render();
  // Normal orientation: the face's bottom-left corner 30 from the left, 50 from the
  // bottom; the main painting where the face is not, transparent past the picture.
  EXPECT_EQ(shown.At(30, 99 - 50), Px(255, 0, 0));
  EXPECT_EQ(shown.At(79, 99 - 79), Px(255, 0, 0));
  EXPECT_EQ(shown.At(29, 99 - 50), Px(0, 0, 255));
  EXPECT_EQ(shown.At(80, 99 - 50), Px(0, 0, 255));
  EXPECT_EQ(shown.At(199, 0), Px(0, 0, 0, 0));
  EXPECT_EQ(shown, face::ComposeFace(job.main_painting(), job.faces()[0], job.paste_point()));
}

TEST_F(FaceJobTest, ABundlesFacesReplaceThePictureAsTheyComeAndSkippedOnesAreNotSaved) {
  face::FaceJob job = Job();
  job.UseMainPainting(Solid(200, 100, Px(0, 0, 255)));
  job.UseFacePicture(Solid(10, 10, Px(255, 0, 0)), "smile.png");
  const size_t before = job.face_changes();

  const face::FaceBundleRequest request = job.BundleRequest("/faces/hero_x_y");
  EXPECT_EQ(request.bundle_path, "/faces/hero_x_y");
  EXPECT_EQ(request.texture2d_path, "./cache/paintigface/Texture2D");
  EXPECT_EQ(request.ab_basename, "hero_x_y");
  EXPECT_EQ(request.scale.x, base::Decimal::Parse("0.5"));

  face::FaceImportObserver& import = job;
  import.DumpFolder("./cache/paintigface/Texture2D/hero_x_y");
  import.FaceNames({"1", "2", "3"});
  EXPECT_TRUE(job.faces().empty());
  EXPECT_TRUE(job.bundle_faces());
  import.FaceBuilt(img::Create(4, 4, Px(0, 255, 0)));
  import.FaceSkipped("2", "texture 7 cannot be decoded: too few bytes");
  import.FaceBuilt(img::Create(4, 4, Px(0, 255, 0)));
  EXPECT_NE(job.face_changes(), before);
  EXPECT_EQ(job.dump_folder(), "./cache/paintigface/Texture2D/hero_x_y");
  EXPECT_TRUE(job.faces_loaded());
  EXPECT_EQ(job.skipped_faces().at("2"), "texture 7 cannot be decoded: too few bytes");

  job.Compose();
  ASSERT_EQ(job.compositions().size(), 3u);
  // A skipped face shows the main painting alone.
  EXPECT_EQ(job.composition("2")->Render(), img::FlipTopBottom(job.main_painting()));
  const face::FaceFiles files = job.AllFaceFiles("/out");
  EXPECT_EQ(files.paths, (std::vector<std::string>{base::JoinPath("/out", "hero_x_y_exp_1.png"),
                                                   base::JoinPath("/out", "hero_x_y_exp_3.png")}));
  EXPECT_EQ(files.faces, (std::vector<size_t>{0, 2}));
  EXPECT_EQ(files.skipped, "2 (texture 7 cannot be decoded: too few bytes)");
  EXPECT_EQ(files.listed, 3u);

  // A face picture replaces the bundle's faces and their reasons.
  job.UseFacePicture(Solid(10, 10, Px(255, 0, 0)), "blush.PNG");
  EXPECT_FALSE(job.bundle_faces());
  EXPECT_TRUE(job.skipped_faces().empty());
  job.Compose();
  EXPECT_EQ(job.AllFaceFiles("/out").paths,
            std::vector<std::string>{base::JoinPath("/out", "hero_x_y_exp_blush.png")});
}

TEST_F(FaceJobTest, AnImportThatEndsEarlyKeepsTheFacesBuiltWithTheirNames) {
  face::FaceJob job = Job();
  face::FaceImportObserver& import = job;
  import.FaceNames({"1", "2", "3"});
  import.FaceSkipped("1", "cannot be cut: past the face budget");
  EXPECT_FALSE(job.faces_loaded());  // no face that was built
  import.FaceBuilt(img::Create(4, 4, Px(0, 255, 0)));
  EXPECT_TRUE(job.faces_loaded());
  job.KeepFacesBuilt();
  EXPECT_EQ(job.face_names(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(job.faces().size(), 2u);
}

TEST_F(FaceJobTest, EveryCompositionCountsAsNotSavedUntilSaved) {
  face::FaceJob job = Job();
  job.UseMainPainting(Solid(20, 20, Px(0, 0, 255)));
  job.Compose();
  EXPECT_FALSE(job.saved());
  job.Saved();
  EXPECT_TRUE(job.saved());
  job.Correct({.general = true});
  EXPECT_TRUE(job.saved());  // nothing recomposed yet
  job.Compose();
  EXPECT_FALSE(job.saved());
}

TEST(ExtraCorrectionRange, SpansThePictureFromThePastePointWithinTheIntRange) {
  struct Case {
    face::Point at;
    int width, height;
    face::CorrectionRange range;
  };
  const Case cases[] = {
      {{0, 0}, 100, 50, {0, 100, 0, 50}},
      {{-10, 300}, 100, 50, {10, 110, -300, -250}},
      {{INT_MIN, INT_MAX}, INT_MAX, 1, {INT_MAX, INT_MAX, -INT_MAX, 1 - INT_MAX}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(face::ExtraCorrectionRange(c.at, c.width, c.height), c.range)
        << c.at.x << ", " << c.at.y;
  }
}

TEST(FaceJob, APaintingWithoutAFaceNodeMakesNoJob) {
  face::FaceAnalysis a;
  EXPECT_THROW(face::FaceJob(std::move(a), "/bundles/x"), base::DataError);
}

}  // namespace
