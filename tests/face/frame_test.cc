// The face tab driven through its buttons, check boxes, spin controls and list:
// import of a writer-built painting unpacked by our tools, the main painting, a
// face image, then a face bundle, corrections, switching, saving and reloading the
// main painting; the saved pixels are checked and a screenshot is written. The main
// painting in one click: from the painting's texture bundle, or the painting tab's
// merged picture.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <cmath>
#include <thread>

#include "base/join_path.h"
#include "demo/demo_data.h"
#include "face/paintingface_frame.h"
#include "preview/release_preview.h"
#include "texture/texture.h"
#include "tests/face/core/face_makers.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"
#include "ui/tab_env.h"

namespace {

namespace fs = std::filesystem;
namespace uw = face_test::uw;

using testsupport::NoLauncher;
using testsupport::ScriptedChooser;
using testsupport::Settle;
using testsupport::Str;

img::Rgba Px(int r, int g, int b, int a = 255) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
          static_cast<uint8_t>(a)};
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1;
}

// A main painting, top row first: a sky gradient, a body, hair and a head whose
// middle lies where the face goes, inside a red frame.
img::Image MainPicture(int w, int h) {
  img::Image im = img::Create(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      img::Rgba c = Px(120 + y * 100 / h, 170 + y * 60 / h, 230, 255);
      if (InEllipse(x, y, 357, h + 110, 210, 480)) c = Px(60, 70, 140);       // body
      if (x >= 327 && x < 387 && y >= 740 && y < 850) c = Px(245, 205, 180);  // neck
      if (InEllipse(x, y, 357, 640, 105, 125)) c = Px(70, 40, 30);            // hair
      if (InEllipse(x, y, 357, 672, 80, 92)) c = Px(245, 205, 180);           // head
      if (x < 8 || y < 8 || x >= w - 8 || y >= h - 8) c = Px(255, 0, 0);      // frame
      im.Row(y)[x * 4 + 0] = c.r;
      im.Row(y)[x * 4 + 1] = c.g;
      im.Row(y)[x * 4 + 2] = c.b;
      im.Row(y)[x * 4 + 3] = c.a;
    }
  }
  return im;
}

// A face texture in stored rows (row 0 at the bottom): transparent around a skin
// oval with two eyes above the middle and a mouth of the variant's colour below it.
std::vector<uint8_t> FaceTexture(int w, int h, img::Rgba mouth) {
  img::Image im = img::Create(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      img::Rgba c{};
      if (InEllipse(x, y, w / 2.0, h / 2.0, w / 2.0 - 2, h / 2.0 - 2)) c = Px(245, 205, 180);
      if (InEllipse(x, y, w * 0.32, h * 0.68, 12, 12) ||
          InEllipse(x, y, w * 0.68, h * 0.68, 12, 12)) {
        c = Px(30, 30, 60);
      }
      if (InEllipse(x, y, w / 2.0, h * 0.25, 30, 9)) c = mouth;
      im.Row(y)[x * 4 + 0] = c.r;
      im.Row(y)[x * 4 + 1] = c.g;
      im.Row(y)[x * 4 + 2] = c.b;
      im.Row(y)[x * 4 + 3] = c.a;
    }
  }
  return std::vector<uint8_t>(im.px.begin(), im.px.end());
}

constexpr img::Rgba kSkin{245, 205, 180, 255};

class FaceTab : public ::testing::Test {
 protected:
  FaceTab()
      : painting_configs_(YAML::Load("importFilesPath: /bundles\n"
                                     "importPaintingPath: /pictures\n"
                                     "wildCard: \"{name}*.png\"\n")),
        face_configs_(YAML::Load("ApplyCorrection: true\n"
                                 "importFilesPath: /bundles\n"
                                 "importFace2DPath: /faces\n"
                                 "importFaceFilePath: /facebundles\n"
                                 "wildCard_2D: \"{name}_face*.png\"\n"
                                 "wildCard_File: \"{name}*\"\n")),
        init_img_(img::Create(864, 540, {255, 255, 255, 255})),
        init_pre_(preview::BitmapFromRgba(init_img_)) {}

