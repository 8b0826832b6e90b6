// The table of window texts: every key in both languages, and no window text kept
// anywhere else in the sources of the window.
#include "ui/texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The placeholders ({1}, {2}, ...) a text holds.
std::set<std::string> Placeholders(const std::string& text) {
  std::set<std::string> out;
  const std::regex placeholder(R"(\{[1-9]\})");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
       it != std::sregex_iterator(); ++it) {
    out.insert(it->str());
  }
  return out;
}

bool HasChinese(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0xE3 && c <= 0xE9) return true;  // lead bytes of the CJK blocks in UTF-8
  }
  return false;
}

TEST(Texts, EveryKeyHasBothLanguages) {
  std::set<std::string> names;
  size_t i = 0;
  for (const ui::TextEntry& e : ui::AllTexts()) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(static_cast<size_t>(e.key), i++);  // in the order of the keys
    EXPECT_TRUE(names.insert(e.name).second);
    const std::string chinese = e.chinese, english = e.english;
    EXPECT_FALSE(chinese.empty());
    EXPECT_FALSE(english.empty());
    // The same arguments in both; English words only in English.
    EXPECT_EQ(Placeholders(chinese), Placeholders(english));
    EXPECT_FALSE(HasChinese(english));
  }
  // A text that is the same in both languages is one that is no word of either.
  for (const ui::TextEntry& e : ui::AllTexts()) {
    if (std::string(e.chinese) == e.english) {
      EXPECT_EQ(std::string(e.english), "N/A") << e.name;
    }
  }
}

TEST(Texts, ArgumentsTheLanguageAndFilters) {
  EXPECT_EQ(ui::Say(ui::Text::kAskReplaceFile, ui::Language::kEnglish, {"/a/b.png"}),
            "/a/b.png already exists.\nReplace it?");
  EXPECT_EQ(ui::Say(ui::Text::kAskReplaceFile, ui::Language::kChinese, {"/a/b.png"}),
            "/a/b.png 已经存在。\n要替换它吗？");
  // An argument that itself holds "{2}" is not replaced again.
  EXPECT_EQ(ui::English(ui::Text::kAskReplaceFaces, {"{2}", "x.png"}),
            "The {2} faces of the face bundle will be replaced by x.png.\nReplace them?");
  EXPECT_EQ(ui::LanguageFromCode(ui::LanguageCode(ui::Language::kEnglish)),
            ui::Language::kEnglish);
  EXPECT_EQ(ui::LanguageFromCode("zh"), ui::Language::kChinese);
  EXPECT_FALSE(ui::LanguageFromCode("fr").has_value());

  const std::string filter =
      "Required Files (a_*)|a_*|Required Files (a_b*)|a_b*|All Files (*.*)|*.*";
  ui::SetLanguage(ui::Language::kChinese);
  EXPECT_EQ(ui::LocalFilter(filter),
            "所需文件 (a_*)|a_*|所需文件 (a_b*)|a_b*|全部文件 (*.*)|*.*");
  // Patterns stay, even when they read like a description.
  EXPECT_EQ(ui::LocalFilter("All Paintings (*.png)|All Files (x)"),
            "全部立绘 (*.png)|All Files (x)");
  EXPECT_EQ(ui::InCurrentLanguage("Import failed"), "导入失败");
  EXPECT_EQ(ui::InCurrentLanguage("disk full"), "disk full");
  ui::SetLanguage(ui::Language::kEnglish);
  EXPECT_EQ(ui::LocalFilter(filter), filter);
  ui::SetLanguage(ui::Language::kChinese);
}

// The window's sources hold no text for the user outside the table: no Chinese in
// a string, and no English sentence handed to a label, tooltip or box directly.
TEST(Texts, EveryWindowTextGoesThroughTheTable) {
  const fs::path root = testsupport::SourceDir();
  if (!fs::exists(root / "ui" / "texts.h")) GTEST_SKIP() << "no sources at " << root.string();
  std::vector<fs::path> files;
  for (const char* folder : {"app", "ui", "painting", "face", "preview"}) {
    for (const fs::directory_entry& e : fs::directory_iterator(root / folder)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".cc" || ext == ".h") files.push_back(e.path());
    }
  }
  ASSERT_GT(files.size(), 20u);
  // A string literal, and the calls that show a text.
  const std::regex literal(R"re("(?:[^"\\]|\\.)*")re");
  const std::regex shown(
      R"re((SetLabel|SetToolTip|SetPageText|AddPage|SetTitle|wxMessageBox|Append|Ask|Tell)\s*\(\s*[^;]*"[A-Za-z][a-z]+ [a-z])re");
  for (const fs::path& file : files) {
    // The table itself, and the console's --help, which is no window text.
    if (file.filename() == "texts.h" || file.filename() == "texts.cc" ||
        file.filename() == "command_line.cc") {
      continue;
    }
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string code = line.substr(0, line.find("//"));  // comments may say anything
      for (auto it = std::sregex_iterator(code.begin(), code.end(), literal);
           it != std::sregex_iterator(); ++it) {
        EXPECT_FALSE(HasChinese(it->str()))
            << file.string() << ":" << number << ": " << it->str();
      }
      EXPECT_FALSE(std::regex_search(code, shown)) << file.string() << ":" << number << ": " << line;
    }
  }
}

}  // namespace
