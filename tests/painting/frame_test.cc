// The painting tab driven through its buttons and list: import of a writer-built
// painting unpacked by our tools, layer images loaded out of order, the merged
// picture saved; then an import with a missing texture bundle. The demo's painting
// loaded from its texture bundles with one click, as merged by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "demo/demo_data.h"
#include "painting/core/naming.h"
#include "painting/painting_frame.h"
#include "preview/release_preview.h"
#include "tests/painting/core/painting_makers.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"
#include "ui/tab_env.h"

namespace {

namespace fs = std::filesystem;

using testsupport::NoLauncher;
using testsupport::ScriptedChooser;
using testsupport::Settle;
using testsupport::Str;

constexpr img::Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255};

class PaintingTab : public ::testing::Test {
 protected:
  PaintingTab()
      : painting_configs_(YAML::Load("importFilesPath: /bundles\n"
                                     "importPaintingPath: /pictures\n"
                                     "wildCard: \"{name}*.png\"\n")),
        face_configs_(YAML::Load("{}")),
        init_img_(img::Create(864, 540, kWhite)),
        init_pre_(preview::BitmapFromRgba(init_img_)) {}

  void SetUp() override {
    if (!fs::exists(testsupport::BinProgram("WebExtract"))) GTEST_SKIP() << "tools not built";
    // The questions and messages are checked in English (the window's other language).
    ui::SetLanguage(ui::Language::kEnglish);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_.path());  // the tab keeps its cache in ./cache
    fs::create_directories("cache");
    testsupport::PrependPath(testsupport::BinDir());
    top_ = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(1320, 640));
    tab_ = new painting::PaintingFrame(top_, ui::TabEnv{painting_configs_, face_configs_, init_img_,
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

  void Click(wxWindow* button) {
    wxCommandEvent ev(wxEVT_BUTTON, button->GetId());
    ev.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ev);
  }
  // Selects layer item n as a click does.
  void SelectLayer(int n) {
    tab_->NeedsNameBox->SetSelection(n);
    wxCommandEvent ev(wxEVT_LISTBOX, tab_->NeedsNameBox->GetId());
    ev.SetInt(n);
    tab_->NeedsNameBox->GetEventHandler()->ProcessEvent(ev);
  }
  void LoadLayer(const fs::path& png) {
    chooser_.answer = wxString::FromUTF8(png.string());
    Click(tab_->LoadPaintingButton);
  }
  fs::path Png(const std::string& name, int w, int h, img::Rgba c) {
    const fs::path f = dir_.path() / "layers" / (name + ".png");
    fs::create_directories(f.parent_path());
    img::SavePng(img::Create(w, h, c), f);
    return f;
  }

  // The writer-built painting "hero" with its three texture bundles, imported.
  fs::path ImportHero() {
    painting_test::WriterMaker maker(testsupport::BinDir());
    const fs::path bundles = dir_.path() / "bundles";
    fs::create_directories(bundles);
    maker.Painting(painting_test::LayersPainting(), bundles / "hero", painting_test::Broken::kNone);
    maker.Textures("painting/hero_tex", {9001}, bundles / "hero_tex");
    maker.Textures("painting/face_texture_tex", {9002}, bundles / "face_texture_tex");
    maker.Textures("painting/hair_tex", {9003}, bundles / "hair_tex");
    chooser_.answer = wxString::FromUTF8((bundles / "hero").string());
    Click(tab_->LoadFileButton);
    EXPECT_TRUE(tab_->Sub_Painting->IsEnabled()) << Str(tab_->ProcessInfo->GetValue());
    return bundles / "hero";
  }
  // A picture of layer i's raw sprite size, the size the bundle declares, named
  // after the layer in `folder`.
  fs::path LayerPng(size_t i, const fs::path& folder, img::Rgba c = kRed) {
    const painting::LayerGeometry g = tab_->Layers->analysis().Geometry(i);
    const fs::path f = folder / (tab_->Layers->analysis().display_names[i] + ".png");
    fs::create_directories(folder);
    img::SavePng(img::Create(static_cast<int>(g.raw_w.Truncate()),
                             static_cast<int>(g.raw_h.Truncate()), c),
                 f);
    return f;
  }
  std::string Log() const { return Str(tab_->ProcessInfo->GetValue()); }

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
  painting::PaintingFrame* tab_ = nullptr;
};