  void SetUp() override {
    if (!face_test::ToolsOnPath()) GTEST_SKIP() << "WebExtract/binary2text not built";
    // The questions and messages are checked in English (the window's other language).
    ui::SetLanguage(ui::Language::kEnglish);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_.path());  // the tab keeps its cache in ./cache
    fs::create_directories("cache");
    top_ = new wxFrame(nullptr, wxID_ANY, "face tab", wxDefaultPosition, wxSize(1320, 640));
    tab_ = new face::PaintingfaceFrame(top_, ui::TabEnv{painting_configs_, face_configs_, init_img_,
                                                        init_pre_, chooser_, launcher_, tools_,
                                                        &merged_});
    top_->Show();
  }
  void TearDown() override {
    if (top_) top_->Destroy();
    wxTheApp->ProcessIdle();
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
    ui::SetLanguage(ui::Language::kChinese);
  }

  void Click(wxWindow* button, const fs::path& answer) {
    chooser_.answer = wxString::FromUTF8(answer.string());
    wxCommandEvent ev(wxEVT_BUTTON, button->GetId());
    ev.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ev);
  }
  void Tick(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
    ev.SetEventObject(box);
    ev.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(ev);
  }
  // A value typed into a spin control: by the arrows (wxEVT_SPINCTRL) or with Enter.
  void Spin(wxSpinCtrl* spin, int value, bool enter) {
    spin->SetValue(value);
    if (enter) {
      wxCommandEvent ev(wxEVT_TEXT_ENTER, spin->GetId());
      ev.SetEventObject(spin);
      spin->GetEventHandler()->ProcessEvent(ev);
    } else {
      wxSpinEvent ev(wxEVT_SPINCTRL, spin->GetId());
      ev.SetEventObject(spin);
      ev.SetPosition(value);
      spin->GetEventHandler()->ProcessEvent(ev);
    }
  }
  void Select(int n) {
    tab_->FaceListBox->SetSelection(n);
    wxCommandEvent ev(wxEVT_LISTBOX, tab_->FaceListBox->GetId());
    ev.SetInt(n);
    tab_->FaceListBox->GetEventHandler()->ProcessEvent(ev);
  }
  fs::path Png(const std::string& name, const img::Image& im) {
    const fs::path f = dir_.path() / "pictures" / name;
    fs::create_directories(f.parent_path());
    img::SavePng(im, f);
    return f;
  }
  std::pair<int, int> Point() const {
    const face::Point p = tab_->Job->paste_point();
    return {p.x, p.y};
  }
  // Writes bundles/<name>, a painting of `size` with a face node of `face` at `at`,
  // and imports it.
  fs::path ImportFacePainting(const std::string& name, uw::Vec2 size, uw::Vec2 at, uw::Vec2 face) {
    const fs::path bundles = dir_.path() / "bundles";
    fs::create_directories(bundles);
    face_test::WritePainting(face_test::Painting(size, {face_test::CornerFace(at, face)}),
                             bundles / name);
    Click(tab_->LoadFileButton, bundles / name);
    return bundles;
  }
  // A face bundle of `count` faces "1", "2", ... for a 40 x 30 face node, each its
  // whole RGBA texture, their mouths of different colours.
  static uw::TextureBundle Faces(int count) {
    uw::TextureBundle faces;
    faces.name = "paintingface/hero_x";
    for (int i = 0; i < count; ++i) {
      const std::string name = std::to_string(i + 1);
      faces.textures.push_back({.name = "hero_" + name,
                                .width = 40,
                                .height = 30,
                                .bytes = std::make_shared<std::vector<uint8_t>>(
                                    FaceTexture(40, 30, Px(200, 30 * i, 40))),
                                .streamed = true});
      faces.sprites.push_back(face_test::Sprite(name, static_cast<size_t>(i), {0, 0, 40, 30}));
    }
    return faces;
  }

  testsupport::TempDir dir_;
  fs::path old_cwd_;
  ui::PaintingSetting painting_configs_;
  ui::PaintingfaceSetting face_configs_;
  img::Image init_img_;
  wxBitmap init_pre_;
  ScriptedChooser chooser_;
  NoLauncher launcher_;
  bundle::ToolReader tools_;  // the tabs' reader by default
  ui::MergedPainting merged_;
  wxFrame* top_ = nullptr;
  face::PaintingfaceFrame* tab_ = nullptr;
};

using testsupport::Capture;

