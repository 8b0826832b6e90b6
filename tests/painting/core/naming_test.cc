/*
 * Checks how names are turned into file dialog filters, output paths and display names, and how
 * picture files are matched to layers. Most cases are plain strings compared with exact results.
 * Only the folder search needs real files, which it creates in a temporary folder. Matching goes
 * both ways: from one file to a layer, and from a folder to a picture for each layer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "painting/core/naming.h"
#include "tests/support/test_support.h"

namespace {

TEST(LayerFilter, ReplacesEveryNameInDescriptionAndPattern) {
  struct Case {
    const char* pattern;
    const char* name;
    const char* filter;
  };
  const Case cases[] = {
      {"{name}.png", "hero", "Required Files (hero.png)|hero.png|All Paintings (*.png)|*.png"},
      {"{name}*.png;{name}.jpg", "a b",
       "Required Files (a b*.png;a b.jpg)|a b*.png;a b.jpg|All Paintings (*.png)|*.png"},
      {"*.png", "x", "Required Files (*.png)|*.png|All Paintings (*.png)|*.png"},
      // A display name holding the placeholder is not replaced again.
      {"{name}", "{name}", "Required Files ({name})|{name}|All Paintings (*.png)|*.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(painting::LayerFilter(c.pattern, c.name), c.filter) << c.pattern;
  }
}

// The suffix goes after the whole name, so the dot in "hero.ab" does not start an extension to be
// cut. An empty folder gives the bare file name, with no separator in front.
TEST(GroupFileName, JoinsWithThePlatformSeparator) {
#ifdef _WIN32
  EXPECT_EQ(painting::GroupFileName("C:\\art", "hero"), "C:\\art\\hero_group.png");
#else
  EXPECT_EQ(painting::GroupFileName("/home/u/art", "hero.ab"), "/home/u/art/hero.ab_group.png");
#endif
  EXPECT_EQ(painting::GroupFileName("", "hero"), "hero_group.png");
}

// The cut is at the first "_tex" even inside a longer word: "hero_texture_tex" gives "hero", not
// "hero_texture".
TEST(TextureDisplayName, EndsBeforeTheFirstTex) {
  EXPECT_EQ(painting::TextureDisplayName("hero_tex"), "hero");
  EXPECT_EQ(painting::TextureDisplayName("hero_texture_tex"), "hero");
  EXPECT_EQ(painting::TextureDisplayName("a_b_tex_tex"), "a_b");
}

TEST(LayerPictures, FilesNamedAfterTheLayers) {
  const std::vector<std::string> names = {"hero", "hair", "hero_arm", "hair"};
  struct Case {
    const char* file;
    std::optional<size_t> layer;
  };
  // Only the last part of the path counts, and it must be the full layer name plus ".png" in lower
  // case.
  const Case cases[] = {
      {"/pictures/hero.png", 0},     {"hair.png", 1},  // the first of two equal names
      {"/p/hero_arm.png", 2},        {"/p/hero.PNG", std::nullopt},
      {"/p/hero.jpg", std::nullopt}, {"/p/hero_1.png", std::nullopt},
      {"/hero.png/x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(painting::LayerOfFile(names, c.file), c.layer) << c.file;

  testsupport::TempDir dir;
  for (const char* file : {"hair.png", "hero_arm.png", "hero.jpg", "extra.png"}) {
    std::ofstream(dir.path() / file) << "x";
  }
  std::filesystem::create_directory(dir.path() / "hero.png");  // a folder is no picture
  const painting::FolderPictures found = painting::PicturesInFolder(dir.path().string(), names);
  const std::string hair = (dir.path() / "hair.png").string();
  // One file can serve several layers: hair.png is listed for both 1 and 3, where LayerOfFile
  // gives only 1. extra.png fits no layer and is left out.
  EXPECT_EQ(found.found, (std::vector<std::pair<size_t, std::string>>{
                             {1, hair}, {2, (dir.path() / "hero_arm.png").string()}, {3, hair}}));
  EXPECT_EQ(found.missing, (std::vector<size_t>{0}));
}

}  // namespace
