/*
 * Converts UTF-8 text to a path and back, expecting the same bytes, also for the parts of a path
 * with Chinese folder names.
 */
#include "base/path_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PathText, Utf8TextAndPathsRoundTrip) {
  for (const char* text :
       {"", "plain/name.png", "/data/立绘 bundles/char_a_tex", "Bob's faces/cedar"}) {
    EXPECT_EQ(base::PathToUtf8(base::PathFromUtf8(text)), text);
  }
  const std::filesystem::path p = base::PathFromUtf8("/data/立绘/a.png");
  EXPECT_EQ(base::PathToUtf8(p.filename()), "a.png");
  EXPECT_EQ(base::PathToUtf8(p.parent_path()), "/data/立绘");
}

}  // namespace