TEST_F(PaintingTab, ImportLoadOutOfOrderAndSave) {
  const fs::path bundles = ImportHero().parent_path();
  painting::PaintingFrame& t = *tab_;
  ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  EXPECT_TRUE(Str(t.ProcessInfo->GetValue()).ends_with("\nDone! Please load painting."));
  EXPECT_EQ(Str(t.TaskLabel->GetLabel()), "hero");
  ASSERT_EQ(t.DependenciesBox->GetCount(), 3u);
  EXPECT_EQ(Str(t.DependenciesBox->GetString(1)), "face_texture_tex");
  EXPECT_EQ(t.DependenciesBox->GetItemForegroundColour(1), wxColour(0, 0, 255));
  EXPECT_EQ(t.FileNoteBook->GetSelection(), 0);
  ASSERT_EQ(t.NeedsNameBox->GetCount(), 4u);
  EXPECT_EQ(Str(t.NeedsNameBox->GetString(3)), "arm_4");
  EXPECT_EQ(t.NeedsNameBox->GetSelection(), 0);
  EXPECT_EQ(Str(t.NameLabel->GetLabel()), "hero");
  EXPECT_FALSE(t.SaveButton->IsEnabled());
  EXPECT_EQ(t.FileName, painting::GroupFileName("/pictures", "hero"));

  // The third layer first: stored, coloured, its page added, the next one current;
  // the preview keeps the placeholder since the base has no image.
  SelectLayer(2);
  EXPECT_EQ(Str(t.NameLabel->GetLabel()), "hair");
  LoadLayer(Png("hair", 301, 200, kBlue));
  EXPECT_EQ(chooser_.asked.back().message, "Import a painting");
  EXPECT_EQ(chooser_.asked.back().dir, "/pictures");
  EXPECT_EQ(chooser_.asked.back().wildcard,
            "Required Files (hair*.png)|hair*.png|All Paintings (*.png)|*.png");
  EXPECT_EQ(t.NeedsNameBox->GetItemForegroundColour(2), wxColour(0, 0, 255));
  EXPECT_FALSE(t.NeedsNameBox->GetItemForegroundColour(0).IsOk());
  EXPECT_EQ(t.NeedsNameBox->GetSelection(), 3);
  EXPECT_EQ(Str(t.NameLabel->GetLabel()), "arm_4");
  EXPECT_EQ(t.GroupedPainting, init_img_);
  ASSERT_EQ(t.PreviewBook->GetPageCount(), 2u);
  EXPECT_EQ(Str(t.PreviewBook->GetPageText(1)), "hair");
  EXPECT_EQ(t.PreviewBook->GetSelection(), 0);
  EXPECT_TRUE(Str(t.ProcessInfo->GetValue())
                  .ends_with("\nDone! Please load painting.\nLoaded layer hair from hair.png (3 of 4)"))
      << Str(t.ProcessInfo->GetValue());
  // paintingPath and the output follow the folder of the last image.
  EXPECT_EQ(painting_configs_.paintingPath, (dir_.path() / "layers").string());
  EXPECT_EQ(t.FileName, (dir_.path() / "layers" / "hero_group.png").string());

  SelectLayer(0);
  LoadLayer(Png("hero", 400, 600, kRed));
  EXPECT_EQ(t.GroupedPainting.width, 400 + 19 + 61);
  EXPECT_EQ(t.GroupedPainting.height, 600 + 21 + 31);
  EXPECT_EQ(Str(t.NameLabel->GetLabel()), "face");  // advanced
  LoadLayer(Png("face", 200, 150, kGreen));
  EXPECT_FALSE(t.SaveButton->IsEnabled());
  EXPECT_EQ(Str(t.NameLabel->GetLabel()), "hair");  // the next item, loaded or not
  SelectLayer(3);
  LoadLayer(Png("arm", 100, 80, kWhite));  // the load that completes the set
  EXPECT_TRUE(t.SaveButton->IsEnabled());
  EXPECT_TRUE(Str(t.ProcessInfo->GetValue())
                  .ends_with("\nLoaded layer arm_4 from arm.png (4 of 4)"
                             "\nAll 4 layers loaded. Ready to save."))
      << Str(t.ProcessInfo->GetValue());
  // The log scrolls and follows its newest line.
  EXPECT_FALSE(t.ProcessInfo->HasFlag(wxTE_NO_VSCROLL));
  EXPECT_EQ(t.ProcessInfo->GetInsertionPoint(), t.ProcessInfo->GetLastPosition());
  EXPECT_EQ(t.NeedsNameBox->GetSelection(), 3);  // stays on the last layer
  EXPECT_EQ(t.PreviewBook->GetPageCount(), 5u);

  // Loading a layer again replaces its page in place.
  SelectLayer(2);
  LoadLayer(Png("hair", 301, 200, kBlue));
  ASSERT_EQ(t.PreviewBook->GetPageCount(), 5u);
  EXPECT_EQ(Str(t.PreviewBook->GetPageText(1)), "hair");

  Click(t.SaveButton);
  const img::Image saved = img::LoadRgba(dir_.path() / "layers" / "hero_group.png");
  EXPECT_EQ(saved, t.GroupedPainting);
  // Stored rows run top first; the picture is 480 x 652.
  EXPECT_EQ(saved.At(479, 651), kWhite);     // arm at (380, 0): the bottom-right corner
  EXPECT_EQ(saved.At(0, 0), kGreen);         // face at (0, 502) reaches the top-left corner
  EXPECT_EQ(saved.At(24, 321), kRed);        // the base, 19 from the left, 31 from the bottom
  EXPECT_EQ(saved.At(0, 651), img::Rgba{});  // margin corner
  EXPECT_GT(saved.At(330, 290).b, 240);      // hair at (255, 312), scaled to 150 x 100

  // A new import with a missing texture bundle: the list in front, showing what is
  // missing; the saved merge stays whole and can be saved again.
  fs::remove(bundles / "hair_tex");
  chooser_.answer = wxString::FromUTF8((bundles / "hero").string());
  Click(tab_->LoadFileButton);
  EXPECT_TRUE(Str(t.ProcessInfo->GetValue()).ends_with("\nDependenciesNotFound: hair_tex"));
  EXPECT_EQ(t.FileNoteBook->GetSelection(), 1);
  EXPECT_EQ(t.DependenciesBox->GetItemForegroundColour(2), wxColour("#BB0011"));
  EXPECT_EQ(t.DependenciesBox->GetItemForegroundColour(0), wxColour(0, 0, 255));
  EXPECT_TRUE(t.Sub_Painting->IsEnabled());
  EXPECT_TRUE(t.SaveButton->IsEnabled());
  EXPECT_EQ(t.NeedsNameBox->GetCount(), 4u);
  EXPECT_EQ(t.PreviewBook->GetPageCount(), 5u);
  EXPECT_EQ(t.GroupedPainting, saved);
  EXPECT_EQ(Str(t.TaskLabel->GetLabel()), "hero");
  EXPECT_EQ(t.FileName, (dir_.path() / "layers" / "hero_group.png").string());
}