TEST_F(FaceTab, ImportLoadFacesCorrectSwitchSaveAndReload) {
  face::PaintingfaceFrame& t = *tab_;
  // The painting: main node 1000.6 x 1300.2 with a "face" child whose corner lies
  // at (300, 500), scaled by one half.
  const fs::path bundles = dir_.path() / "bundles";
  fs::create_directories(bundles);
  uw::PaintingNode face = face_test::CornerFace({300, 500}, {100, 60});
  face.scale = {0.5f, 0.5f, 1};
  face_test::WritePainting(face_test::Painting({1000.6f, 1300.2f}, {face}), bundles / "hero_x_y");

  Click(t.LoadFileButton, bundles / "hero_x_y");
  ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  EXPECT_TRUE(Str(t.ProcessInfo->GetValue())
                  .ends_with("Building RectTransform Object...\nCalculating coordinates...\n"
                             "\nDone! Please load painting & paintingface."));
  EXPECT_EQ(Str(t.TaskLabel->GetLabel()), "hero_x_y");
  EXPECT_EQ(Str(t.StatusLabel->GetLabel()), "No");
  EXPECT_EQ(t.StatusLabel->GetForegroundColour(), wxColour("#248C18"));
  EXPECT_TRUE(t.CorrectCheckBox->GetValue());
  EXPECT_FALSE(t.CorrectCheckBox->IsEnabled());
  EXPECT_FALSE(t.LoadFace2DButton->IsEnabled());
  EXPECT_EQ(Point(), std::make_pair(301, 501));  // the general correction is ticked
  EXPECT_FALSE(t.Job->has_main_painting());
  EXPECT_FALSE(t.Job->faces_loaded());
  EXPECT_EQ(t.FileName, base::JoinPath("/pictures", "hero_x_y_exp.png"));
  EXPECT_EQ(Str(t.WildCard_FaceFile),
            "Required Files (hero_x*)|hero_x*|Required Files (hero_x_y*)|hero_x_y*|"
            "All Files (*.*)|*.*");
  EXPECT_EQ(face_configs_.filesPath, bundles.string());

  // The main painting, smaller than the node: a 1000 x 1300 canvas with the
  // painting at the bottom-left.
  Click(t.LoadPaintingButton, Png("hero.png", MainPicture(900, 1200)));
  EXPECT_EQ(chooser_.asked.back().message, "Import a painting");
  EXPECT_EQ(chooser_.asked.back().dir, "/pictures");
  EXPECT_EQ(chooser_.asked.back().wildcard,
            "Required Files (hero_x_y*.png)|hero_x_y*.png|All Paintings (*.png)|*.png");
  ASSERT_EQ(t.Job->main_painting().width, 1000);
  EXPECT_EQ(t.Job->main_painting().height, 1300);
  EXPECT_EQ(t.PaintingWithFace.At(0, 99), img::Rgba{});      // rows above the painting
  EXPECT_EQ(t.PaintingWithFace.At(0, 100), Px(255, 0, 0));   // its top-left corner
  EXPECT_EQ(t.PaintingWithFace.At(950, 1299), img::Rgba{});  // columns right of it
  EXPECT_EQ(t.FileNoteBook->GetSelection(), 1);
  EXPECT_TRUE(t.ExtraCorrectCB->IsEnabled());
  EXPECT_FALSE(t.ExtraSpinX->IsEnabled());
  EXPECT_EQ(t.ExtraSpinX->GetMin(), -301);
  EXPECT_EQ(t.ExtraSpinX->GetMax(), 900 - 301);
  EXPECT_EQ(t.ExtraSpinY->GetMin(), -501);
  EXPECT_EQ(t.ExtraSpinY->GetMax(), 1200 - 501);
  EXPECT_FALSE(t.SaveButton->IsEnabled());
  const fs::path out = dir_.path() / "pictures" / "hero_x_y_exp.png";
  EXPECT_EQ(t.FileName, out.string());

  // One face image, 101 x 60, halved to 50 x 30 (50.5 rounds to 50).
  img::Image one = img::Create(101, 60, Px(0, 200, 0));
  Click(t.LoadFace2DButton, Png("hero_x_y_face.png", one));
  ASSERT_EQ(t.Job->faces().size(), 1u);
  EXPECT_EQ(t.Job->faces()[0].width, 50);
  EXPECT_EQ(t.Job->faces()[0].height, 30);
  EXPECT_EQ(Str(t.FaceListBox->GetString(0)), "hero_x_y_face.png");
  EXPECT_TRUE(t.SaveButton->IsEnabled());
  EXPECT_EQ(t.InfoNotebook->GetSelection(), 1);
  // The face's bottom-left corner 301 from the left and 501 from the bottom.
  EXPECT_EQ(t.PaintingWithFace.At(301, 1299 - 501), Px(0, 200, 0));
  EXPECT_NE(t.PaintingWithFace.At(300, 1299 - 501), Px(0, 200, 0));
  EXPECT_NE(t.PaintingWithFace.At(301, 1299 - 500), Px(0, 200, 0));

  // A face bundle replaces the face image: three faces listed 1, 2, 10.
  const img::Rgba mouths[] = {Px(200, 30, 40), Px(40, 120, 220), Px(30, 170, 60)};
  uw::TextureBundle faces;
  faces.name = "paintingface/hero_x";
  const char* names[] = {"2", "10", "1"};
  for (int i = 0; i < 3; ++i) {
    faces.textures.push_back(
        {.name = std::string("hero_") + names[i],
         .width = 200,
         .height = 120,
         .bytes = std::make_shared<std::vector<uint8_t>>(FaceTexture(200, 120, mouths[i])),
         .streamed = true});
    faces.sprites.push_back(face_test::Sprite(names[i], static_cast<size_t>(i), {0, 0, 200, 120}));
  }
  face_test::WriteFaces(faces, bundles / "hero_x");
  Click(t.LoadFaceFileButton, bundles / "hero_x");
  EXPECT_EQ(chooser_.asked.back().message, "Import a face bundle");
  EXPECT_EQ(chooser_.asked.back().dir, "/facebundles");
  EXPECT_EQ(face_configs_.faceFilePath, bundles.string());
  ASSERT_EQ(t.FaceListBox->GetCount(), 3u) << Str(t.FaceProcessInfo->GetValue());
  EXPECT_EQ(Str(t.FaceListBox->GetString(0)), "1");
  EXPECT_EQ(Str(t.FaceListBox->GetString(2)), "10");
  EXPECT_EQ(t.FaceListBox->GetSelection(), 0);
  EXPECT_TRUE(
      Str(t.FaceProcessInfo->GetValue()).ends_with("Building Paintingface images...\n\nDone!\n"));
  EXPECT_EQ(t.Job->dump_folder(), "./cache/paintigface/Texture2D/hero_x_y");
  ASSERT_EQ(t.Job->faces().size(), 3u);
  EXPECT_EQ(t.Job->faces()[0].width, 100);  // halved
  EXPECT_EQ(t.Job->faces()[0].height, 60);
  EXPECT_EQ(t.InfoNotebook->GetSelection(), 1);

  // Corrections: the merge correction adds 1 more, the extra one (5, -3) while ticked.
  Tick(t.GroupCorrectCB, true);
  EXPECT_EQ(Point(), std::make_pair(302, 502));
  Tick(t.ExtraCorrectCB, true);
  EXPECT_TRUE(t.ExtraSpinX->IsEnabled());
  Spin(t.ExtraSpinX, 5, /*enter=*/false);
  Spin(t.ExtraSpinY, -3, /*enter=*/true);
  EXPECT_EQ(Point(), std::make_pair(307, 499));
  Tick(t.ExtraCorrectCB, false);
  EXPECT_EQ(Point(), std::make_pair(302, 502));
  EXPECT_FALSE(t.ExtraSpinY->IsEnabled());
  EXPECT_EQ(t.ExtraSpinY->GetValue(), -3);  // kept for the next tick
  Tick(t.ExtraCorrectCB, true);
  EXPECT_EQ(Point(), std::make_pair(307, 499));

  // Switch to "10" and save it: the face's middle shows skin at (307 + 50, 499 + 30)
  // and its mouth has the colour of "10".
  Select(2);
  EXPECT_EQ(t.PaintingWithFace, t.Job->composition("10")->Render());
  Click(t.SaveButton, {});
  const img::Image saved = img::LoadRgba(out);
  EXPECT_EQ(saved, t.PaintingWithFace);
  const int bottom = 1299;  // saved rows run top first
  EXPECT_EQ(saved.At(307 + 50, bottom - (499 + 30)), kSkin);
  EXPECT_EQ(saved.At(307 + 50, bottom - (499 + 15)), mouths[1]);  // the mouth of "10"
  EXPECT_EQ(saved.At(307, bottom - 499), MainPicture(900, 1200).At(307, 1199 - 499));
  EXPECT_EQ(saved.At(0, 0), img::Rgba{});
  // Screenshot of the composed face on the preview.
  top_->Raise();
  Settle();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Settle();
  EXPECT_TRUE(testsupport::SaveShot(Capture(top_), testsupport::BinDir() / "face-composed.png"));

  // Another variant saved under the same name replaces the file.
  Select(0);
  Click(t.SaveButton, {});
  EXPECT_EQ(img::LoadRgba(out).At(307 + 50, bottom - (499 + 15)), mouths[2]);

  // Reloading a main painting larger than the node: its own size, ranges from the
  // point as it stands, every face composed again at the same point.
  Click(t.LoadPaintingButton, Png("bigger.png", MainPicture(1100, 1400)));
  EXPECT_EQ(t.Job->main_painting().width, 1100);
  EXPECT_EQ(t.Job->main_painting().height, 1400);
  EXPECT_EQ(t.ExtraSpinX->GetMin(), -307);
  EXPECT_EQ(t.ExtraSpinX->GetMax(), 1100 - 307);
  EXPECT_EQ(t.ExtraSpinY->GetMax(), 1400 - 499);
  EXPECT_EQ(Point(), std::make_pair(307, 499));
  ASSERT_EQ(t.Job->compositions().size(), 3u);
  EXPECT_EQ(t.PaintingWithFace.width, 1100);
  EXPECT_EQ(t.PaintingWithFace.At(307 + 50, 1399 - (499 + 15)), mouths[2]);

  // A new import resets the tab; the faces of the old painting are gone.
  Click(t.LoadFileButton, bundles / "hero_x_y");
  EXPECT_TRUE(t.Job->faces().empty());
  EXPECT_EQ(t.FaceListBox->GetCount(), 0u);
  EXPECT_FALSE(t.SaveButton->IsEnabled());
  EXPECT_FALSE(t.LoadFaceFileButton->IsEnabled());
  EXPECT_FALSE(t.GroupCorrectCB->GetValue());
  EXPECT_EQ(t.ExtraSpinY->GetValue(), 0);
}

