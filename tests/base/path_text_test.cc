#include "base/path_text.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_support.h"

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

namespace {

// Names from bundles and folders printed on a terminal or in a log: nothing that
// breaks a line, moves the cursor or is no UTF-8 gets through as itself.
TEST(PathText, EscapedTextShowsControlsAndBrokenBytes) {
  struct Case {
    std::string text, kept, quotes_escaped;
  } cases[] = {
      {"plain 立绘/a b.png", "plain 立绘/a b.png", "plain 立绘/a b.png"},
      {"new\nface\r", "new\\x0Aface\\x0D", "new\\x0Aface\\x0D"},
      {"\x1b[2J\x07\x7f", "\\x1B[2J\\x07\\x7F", "\\x1B[2J\\x07\\x7F"},
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
      {"\xc2\x9b" "31m\xc2\xa0", "\\xC2\\x9B31m\xc2\xa0", "\\xC2\\x9B31m\xc2\xa0"},  // C1 CSI; NBSP stays
      {"caf\xe9 \xff\xfe", "caf\\xE9 \\xFF\\xFE", "caf\\xE9 \\xFF\\xFE"},           // Latin-1 bytes
      {"\xe4\xb8", "\\xE4\\xB8", "\\xE4\\xB8"},                                    // cut short
      {"\xc0\xaf\xed\xa0\x80", "\\xC0\\xAF\\xED\\xA0\\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},  // overlong, surrogate
      {"it's \"q\" C:\\dir", "it's \"q\" C:\\dir", "it\\x27s \\x22q\\x22 C:\\dir"},
      {"\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base::EscapedText(c.text), c.kept);
    EXPECT_EQ(base::EscapedText(c.text, base::Quotes::kEscape), c.quotes_escaped);
  }
}

}  // namespace

namespace {

// Not on Windows: Windows names are UTF-16.
#ifndef _WIN32
// A folder whose name is not UTF-8 (Latin-1 here, as an old archive may hold):
// its path as text is UTF-8, shows the odd bytes escaped, and names the same
// files when handed back, also joined with more names.
TEST(PathText, NamesThatAreNotUtf8KeepTheirBytes) {
  testsupport::TempDir dir;
  const std::filesystem::path folder = dir.path() / std::string("Gem\xe4lde \xff");
  std::filesystem::create_directory(folder);
  std::ofstream(folder / "aurora") << "bundle";
  const std::string text = base::PathToUtf8(folder);
  EXPECT_EQ(base::EscapedText(text), base::EscapedText(dir.path().string()) + "/Gem\\xE4lde \\xFF");
  EXPECT_TRUE(std::filesystem::is_regular_file(base::PathFromUtf8(text + "/aurora")));
  EXPECT_EQ(base::PathFromUtf8(text), folder);
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(base::PathFromUtf8(base::PathToUtf8(e.path())), e.path());
  }
  // Valid UTF-8, and bytes handed over as they are, pass unchanged.
  for (const std::string name : {"立绘/a b", "caf\xe9"}) {
    EXPECT_EQ(base::PathFromUtf8(name).native(), name);
  }
}
#endif

}  // namespace