TEST_F(PaintingTab, OneClickLoadsEveryLayerFromItsTextureBundle) {
  const fs::path demo = dir_.path() / "demo";
  demo::WriteDemo(demo);
  painting::PaintingFrame& t = *tab_;
  auto import = [&] {
    chooser_.answer = wxString::FromUTF8((demo / demo::kPaintingDir / demo::kLayered).string());
    Click(t.LoadFileButton);
    ASSERT_TRUE(t.Sub_Painting->IsEnabled()) << Str(t.ProcessInfo->GetValue());
  };
  const std::vector<std::string> names = demo::LayerNames(demo::kLayered);

  // By hand: one picture per layer through the dialog.
  import();
  for (const std::string& name : names) LoadLayer(demo / demo::kImagesDir / (name + ".png"));
  const img::Image by_hand = t.GroupedPainting;
  ASSERT_TRUE(t.SaveButton->IsEnabled());

  // One click after a new import: no question, every layer, as by hand. (The
  // merge by hand is saved first, or the import would ask.)
  Click(t.SaveButton);
  import();
  EXPECT_FALSE(merged_.picture);
  const size_t asked = chooser_.asked.size();
  Click(t.FromBundlesButton);
  EXPECT_EQ(chooser_.asked.size(), asked);
  EXPECT_TRUE(chooser_.questions.empty());
  EXPECT_EQ(t.GroupedPainting, by_hand);
  EXPECT_TRUE(t.SaveButton->IsEnabled());
  ASSERT_EQ(t.PreviewBook->GetPageCount(), 1 + names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(Str(t.PreviewBook->GetPageText(i + 1)), names[i]);
    EXPECT_EQ(t.NeedsNameBox->GetItemForegroundColour(static_cast<unsigned>(i)),
              wxColour(0, 0, 255));
  }
  EXPECT_EQ(t.NeedsNameBox->GetSelection(), static_cast<int>(names.size() - 1));
  EXPECT_EQ(t.PreviewBook->GetSelection(), 0);
  // One line per layer, with what its texture bundle gave, and one for the whole.
  const std::string log = Str(t.ProcessInfo->GetValue());
  EXPECT_TRUE(log.ends_with("\nDone! Please load painting."
                            "\nLoaded layer aurora from aurora_tex (1 of 4): 360x480"
                            "\nLoaded layer aurora_halo from aurora_halo_tex (2 of 4): 160x120, "
                            "restored from its mesh"
                            "\nLoaded layer aurora_ribbon from aurora_ribbon_tex (3 of 4): 200x160"
                            "\nLoaded layer aurora_staff from aurora_staff_tex (4 of 4): 80x300"
                            "\nAll 4 layers loaded. Ready to save."))
      << log;
  Click(t.SaveButton);
  EXPECT_EQ(img::LoadRgba(*t.FileName), by_hand);
  // The face tab may take it as its main painting.
  EXPECT_EQ(merged_.bundle, demo::kLayered);
  EXPECT_EQ(merged_.picture, by_hand);

  // Again: the layers have pictures now, so the user is asked; No keeps them all.
  const std::string saved_log = Str(t.ProcessInfo->GetValue());
  const size_t questions = chooser_.questions.size();
  chooser_.replies = {false};
  Click(t.FromBundlesButton);
  EXPECT_EQ(chooser_.questions.size(), questions + 1);
  EXPECT_EQ(Str(t.ProcessInfo->GetValue()), saved_log);
  EXPECT_EQ(t.GroupedPainting, by_hand);
  EXPECT_FALSE(t.UnsavedMerge());  // nothing changed: still saved
}

