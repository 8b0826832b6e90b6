#include <gtest/gtest.h>

#include "painting/core/naming.h"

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

TEST(GroupFileName, JoinsWithThePlatformSeparator) {
#ifdef _WIN32
  EXPECT_EQ(painting::GroupFileName("C:\\art", "hero"), "C:\\art\\hero_group.png");
#else
  EXPECT_EQ(painting::GroupFileName("/home/u/art", "hero.ab"), "/home/u/art/hero.ab_group.png");
#endif
  EXPECT_EQ(painting::GroupFileName("", "hero"), "hero_group.png");
}

TEST(TextureDisplayName, EndsBeforeTheFirstTex) {
  EXPECT_EQ(painting::TextureDisplayName("hero_tex"), "hero");
  EXPECT_EQ(painting::TextureDisplayName("hero_texture_tex"), "hero");
  EXPECT_EQ(painting::TextureDisplayName("a_b_tex_tex"), "a_b");
}

}  // namespace