TEST_F(FaceTab, MainPaintingInOneClick) {
  face::PaintingfaceFrame& t = *tab_;
  // The demo's cedar needs no merging: its own texture bundle, as its picture.
  const fs::path demo = dir_.path() / "demo";
  demo::WriteDemo(demo);
  Click(t.LoadFileButton, demo / demo::kPaintingDir / demo::kFaced);
  ASSERT_TRUE(t.PaintingFromBundleButton->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  const size_t asked = chooser_.asked.size();
  Click(t.PaintingFromBundleButton, {});
  EXPECT_EQ(chooser_.asked.size(), asked);
  EXPECT_NE(Str(t.ProcessInfo->GetValue())
                .find("\nLoaded the main painting from cedar_tex: 320x420"),
            std::string::npos)
      << Str(t.ProcessInfo->GetValue());
  EXPECT_TRUE(t.LoadFaceFileButton->IsEnabled());
  const img::Image from_bundle = t.Job->main_painting();
  Click(t.LoadPaintingButton, demo / demo::kImagesDir / "cedar.png");
  EXPECT_EQ(t.Job->main_painting(), from_bundle);

  // A painting that needs merging: the painting tab's merged picture of this bundle.
  const fs::path bundles = dir_.path() / "bundles";
  fs::create_directories(bundles);
  face_test::WritePainting(
      face_test::Painting({200, 100}, {{.name = "paint"}, {.name = "face", .size_delta = {8, 8}}}),
      bundles / "grouped");
  Click(t.LoadFileButton, bundles / "grouped");
  ASSERT_TRUE(t.PaintingFromBundleButton->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  merged_ = {"other", MainPicture(200, 100)};
  Click(t.PaintingFromBundleButton, {});
  EXPECT_TRUE(Str(t.ProcessInfo->GetValue())
                  .ends_with("\nERROR: grouped needs merging: load every layer of it in the "
                             "painting tab first."))
      << Str(t.ProcessInfo->GetValue());
  EXPECT_FALSE(t.LoadFaceFileButton->IsEnabled());
  merged_ = {"grouped", MainPicture(200, 100)};
  Click(t.PaintingFromBundleButton, {});
  EXPECT_TRUE(t.LoadFaceFileButton->IsEnabled());
  const img::Image merged = t.Job->main_painting();
  Click(t.LoadPaintingButton, Png("grouped.png", MainPicture(200, 100)));
  EXPECT_EQ(t.Job->main_painting(), merged);

  // A main painting larger than paintings are is questioned first; declined, the
  // one before stays.
  merged_ = {"grouped", MainPicture(8193, 100)};
  chooser_.questions.clear();
  chooser_.replies = {false};
  Click(t.PaintingFromBundleButton, {});
  ASSERT_EQ(chooser_.questions.size(), 1u);
  EXPECT_EQ(chooser_.questions[0],
            "The picture of the main painting is 8193 x 100, which is larger than paintings are "
            "(8192 pixels a side, 256 MiB) and takes 4 MiB for each copy.\nUse it anyway?");
  EXPECT_EQ(t.Job->main_painting(), merged);
}

// 保存主立绘: the main painting alone, as it lies on its canvas under the faces, beside
// where 保存 writes; asked first before it replaces a file; nothing before a main
// painting is loaded.
TEST_F(FaceTab, TheMainPaintingIsSavedAlone) {
  face::PaintingfaceFrame& t = *tab_;
  const fs::path demo = dir_.path() / "demo";
  demo::WriteDemo(demo);
  Click(t.LoadFileButton, demo / demo::kPaintingDir / demo::kFaced);
  ASSERT_FALSE(t.HasMainPainting());
  t.RunSaveMainPainting();
  EXPECT_TRUE(Str(t.FaceProcessInfo->GetValue()).find("Load the main painting first") !=
                  std::string::npos ||
              Str(t.ProcessInfo->GetValue()).find("Load the main painting first") !=
                  std::string::npos);

  const fs::path pictures = dir_.path() / "pictures";
  fs::create_directories(pictures);
  fs::copy_file(demo / demo::kImagesDir / "cedar.png", pictures / "cedar_main.png");
  Click(t.LoadPaintingButton, pictures / "cedar_main.png");
  ASSERT_TRUE(t.HasMainPainting());
  t.RunSaveMainPainting();
  ASSERT_TRUE(fs::exists(pictures / "cedar.png"));
  EXPECT_EQ(img::LoadRgba(pictures / "cedar.png"), img::FlipTopBottom(t.Job->main_painting()));
  EXPECT_EQ(img::LoadRgba(pictures / "cedar.png"), img::LoadRgba(pictures / "cedar_main.png"));

  // Saving again asks; "no" keeps the file as it was.
  const auto before = fs::last_write_time(pictures / "cedar.png");
  chooser_.replies = {false};
  t.RunSaveMainPainting();
  ASSERT_FALSE(chooser_.questions.empty());
  EXPECT_EQ(fs::last_write_time(pictures / "cedar.png"), before);
}

TEST_F(FaceTab, CorrectionNumbersHaveRoomForTheirWholeRange) {
  face::PaintingfaceFrame& t = *tab_;
  // The face 12000 pixels from the left of a painting 16000 wide: the extra
  // correction runs from -12001 to 3999, a longer number than the controls are
  // first sized for. GTK needs more room for it; given less, it prints a critical
  // warning, which fails the test.
  ImportFacePainting("wide", {16000, 20}, {12000, 4}, {8, 8});
  ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  const int first_width = t.ExtraSpinX->GetSize().x;
  Click(t.LoadPaintingButton, Png("wide.png", img::Create(16000, 20, Px(90, 120, 200))));
  ASSERT_TRUE(t.Job->has_main_painting()) << Str(t.FaceProcessInfo->GetValue());
  Settle();
  EXPECT_EQ(t.ExtraSpinX->GetMin(), -12001);
  EXPECT_GT(t.ExtraSpinX->GetSize().x, first_width);
  for (wxSpinCtrl* spin : {t.ExtraSpinX, t.ExtraSpinY}) {
    EXPECT_GE(spin->GetSize().x, spin->GetBestSize().x);
  }
  EXPECT_LE(t.ExtraSpinX->GetRect().GetRight(), t.ExtraSpinY->GetRect().GetLeft());
}

TEST_F(FaceTab, MistakesAreQuestionedAndEveryFaceCanBeSaved) {
  face::PaintingfaceFrame& t = *tab_;
  const fs::path bundles = dir_.path() / "bundles";
  fs::create_directories(bundles);
  face_test::WritePainting(
      face_test::Painting({400, 300}, {face_test::CornerFace({100, 50}, {40, 30})}),
      bundles / "hero_x_y");
  // A bundle dropped on the tab is imported.
  testsupport::DropOn(tab_, {bundles / "hero_x_y"});
  ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  EXPECT_EQ(Str(t.TaskLabel->GetLabel()), "hero_x_y");

  // A main painting of another size than the main node's: declined, nothing loaded.
  chooser_.replies = {false};
  testsupport::DropOn(t.PreviewPanel, {Png("small.png", MainPicture(200, 100))});
  ASSERT_EQ(chooser_.questions.size(), 1u);
  EXPECT_EQ(chooser_.questions[0],
            "The picture small.png is 200 x 100, but the main node of hero_x_y expects 400 x 300.\n"
            "Use it anyway?");
  EXPECT_TRUE(Str(t.FaceProcessInfo->GetValue()).ends_with("\nNot loaded."));
  EXPECT_FALSE(t.Job->has_main_painting());
  EXPECT_FALSE(t.LoadFace2DButton->IsEnabled());
  // Of the node's size, dropped on the preview: loaded without a question.
  testsupport::DropOn(t.PreviewPanel, {Png("hero.png", MainPicture(400, 300))});
  EXPECT_EQ(chooser_.questions.size(), 1u);
  EXPECT_TRUE(t.Job->has_main_painting());
  // A picture dropped elsewhere on the tab is not taken for the main painting.
  testsupport::DropOn(tab_, {Png("hero.png", MainPicture(400, 300))});
  ASSERT_EQ(chooser_.told.size(), 1u);
  EXPECT_TRUE(chooser_.told[0].starts_with("Dropped files cannot be used: drop the main painting"));

  // Two faces from a face bundle.
  face_test::WriteFaces(Faces(2), bundles / "hero_x");
  Click(t.LoadFaceFileButton, bundles / "hero_x");
  ASSERT_EQ(t.Job->faces().size(), 2u) << Str(t.FaceProcessInfo->GetValue());
  EXPECT_TRUE(t.SaveAllButton->IsEnabled());

  // A face picture over the bundle's faces asks first; declined, the faces stay.
  const fs::path blush = Png("blush.png", img::Create(40, 30, Px(250, 0, 0)));
  chooser_.replies = {false};
  Click(t.LoadFace2DButton, blush);
  EXPECT_EQ(chooser_.questions.back(),
            "The 2 faces of the face bundle will be replaced by blush.png.\nReplace them?");
  EXPECT_EQ(t.Job->faces().size(), 2u);
  EXPECT_EQ(t.FaceListBox->GetCount(), 2u);

  // Every face saved beside the output, the selected one by "保存".
  const fs::path folder = dir_.path() / "pictures";
  std::ofstream(folder / "hero_x_y_exp_2.png") << "older";
  Click(t.SaveAllButton, {});
  EXPECT_EQ(chooser_.questions.back(),
            "1 of the 2 files already exist:\n" + (folder / "hero_x_y_exp_2.png").string() +
                "\nReplace them?");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(img::LoadRgba(folder / ("hero_x_y_exp_" + std::to_string(i + 1) + ".png")),
              t.Job->compositions()[static_cast<size_t>(i)].Render());
  }
  EXPECT_TRUE(Str(t.FaceProcessInfo->GetValue()).ends_with("\n2 of 2 faces saved."));
  Select(1);
  Click(t.SaveButton, {});
  EXPECT_TRUE(Str(t.FaceProcessInfo->GetValue())
                  .ends_with("\nSaved " + (folder / "hero_x_y_exp.png").string()));
  EXPECT_EQ(img::LoadRgba(folder / "hero_x_y_exp.png"), t.Job->composition("2")->Render());

  // Agreed, the picture replaces the faces; the next picture is not questioned.
  const size_t asked = chooser_.questions.size();
  Click(t.LoadFace2DButton, blush);
  EXPECT_EQ(chooser_.questions.size(), asked + 1);
  EXPECT_EQ(t.Job->faces().size(), 1u);
  Click(t.LoadFace2DButton, blush);
  EXPECT_EQ(chooser_.questions.size(), asked + 1);

  // The picture's face saved with the others' rule (face::FaceFileName, as vren-cli
  // names it): its name without the picture's ending.
  Click(t.SaveAllButton, {});
  EXPECT_TRUE(Str(t.FaceProcessInfo->GetValue()).ends_with("\n1 of 1 faces saved."))
      << Str(t.FaceProcessInfo->GetValue());
  EXPECT_EQ(img::LoadRgba(folder / "hero_x_y_exp_blush.png"), t.Job->compositions()[0].Render());
  EXPECT_FALSE(fs::exists(folder / "hero_x_y_exp_blush.png.png"));
}

// A face of the bundle that cannot be decoded (here a crunched texture) keeps its
// place in the list, in "#BB0011", with its reason in the log; the other faces are
// composed and saved, it alone is not.
TEST_F(FaceTab, AFaceThatCannotBeDecodedIsListedAndSkipped) {
  face::PaintingfaceFrame& t = *tab_;
  const fs::path bundles = ImportFacePainting("hero_x_y", {400, 300}, {100, 50}, {40, 30});
  Click(t.LoadPaintingButton, Png("hero.png", MainPicture(400, 300)));
  ASSERT_TRUE(t.Job->has_main_painting()) << Str(t.FaceProcessInfo->GetValue());

  uw::TextureBundle faces = Faces(3);
  faces.textures[1].format =
      static_cast<uw::TextureFormat>(texture::TextureFormat::kETC2_RGBA8Crunched);
  face_test::WriteFaces(faces, bundles / "hero_x");
  Click(t.LoadFaceFileButton, bundles / "hero_x");

  const std::string log = Str(t.FaceProcessInfo->GetValue());
  ASSERT_EQ(t.FaceListBox->GetCount(), 3u) << log;
  ASSERT_EQ(t.Job->skipped_faces().size(), 1u) << log;
  const std::string reason = t.Job->skipped_faces().at("2");
  EXPECT_NE(reason.find("ETC2_RGBA8Crunched"), std::string::npos) << reason;
  EXPECT_NE(log.find("ERROR: Face 2 skipped: " + reason + "\n"), std::string::npos) << log;
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(t.FaceListBox->GetItemForegroundColour(i) == wxColour("#BB0011"), i == 1) << i;
  }
  EXPECT_TRUE(t.SaveButton->IsEnabled());
  EXPECT_EQ(t.InfoNotebook->GetSelection(), 1);  // the list in front

  // Selected, it shows the main painting alone and says why; 保存 refuses it.
  Select(1);
  EXPECT_EQ(t.PaintingWithFace, img::FlipTopBottom(t.Job->main_painting()));
  EXPECT_TRUE(Str(t.FaceProcessInfo->GetValue()).ends_with("\nFace 2 was skipped: " + reason))
      << Str(t.FaceProcessInfo->GetValue());
  const fs::path folder = dir_.path() / "pictures";
  Click(t.SaveButton, {});
  ASSERT_FALSE(chooser_.told.empty());
  EXPECT_EQ(chooser_.told.back(), "Save failed: face 2 was skipped: " + reason);
  EXPECT_FALSE(fs::exists(folder / "hero_x_y_exp.png"));
  Select(2);
  EXPECT_NE(t.PaintingWithFace, img::FlipTopBottom(t.Job->main_painting()));

  // 全部保存 writes the others and names the one it skipped.
  Click(t.SaveAllButton, {});
  for (const int n : {1, 3}) {
    EXPECT_EQ(img::LoadRgba(folder / ("hero_x_y_exp_" + std::to_string(n) + ".png")),
              t.Job->composition(std::to_string(n))->Render());
  }
  EXPECT_FALSE(fs::exists(folder / "hero_x_y_exp_2.png"));
  EXPECT_TRUE(Str(t.FaceProcessInfo->GetValue())
                  .ends_with("\n2 of 3 faces saved. Skipped: 2 (" + reason + ")."))
      << Str(t.FaceProcessInfo->GetValue());
}

