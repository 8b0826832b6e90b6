// A single-selection list of text items, each with a text colour of its own, that
// scrolls both ways. It draws the items itself, so the colours show with every
// toolkit port (wxListBox's owner-drawn colours show on some ports only).
//
// Clicking an item or moving the selection with the arrow keys selects it and sends
// wxEVT_LISTBOX (a wxCommandEvent with the index in GetInt() and the text in
// GetString()); selecting from the program sends nothing, as with wxListBox.
#pragma once

#include <wx/colour.h>
#include <wx/vscroll.h>

#include <vector>

namespace ui {

class ColourListBox : public wxHVScrolledWindow {
 public:
  ColourListBox(wxWindow* parent, wxWindowID id = wxID_ANY,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  void Append(const wxString& text);
  void Set(const std::vector<wxString>& items);  // replaces all items, no selection
  void Clear();                                  // removes all items

  unsigned GetCount() const { return static_cast<unsigned>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  wxString GetString(unsigned n) const;
  // The selected index, or wxNOT_FOUND.
  int GetSelection() const { return selection_; }
  wxString GetStringSelection() const;
  // Selects item n (wxNOT_FOUND: none) and scrolls it into view.
  void SetSelection(int n);

  // The text colour of item n; an invalid colour means the list's default.
  void SetItemForegroundColour(unsigned n, const wxColour& colour);
  wxColour GetItemForegroundColour(unsigned n) const;

  // Height of one row in pixels.
  int RowHeight() const { return row_height_; }

 private:
  struct Item {
    wxString text;
    wxColour colour;
  };

  wxCoord OnGetRowHeight(size_t row) const override;
  wxCoord OnGetColumnWidth(size_t column) const override;

  void UpdateExtent();
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void SelectByUser(int n);

  std::vector<Item> items_;
  int selection_ = wxNOT_FOUND;
  int row_height_ = 0;
};

}  // namespace ui
