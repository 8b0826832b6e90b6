// The layout both tab panels share, in sizers: on the left the upper and the lower
// box over the row of the two buttons "保存" and "打开文件夹", on the right the
// preview notebook, which takes the rest of the window.
#pragma once

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "preview/preview_canvas.h"
#include "ui/texts.h"

namespace ui {

// Width of the two boxes on the left, and the least height of the notebook or list
// inside each (they grow with the window).
inline constexpr int kTabBoxWidth = 384;
inline constexpr int kTabNotebookMinHeight = 120;
// The smallest preview page the window may be shrunk to (the picture is fitted to
// whatever size the page has).
inline constexpr int kMinPreviewPageWidth = 400;
inline constexpr int kMinPreviewPageHeight = 250;

// A vertical sizer for `box` (the box's controls are its children).
inline wxStaticBoxSizer* BoxSizer(wxStaticBox* box) {
  auto* sizer = new wxStaticBoxSizer(box, wxVERTICAL);
  box->SetMinSize(wxSize(kTabBoxWidth, -1));
  return sizer;
}

// A row for a box: `first` at the left, then the rest, centred vertically.
inline wxBoxSizer* BoxRow(std::initializer_list<wxWindow*> items, int gap = 8) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  bool first = true;
  for (wxWindow* item : items) {
    row->Add(item, 0, wxALIGN_CENTER_VERTICAL | (first ? 0 : wxLEFT), first ? 0 : gap);
    first = false;
  }
  return row;
}

// Lays `tab` out. The preview notebook asks for a page of `pageWidth` x `pageHeight`
// (the 864 x 540 of a fitted preview); AllowPreviewToShrink lets it give way later.
inline void LayOutTab(wxWindow* tab, wxSizer* upper, wxSizer* lower, wxButton* save,
                      wxButton* open, wxNotebook* previewBook, int pageWidth, int pageHeight) {
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  for (wxButton* button : {save, open}) button->SetMinSize(wxSize(186, 36));
  buttons->Add(save, 1, wxEXPAND);
  buttons->AddSpacer(14);
  buttons->Add(open, 1, wxEXPAND);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(upper, 1, wxEXPAND);
  left->AddSpacer(8);
  left->Add(lower, 1, wxEXPAND);
  left->AddSpacer(8);
  left->Add(buttons, 0, wxEXPAND);
  previewBook->SetMinSize(previewBook->CalcSizeFromPage(wxSize(pageWidth, pageHeight)));
  auto* all = new wxBoxSizer(wxHORIZONTAL);
  all->Add(left, 0, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 12);
  all->Add(previewBook, 1, wxEXPAND | wxALL, 12);
  tab->SetSizer(all);
}

// Gives `page` the sizer `rows`, and makes the page lay its rows out at its own
// size but never smaller than the rows need (the page's virtual size, which a
// window's layout takes when it is larger than the window). A notebook sizes its
// pages before the tab is laid out, at its first, smaller size, hidden pages too;
// squeezed below their least size, GTK's spin controls would get less room than
// their own minimum, which GTK refuses with a critical warning. Too small a page
// clips its rows instead.
inline void SetPageRows(wxWindow* page, wxSizer* rows) {
  page->SetSizerAndFit(rows);
  page->SetVirtualSize(rows->GetMinSize());
}

// Takes the least size of `page`'s rows (SetPageRows) anew after a control in it
// has grown, and lays out `tab` around it.
inline void RefitPage(wxWindow* page, wxWindow* tab) {
  page->SetMinSize(wxDefaultSize);
  page->GetSizer()->SetSizeHints(page);
  page->SetVirtualSize(page->GetSizer()->GetMinSize());
  page->InvalidateBestSize();
  tab->Layout();
  page->Layout();
}

inline void AllowPreviewToShrink(wxNotebook* previewBook) {
  previewBook->SetMinSize(
      previewBook->CalcSizeFromPage(wxSize(kMinPreviewPageWidth, kMinPreviewPageHeight)));
}

// Titles page 0 of `previewBook` 预览 with the zoom at which `canvas` shows its
// picture, in whole percent ("预览 (100 %)"); the title is set only when it changes.
inline void ShowZoom(wxNotebook* previewBook, const preview::PreviewCanvas& canvas) {
  const long percent = std::lround(canvas.view().zoom() * 100);
  const wxString title =
      wxString::FromUTF8(Say(Text::kPreviewPageZoom, {std::to_string(percent)}));
  if (previewBook->GetPageCount() > 0 && previewBook->GetPageText(0) != title) {
    previewBook->SetPageText(0, title);
  }
}

}  // namespace ui