TEST_F(FaceTab, FailuresShowInTheLogs) {
  face::PaintingfaceFrame& t = *tab_;
  const fs::path bundles = dir_.path() / "bundles";
  fs::create_directories(bundles);
  // A grouped painting whose face child is named "Face": no face node.
  face_test::WritePainting(face_test::Painting({100, 100}, {{.name = "Face"}, {.name = "paint"}}),
                           bundles / "nofacenode");
  Click(t.LoadFileButton, bundles / "nofacenode");
  EXPECT_TRUE(Str(t.ProcessInfo->GetValue())
                  .ends_with("\nERROR: Useless Unity web file.\nIts main node \"hero\" has the "
                             "child nodes \"Face\", \"paint\" but none named \"face\": this tab "
                             "needs a painting with a \"face\" node (paintings of layers are "
                             "merged in the tab 立绘合并).\n"))
      << Str(t.ProcessInfo->GetValue());
  // Written once, by the import that gave up.
  const std::string log = Str(t.ProcessInfo->GetValue());
  EXPECT_EQ(log.find("ERROR:"), log.rfind("ERROR:")) << log;
  EXPECT_EQ(Str(t.StatusLabel->GetLabel()), "N/A");
  EXPECT_EQ(Str(t.TaskLabel->GetLabel()), "Idle");
  EXPECT_FALSE(t.Sub_Painting->IsEnabled());

  face_test::WritePainting(
      face_test::Painting({200, 100}, {{.name = "paint"}, {.name = "face", .size_delta = {8, 8}}}),
      bundles / "grouped");
  Click(t.LoadFileButton, bundles / "grouped");
  ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  EXPECT_EQ(Str(t.StatusLabel->GetLabel()), "Yes");
  EXPECT_EQ(t.StatusLabel->GetForegroundColour(), wxColour("#BB0011"));
  Click(t.LoadPaintingButton, Png("grouped.png", MainPicture(200, 100)));

  // A face image whose header promises more pixels than any buffer holds.
  const fs::path huge = dir_.path() / "pictures" / "huge.png";
  {
    img::Image small = img::Create(1, 1);
    img::Bytes png = img::EncodePng(small);
    // IHDR width and height at bytes 16..23 (big-endian): 65536 x 65536. The size
    // is refused before the chunk's checksum is looked at.
    const uint8_t big[8] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
    std::copy(big, big + 8, png.begin() + 16);
    std::ofstream(huge, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  Click(t.LoadPaintingButton, huge);
  EXPECT_TRUE(
      Str(t.FaceProcessInfo->GetValue()).starts_with("ERROR: Main painting cannot be used: "))
      << Str(t.FaceProcessInfo->GetValue());
  EXPECT_EQ(t.Job->main_painting().width, 200);  // unchanged
  t.FaceProcessInfo->Clear();
  Click(t.LoadFace2DButton, huge);
  EXPECT_TRUE(
      Str(t.FaceProcessInfo->GetValue()).starts_with("ERROR: Face image cannot be used: "))
      << Str(t.FaceProcessInfo->GetValue());
  EXPECT_TRUE(t.Job->faces().empty());
  EXPECT_FALSE(t.Job->faces_loaded());

  // A face bundle that is none: the second attempt's lines and the error.
  const fs::path junk = bundles / "junk";
  std::ofstream(junk) << "junk";
  Click(t.LoadFaceFileButton, junk);
  EXPECT_EQ(Str(t.FaceProcessInfo->GetValue()),
            "Unpacking AssetBundle...\n\nERROR: Can't read or not a Unity web file.\n"
            "\nERROR: Invalid paintingface AssetBundle.\n");
  EXPECT_FALSE(t.SaveButton->IsEnabled());
}

// The preview shows what 保存 writes, after every kind of change: the bitmap of the
// preview page is the saved picture fitted, and so is what the page draws.
TEST_F(FaceTab, ThePreviewShowsWhatSaveWrites) {
  face::PaintingfaceFrame& t = *tab_;
  const fs::path bundles = dir_.path() / "bundles";
  fs::create_directories(bundles);
  face_test::WritePainting(
      face_test::Painting({400, 300}, {face_test::CornerFace({100, 50}, {40, 30})}),
      bundles / "hero_x_y");
  face_test::WriteFaces(Faces(2), bundles / "hero_x");
  const fs::path out = dir_.path() / "pictures" / "hero_x_y_exp.png";

  auto pixels = [](const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    img::Image rgba = img::Create(image.GetWidth(), image.GetHeight());
    for (int y = 0; y < image.GetHeight(); ++y) {
      for (int x = 0; x < image.GetWidth(); ++x) {
        uint8_t* p = rgba.Row(y) + x * 4;
        p[0] = image.GetRed(x, y);
        p[1] = image.GetGreen(x, y);
        p[2] = image.GetBlue(x, y);
        p[3] = image.HasAlpha() ? image.GetAlpha(x, y) : 255;
      }
    }
    return rgba;
  };
  auto expect_preview_is_saved = [&](const char* after) {
    SCOPED_TRACE(after);
    top_->Refresh();
    Settle();
    // What is shown, taken before 保存 is pressed.
    const img::Image shown = pixels(t.PreviewImage);
    const img::Image drawn = pixels(t.PreviewView->RenderFor(t.PreviewImage));
    Click(t.SaveButton, {});
    const img::Image saved = img::LoadRgba(out);
    EXPECT_TRUE(shown == preview::FitPreview(saved));
    // What the page draws at its size, against the saved picture drawn there.
    preview::PreviewCanvas reference(t.PreviewPanel);
    EXPECT_TRUE(drawn == pixels(reference.RenderFor(reference.Show(saved))));
  };

  Click(t.LoadFileButton, bundles / "hero_x_y");
  ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  Click(t.LoadPaintingButton, Png("hero.png", MainPicture(400, 300)));
  Click(t.LoadFaceFileButton, bundles / "hero_x");
  ASSERT_EQ(t.Job->faces().size(), 2u) << Str(t.FaceProcessInfo->GetValue());
  expect_preview_is_saved("the face bundle");
  Select(1);
  expect_preview_is_saved("another face");
  Tick(t.GroupCorrectCB, true);
  expect_preview_is_saved("a correction");
  Tick(t.ExtraCorrectCB, true);
  Spin(t.ExtraSpinX, 7, /*enter=*/false);
  expect_preview_is_saved("a spin");
  Click(t.LoadPaintingButton, Png("again.png", MainPicture(400, 300)));
  expect_preview_is_saved("the main painting again");
  Click(t.LoadPaintingButton, Png("bigger.png", MainPicture(420, 310)));
  expect_preview_is_saved("a larger main painting");
  t.PreviewView->ZoomActualSize();  // a zoom kept over a new main painting
  Click(t.LoadPaintingButton, Png("hero.png", MainPicture(400, 300)));
  t.PreviewView->ZoomToFit();
  expect_preview_is_saved("the main painting while zoomed");
  // A face bundle one of whose faces cannot be decoded (a format the program does
  // not read), after the faces of another: the face that was built is shown as
  // saved.
  {
    uw::TextureBundle mixed = Faces(2);
    mixed.textures[0].format = static_cast<uw::TextureFormat>(28);  // crunched
    face_test::WriteFaces(mixed, bundles / "mixed");
    testing::internal::CaptureStderr();
    Click(t.LoadFaceFileButton, bundles / "mixed");
    EXPECT_EQ(t.FaceListBox->GetCount(), 2u);
    Select(1);
    Click(t.LoadPaintingButton, Png("hero.png", MainPicture(400, 300)));
    expect_preview_is_saved("a face bundle with a face that cannot be decoded");
    testing::internal::GetCapturedStderr();
  }
  Click(t.LoadFace2DButton, Png("one.png", img::Create(40, 30, Px(0, 200, 0))));
  expect_preview_is_saved("a face picture");
  Click(t.LoadPaintingButton, Png("hero.png", MainPicture(400, 300)));
  expect_preview_is_saved("the main painting under a face picture");
}

// A face picture of another size than the face node is questioned like the main
// painting; unsaved face work is dropped only when the user says so, and a failed
// import changes nothing of it.
TEST_F(FaceTab, NothingIsLostWithoutAQuestion) {
  face::PaintingfaceFrame& t = *tab_;
  const fs::path bundles = dir_.path() / "bundles";
  fs::create_directories(bundles);
  face_test::WritePainting(
      face_test::Painting({400, 300}, {face_test::CornerFace({100, 50}, {96, 96})}),
      bundles / "hero_x_y");
  Click(t.LoadFileButton, bundles / "hero_x_y");
  Click(t.LoadPaintingButton, Png("hero.png", MainPicture(400, 300)));
  ASSERT_TRUE(t.LoadFace2DButton->IsEnabled()) << Str(t.FaceProcessInfo->GetValue());

  // 80 x 300 for the 96 x 96 face node: declined, nothing loaded; then agreed.
  const fs::path tall = Png("tall.png", img::Create(80, 300, Px(0, 200, 0)));
  chooser_.replies = {false};
  Click(t.LoadFace2DButton, tall);
  ASSERT_EQ(chooser_.questions.size(), 1u);
  EXPECT_EQ(chooser_.questions[0],
            "The picture tall.png is 80 x 300, but the face node of hero_x_y expects 96 x 96.\n"
            "Use it anyway?");
  EXPECT_TRUE(t.Job->faces().empty());
  EXPECT_FALSE(t.SaveButton->IsEnabled());
  const fs::path face = Png("face.png", img::Create(96, 96, Px(0, 0, 200)));
  Click(t.LoadFace2DButton, face);  // the node's size: no question
  EXPECT_EQ(chooser_.questions.size(), 1u);
  ASSERT_TRUE(t.SaveButton->IsEnabled());
  EXPECT_TRUE(t.UnsavedFaces());
  const img::Image composed = t.PaintingWithFace;

  // A failed import, before anything is cleared: a picture chosen as the bundle, a
  // folder dropped on the tab, a file that is no bundle, a bundle without a face.
  std::ofstream(bundles / "notes") << "no bundle";
  face_test::WritePainting(face_test::Painting({100, 100}, {{.name = "paint"}}),
                           bundles / "noface");
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* told;  // the start of the box
  };
  const Case cases[] = {
      {"a picture", [&] { Click(t.LoadFileButton, face); }, "face.png is a picture"},
      {"a folder", [&] { testsupport::DropOn(tab_, {bundles}); }, ""},
      {"no bundle", [&] { Click(t.LoadFileButton, bundles / "notes"); }, "notes is not a Unity"},
      {"no face node", [&] { Click(t.LoadFileButton, bundles / "noface"); },
       "noface is a painting bundle without"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chooser_.told.clear();
    const size_t asked = chooser_.questions.size();
    c.act();
    // Refused before the user is asked to drop the work for it (but a painting
    // without a face node is known as such only by its analysis).
    EXPECT_EQ(chooser_.questions.size(), asked + (std::string(c.what) == "no face node" ? 1 : 0));
    ASSERT_EQ(chooser_.told.size(), 1u);
    EXPECT_TRUE(chooser_.told[0].find(c.told) != std::string::npos) << chooser_.told[0];
    EXPECT_EQ(Str(t.TaskLabel->GetLabel()), "hero_x_y");
    EXPECT_TRUE(t.SaveButton->IsEnabled());
    EXPECT_EQ(t.Job->faces().size(), 1u);
    EXPECT_EQ(t.PaintingWithFace, composed);
    EXPECT_TRUE(t.Job->has_main_painting() && t.Job->faces_loaded());
    EXPECT_EQ(Str(t.StatusLabel->GetLabel()), "No");
  }

  // Another import asks first; no keeps it all.
  const size_t asked = chooser_.questions.size();
  chooser_.replies = {false};
  Click(t.LoadFileButton, bundles / "hero_x_y");
  ASSERT_EQ(chooser_.questions.size(), asked + 1);
  EXPECT_EQ(chooser_.questions.back(),
            "The face work on hero_x_y has changed since it was last saved.\n"
            "Import hero_x_y and drop it?");
  EXPECT_TRUE(t.SaveButton->IsEnabled());
  // Saved, nothing is asked until it changes again.
  Click(t.SaveButton, {});
  EXPECT_FALSE(t.UnsavedFaces());
  EXPECT_TRUE(t.MayDropWork(std::nullopt));
  EXPECT_EQ(chooser_.questions.size(), asked + 1);
  Tick(t.GroupCorrectCB, true);
  EXPECT_TRUE(t.UnsavedFaces());
  chooser_.replies = {false};
  EXPECT_FALSE(t.MayDropWork(std::nullopt));
  EXPECT_EQ(chooser_.questions.back(),
            "The face work on hero_x_y has changed since it was last saved.\n"
            "Close the window and drop it?");
}

}  // namespace