TEST_F(PaintingTab, PicturesThatCannotBeReadOrDoNotFitAreTold) {
  ImportHero();
  painting::PaintingFrame& t = *tab_;
  t.FileNoteBook->SetSelection(1);
  const fs::path text = dir_.path() / "layers" / "hero.png";
  fs::create_directories(text.parent_path());
  std::ofstream(text) << "not a picture";
  LoadLayer(text);
  EXPECT_NE(Log().find("\nERROR: The picture cannot be used: " + text.string() + ": not a PNG image"),
            std::string::npos)
      << Log();
  ASSERT_EQ(chooser_.told.size(), 1u);
  EXPECT_TRUE(chooser_.told[0].starts_with("The picture cannot be used: ")) << chooser_.told[0];
  EXPECT_EQ(t.FileNoteBook->GetSelection(), 0);  // the log in front
  EXPECT_FALSE(t.Layers->image(0).has_value());

  // 80 x 300 for the 400 x 600 base layer: declined, then used anyway.
  chooser_.replies = {false};
  LoadLayer(Png("hero", 80, 300, kRed));
  ASSERT_EQ(chooser_.questions.size(), 1u);
  EXPECT_EQ(chooser_.questions[0],
            "The picture hero.png is 80 x 300, but the layer \"hero\" expects 400 x 600.\n"
            "Use it anyway?");
  EXPECT_TRUE(Log().ends_with(
      "\nThe picture hero.png is 80 x 300, but the layer \"hero\" expects 400 x 600.\n"
      "Not loaded."));
  EXPECT_FALSE(t.Layers->image(0).has_value());
  EXPECT_FALSE(t.NeedsNameBox->GetItemForegroundColour(0).IsOk());
  EXPECT_EQ(t.PreviewBook->GetPageCount(), 1u);
  LoadLayer(Png("hero", 80, 300, kRed));  // yes
  EXPECT_TRUE(t.Layers->image(0).has_value());
  EXPECT_EQ(t.NeedsNameBox->GetSelection(), 1);
  // A picture of the declared size is not questioned.
  LoadLayer(LayerPng(1, dir_.path() / "layers"));
  EXPECT_EQ(chooser_.questions.size(), 2u);
}

