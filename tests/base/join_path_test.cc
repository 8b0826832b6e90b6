/*
 * Joins one fixed file name to folders written in the platform's style and compares the whole
 * text. A separator is added only where the folder is not empty and does not already end in one,
 * and separators already there keep their form: "C:/art/" keeps its slashes on Windows.
 */
#include "base/join_path.h"

#include <gtest/gtest.h>

namespace {

TEST(JoinPath, FolderSeparatorFileName) {
  struct Case {
    const char* folder;
    const char* expected;
  };
#ifdef _WIN32
  const Case cases[] = {
      {"C:\\art", "C:\\art\\hero_group.png"},
      {"", "hero_group.png"},  // no folder: the working folder, never the drive's root
      {"C:\\art\\", "C:\\art\\hero_group.png"},
      {"C:/art/", "C:/art/hero_group.png"},
      {"C:\\", "C:\\hero_group.png"},
      {"C:\\立绘\\新", "C:\\立绘\\新\\hero_group.png"},
  };
#else
  const Case cases[] = {
      {"/home/u/art", "/home/u/art/hero_group.png"},
      {"", "hero_group.png"},  // no folder: the working folder, never the root
      {"/home/u/art/", "/home/u/art/hero_group.png"},
      {"/", "/hero_group.png"},
      {"/home/u/立绘/新", "/home/u/立绘/新/hero_group.png"},
      {"art", "art/hero_group.png"},
  };
#endif
  for (const Case& c : cases) {
    EXPECT_EQ(base::JoinPath(c.folder, "hero_group.png"), c.expected) << '"' << c.folder << '"';
  }
}

}  // namespace
