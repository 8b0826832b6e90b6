/*
 * Looks up window texts by key in one table that holds each in Chinese and English, and fills in
 * their arguments. The current language is a single variable read at call time, so texts already
 * placed in controls keep their wording until they are set again. The English wording also serves
 * as a search key, which lets finished English texts and dialog filters be translated.
 */
#include "ui/texts.h"

#include <array>
#include <vector>

namespace ui {

namespace {

constexpr TextEntry kTexts[] = {
#define VREN_TEXT_ENTRY(key, zh, en) {Text::key, #key, zh, en},
    VREN_WINDOW_TEXTS(VREN_TEXT_ENTRY)
#undef VREN_TEXT_ENTRY
};

Language current = Language::kChinese;

const char* Of(Text key, Language language) {
  // The key's number is the table index, so the Text enumerators must start at 0 and follow the
  // order of VREN_WINDOW_TEXTS.
  const TextEntry& e = kTexts[static_cast<size_t>(key)];
  return language == Language::kEnglish ? e.english : e.chinese;
}

}  // namespace

std::span<const TextEntry> AllTexts() { return kTexts; }

const char* LanguageName(Language language) {
  return language == Language::kEnglish ? "English" : "中文";
}

Language CurrentLanguage() { return current; }
void SetLanguage(Language language) { current = language; }

const char* LanguageCode(Language language) {
  return language == Language::kEnglish ? "en" : "zh";
}

std::optional<Language> LanguageFromCode(std::string_view code) {
  if (code == "zh") return Language::kChinese;
  if (code == "en") return Language::kEnglish;
  return std::nullopt;
}

std::string Say(Text key, Language language, std::initializer_list<std::string> args) {
  const std::string_view text = Of(key, language);
  const std::vector<std::string> given(args);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // "{n}" with n from 1 to 9 is the n-th argument; anything else stays.
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '1' &&
        text[i + 1] <= '9') {
      // With the single argument "100", "{1} {2}" becomes "100 {2}": the first gives n = 0, and i
      // += 2 with the loop's own step passes its closing brace; the second gives n = 1, which has
      // no argument, so it is copied as it stands.
      const size_t n = static_cast<size_t>(text[i + 1] - '1');
      if (n < given.size()) {
        out += given[n];
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string Say(Text key, std::initializer_list<std::string> args) {
  return Say(key, current, args);
}

std::string English(Text key, std::initializer_list<std::string> args) {
  return Say(key, Language::kEnglish, args);
}

std::string InCurrentLanguage(const std::string& text) {
  for (const TextEntry& e : kTexts) {
    // Only the whole text matches, and the first entry wins if two share their English.
    if (text == e.english) return Of(e.key, current);
  }
  return text;
}

std::string LocalFilter(const std::string& filter) {
  static constexpr std::array<Text, 4> kDescriptions = {
      Text::kFilterRequired, Text::kFilterAllPaintings, Text::kFilterAllFaces,
      Text::kFilterAllFiles};
  std::string out;
  size_t start = 0;
  for (size_t part = 0;; ++part) {
    const size_t bar = filter.find('|', start);
    std::string piece = filter.substr(start, bar == std::string::npos ? bar : bar - start);
    if (part % 2 == 0) {  // a description; the parts between are patterns
      for (Text key : kDescriptions) {
        const std::string english = Of(key, Language::kEnglish);
        // Requiring " (" after the description keeps a longer one that merely begins with the same
        // words from matching; the bracketed rest is kept.
        if (piece.starts_with(english + " (")) {
          piece = Of(key, current) + piece.substr(english.size());
          break;
        }
      }
    }
    out += piece;
    if (bar == std::string::npos) break;
    out += '|';
    start = bar + 1;
  }
  return out;
}

}  // namespace ui