TEST_F(PaintingTab, LayersFromAFolderOrDroppedAreMatchedByName) {
  const fs::path hero = ImportHero();
  painting::PaintingFrame& t = *tab_;
  const fs::path folder = dir_.path() / "pictures";
  LayerPng(0, folder);
  LayerPng(2, folder);
  std::ofstream(folder / "hero_old.png") << "x";  // names no layer: not looked at
  chooser_.folder = wxString::FromUTF8(folder.string());
  Click(t.LoadFolderButton);
  EXPECT_TRUE(t.Layers->image(0).has_value());
  EXPECT_FALSE(t.Layers->image(1).has_value());
  EXPECT_TRUE(t.Layers->image(2).has_value());
  EXPECT_EQ(t.NeedsNameBox->GetItemForegroundColour(2), wxColour(0, 0, 255));
  EXPECT_NE(Log().find("\nFound in " + folder.string() + ": 2 of 4 layer pictures.\n"),
            std::string::npos)
      << Log();
  EXPECT_TRUE(Log().ends_with("\nStill without a picture: face, arm_4")) << Log();
  EXPECT_EQ(chooser_.folders_asked.back(), "Add the layers' pictures from a folder | /pictures");
  EXPECT_TRUE(chooser_.questions.empty());

  // Dropped pictures: one named after a layer, one after none.
  const fs::path face = LayerPng(1, dir_.path() / "dropped");
  testsupport::DropOn(tab_, {face, fs::path("/elsewhere/notes.png")});
  EXPECT_TRUE(t.Layers->image(1).has_value());
  EXPECT_NE(Log().find("\nNo layer is named after notes.png"), std::string::npos) << Log();
  EXPECT_TRUE(Log().ends_with("\nStill without a picture: arm_4")) << Log();
  // One line per entry: no blank line after the analysis's last one.
  EXPECT_EQ(Log().find("\n\n", Log().find("Done! Please load painting.")), std::string::npos)
      << Log();

  // Three of four layers loaded: a dropped bundle asks before it drops them.
  chooser_.replies = {false};
  testsupport::DropOn(tab_, {hero});
  ASSERT_EQ(chooser_.questions.size(), 1u);
  EXPECT_EQ(chooser_.questions[0],
            "3 of the 4 layers of hero have a picture; the merged picture is not complete.\n"
            "Import hero and drop them?");
  EXPECT_TRUE(t.Layers->image(1).has_value());  // kept

  testsupport::DropOn(tab_, {LayerPng(3, dir_.path() / "dropped")});
  EXPECT_TRUE(t.SaveButton->IsEnabled());
  // The picture that completes the painting says so, once.
  EXPECT_TRUE(Log().ends_with(
      "\nLoaded layer arm_4 from arm_4.png (4 of 4)\nAll 4 layers loaded. Ready to save."))
      << Log();
  // A picture loaded again into a complete painting: its own line alone.
  testsupport::DropOn(tab_, {face});
  EXPECT_TRUE(Log().ends_with("Ready to save.\nLoaded layer face from face.png (2 of 4)")) << Log();
  EXPECT_FALSE(t.HalfLoaded());
  // Complete but not saved: asked before it is dropped; saved, nothing to ask.
  chooser_.replies = {false};
  testsupport::DropOn(tab_, {hero});
  ASSERT_EQ(chooser_.questions.size(), 2u);
  EXPECT_EQ(chooser_.questions[1], "The merged picture of hero is not saved.\nImport hero and drop it?");
  EXPECT_TRUE(t.SaveButton->IsEnabled());
  Click(t.SaveButton);
  testsupport::DropOn(tab_, {hero});
  EXPECT_EQ(chooser_.questions.size(), 2u);
  EXPECT_FALSE(t.SaveButton->IsEnabled());
}

TEST_F(PaintingTab, SaveSaysWhatItDidAndAsksBeforeReplacing) {
  ImportHero();
  painting::PaintingFrame& t = *tab_;
  for (size_t i = 0; i < 4; ++i) {
    SelectLayer(static_cast<int>(i));
    LoadLayer(LayerPng(i, dir_.path() / "layers", i == 0 ? kRed : kGreen));
  }
  ASSERT_TRUE(t.SaveButton->IsEnabled());
  const std::string out = (dir_.path() / "layers" / "hero_group.png").string();
  Click(t.SaveButton);
  EXPECT_TRUE(Log().ends_with("\nSaved " + out)) << Log();
  EXPECT_TRUE(chooser_.questions.empty());
  chooser_.replies = {false};
  Click(t.SaveButton);
  EXPECT_EQ(chooser_.questions.back(), out + " already exists.\nReplace it?");
  EXPECT_TRUE(Log().ends_with("\nNot saved: " + out + " exists and is kept.")) << Log();

  // Save As: the dialog opens at the output, ".png" is added, the copy is the output.
  const fs::path copy = dir_.path() / "copies" / "hero final";
  fs::create_directories(copy.parent_path());
  chooser_.save_as = wxString::FromUTF8(copy.string());
  t.RunSaveAs();
  EXPECT_EQ(chooser_.saves_asked.back(),
            "Save as | " + (dir_.path() / "layers").string() + " | hero_group.png");
  EXPECT_EQ(img::LoadRgba(copy.string() + ".png"), t.GroupedPainting);
  EXPECT_EQ(t.FileName, copy.string() + ".png");
  EXPECT_TRUE(Log().ends_with("\nSaved " + copy.string() + ".png")) << Log();

  // A failed import changes nothing of the merge, the task label included; the
  // folder is remembered.
  const fs::path junk = dir_.path() / "junk" / "notes.txt";
  fs::create_directories(junk.parent_path());
  std::ofstream(junk) << "junk";
  chooser_.answer = wxString::FromUTF8(junk.string());
  Click(t.LoadFileButton);
  EXPECT_EQ(Str(t.TaskLabel->GetLabel()), "hero");
  EXPECT_TRUE(t.SaveButton->IsEnabled());
  EXPECT_EQ(painting_configs_.filesPath, junk.parent_path().string());
}

