// What a window shows a user to read: the texts of its labels, buttons, check
// boxes, boxes, notebook tabs, tooltips, menus and title, gathered from the screen's
// windows, and the checks that each comes from the table of window texts in the
// language shown (ui/texts.h).
#pragma once

#include <gtest/gtest.h>
#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ui/texts.h"

namespace testsupport {

struct ShownText {
  std::string where;  // what shows it ("button", "tooltip", "menu", ...)
  std::string text;
};

// The texts of `top` and every window below it that is shown, except those of
// `data` (controls whose text is the user's data: file and layer names) and of
// the text controls and lists (logs, names). Menu items without their shortcut and
// mnemonic. Notebook pages after the first of `data_books` are named after data too.
inline std::vector<ShownText> ShownTexts(wxWindow* top, const std::set<wxWindow*>& data,
                                         const std::set<wxNotebook*>& data_books) {
  std::vector<ShownText> out;
  auto add = [&out](const char* where, const wxString& text) {
    if (!text.empty()) out.push_back({where, std::string(text.utf8_str())});
  };
  std::vector<wxWindow*> todo{top};
  while (!todo.empty()) {
    wxWindow* w = todo.back();
    todo.pop_back();
    if (!w->IsShown()) continue;
    for (wxWindow* child : w->GetChildren()) todo.push_back(child);
    if (data.contains(w) || dynamic_cast<wxTextCtrl*>(w)) continue;
    if (dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxAnyButton*>(w) ||
        dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxStaticBox*>(w)) {
      add("label", w->GetLabel());
    }
    if (auto* frame = dynamic_cast<wxFrame*>(w)) {
      add("title", frame->GetTitle());
      if (wxMenuBar* bar = frame->GetMenuBar()) {
        for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
          add("menu", wxMenuItem::GetLabelText(bar->GetMenuLabel(m)));
          std::vector<wxMenu*> menus{bar->GetMenu(m)};
          while (!menus.empty()) {
            wxMenu* menu = menus.back();
            menus.pop_back();
            for (wxMenuItem* item : menu->GetMenuItems()) {
              if (item->IsSeparator()) continue;
              if (item->GetSubMenu()) menus.push_back(item->GetSubMenu());
              add("menu item", item->GetItemLabelText());
            }
          }
        }
      }
    }
    if (auto* book = dynamic_cast<wxNotebook*>(w)) {
      const size_t pages = data_books.contains(book) ? 1 : book->GetPageCount();
      for (size_t i = 0; i < std::min(pages, book->GetPageCount()); ++i) {
        add("tab", book->GetPageText(i));
      }
    }
    if (wxToolTip* tip = w->GetToolTip()) add("tooltip", tip->GetTip());
  }
  return out;
}

// The texts that are no words: numbers and brackets, file paths of recent bundles.
inline bool IsNoWords(const std::string& text) {
  static const std::regex kNoWords(R"([\s\d()/,.:%+-]*|\d+  .*)");
  return std::regex_match(text, kNoWords);
}

// `text` without mnemonics ("&", or "(&F)" after Chinese words, as menus show it)
// and with each number as "#".
inline std::string Shape(const std::string& text) {
  std::string out;
  for (char c : std::regex_replace(text, std::regex(R"(\(&\w\))"), "")) {
    if (c != '&') out += c;
  }
  return std::regex_replace(out, std::regex(R"(\d+)"), "#");
}

// Checks that every text is one of the table's in `language` (arguments as numbers),
// and that none is, or holds, a text of the other language.
inline void ExpectOneLanguage(const std::vector<ShownText>& shown, ui::Language language) {
  const ui::Language other =
      language == ui::Language::kChinese ? ui::Language::kEnglish : ui::Language::kChinese;
  std::set<std::string> own, others;
  for (const ui::TextEntry& e : ui::AllTexts()) {
    own.insert(Shape(ui::Say(e.key, language, {"1", "2", "3", "4"})));
    const std::string theirs = ui::Say(e.key, other, {"1", "2", "3", "4"});
    if (theirs != ui::Say(e.key, language, {"1", "2", "3", "4"})) others.insert(Shape(theirs));
  }
  // The language menu names each language in its own words.
  const std::set<std::string> names = {ui::LanguageName(ui::Language::kChinese),
                                       ui::LanguageName(ui::Language::kEnglish)};
  for (const ShownText& s : shown) {
    if (names.contains(s.text) || IsNoWords(s.text)) continue;
    const std::string shape = Shape(s.text);
    EXPECT_TRUE(own.contains(shape))
        << s.where << " \"" << s.text << "\" is not a text of the table in this language";
    for (const std::string& theirs : others) {
      if (theirs.size() >= 6 || shape == theirs) {
        EXPECT_EQ(shape.find(theirs), std::string::npos)
            << s.where << " \"" << s.text << "\" holds \"" << theirs << "\" of the other language";
      }
    }
    if (language == ui::Language::kEnglish) {
      // No Chinese character at all (UTF-8 lead bytes of the CJK blocks).
      for (unsigned char c : s.text) {
        EXPECT_FALSE(c >= 0xE3 && c <= 0xE9) << s.where << " \"" << s.text << "\"";
        if (c >= 0xE3 && c <= 0xE9) break;
      }
    }
  }
}

}  // namespace testsupport