// A failed import changes nothing of the current merge, and the user is told in
// plain words what the file is; work is dropped only when the user says so.
TEST_F(PaintingTab, AFailedImportChangesNothingOfTheMerge) {
  const fs::path hero = ImportHero();
  painting::PaintingFrame& t = *tab_;
  SelectLayer(0);
  LoadLayer(LayerPng(0, dir_.path() / "layers"));
  ASSERT_TRUE(t.HalfLoaded());
  const img::Image merged = t.GroupedPainting;
  const fs::path picture = LayerPng(1, dir_.path() / "layers");
  std::ofstream(dir_.path() / "notes") << "no bundle";
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* told;    // in the box
    const char* logged;  // in the log
    size_t asked;        // questions: only a bundle is worth one (the layers half loaded)
  };
  const fs::path demo = dir_.path() / "demo";
  demo::WriteDemo(demo);
  const Case cases[] = {
      {"a face bundle", [&] {
         chooser_.answer =
             wxString::FromUTF8((demo / demo::kFaceBundleDir / demo::kFaced).string());
         Click(t.LoadFileButton);
       },
       "cedar is a face bundle (one picture per face).\nImport its painting bundle on the tab "
       "\"Face splicing\" first", "then load it with \"Faces: bundle\".", 1},
      {"a picture chosen as the bundle",
       [&] {
         chooser_.answer = wxString::FromUTF8(picture.string());
         Click(t.LoadFileButton);
       },
       "face.png is a picture, not a painting bundle.\nLoad the pictures of the layers with "
       "\"Add picture\", or drop them on this tab.",
       "ERROR: face.png is a picture, not a painting bundle.\nLoad the pictures of the layers", 0},
      {"a folder dropped", [&] { testsupport::DropOn(tab_, {dir_.path() / "bundles"}); },
       " is a folder, not a painting bundle.", "Choose the painting bundle inside it.", 0},
      {"a texture bundle", [&] {
         chooser_.answer = wxString::FromUTF8((hero.parent_path() / "hair_tex").string());
         Click(t.LoadFileButton);
       },
       "hair_tex is a texture bundle", "its texture bundles are read by \"From bundles\".",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chooser_.told.clear();
    chooser_.questions.clear();
    c.act();  // a question is answered yes: the analysis fails all the same
    ASSERT_EQ(chooser_.told.size(), 1u);
    EXPECT_NE(chooser_.told[0].find(c.told), std::string::npos) << chooser_.told[0];
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    EXPECT_EQ(chooser_.questions.size(), c.asked);
    EXPECT_EQ(Str(t.TaskLabel->GetLabel()), "hero");
    EXPECT_TRUE(t.Sub_Painting->IsEnabled());
    EXPECT_EQ(t.NeedsNameBox->GetCount(), 4u);
    EXPECT_TRUE(t.Layers->image(0).has_value());
    EXPECT_EQ(t.GroupedPainting, merged);
    EXPECT_EQ(t.PreviewBook->GetPageCount(), 2u);
  }
  // The texture bundle's own lines in the log are followed by the plain ones; why
  // the analysis gave up is written once, before them.
  const std::string log = Log();
  const size_t error = log.find("\nERROR: Invalid Unity web file.\n");
  ASSERT_NE(error, std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR:", error + 2), std::string::npos) << log;
  EXPECT_GT(log.find("hair_tex is a texture bundle"), error) << log;
}

}  // namespace

