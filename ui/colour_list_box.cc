/*
 * Draws and handles a list of text rows on a scrolled grid whose rows are the items and whose
 * columns are 8-pixel steps of sideways scrolling. A change to the set of items ends in
 * UpdateExtent, which measures the texts and gives the base class its new grid. Clicks and keys
 * lead to SelectByUser, which moves the selection through SetSelection and then sends the event.
 * selection_ is wxNOT_FOUND or a valid index at all times, and the unchecked lookups in items_
 * depend on that.
 */
#include "ui/colour_list_box.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>

namespace ui {
namespace {

constexpr int kColumnUnit = 8;  // horizontal scroll step in pixels
constexpr int kMargin = 3;      // space left of the text

}  // namespace

ColourListBox::ColourListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size)
    : wxHVScrolledWindow(parent, id, pos, size, wxBORDER_THEME | wxWANTS_CHARS) {
  // wxAutoBufferedPaintDC needs this style; OnPaint then has to clear the background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
  // Two pixels above and two below the text, matching the y + 2 in OnPaint. Set before
  // UpdateExtent, since the base class asks OnGetRowHeight once it has rows.
  row_height_ = GetCharHeight() + 4;
  Bind(wxEVT_PAINT, &ColourListBox::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &ColourListBox::OnLeftDown, this);
  // The second press of a quick pair arrives as a double click, not as a left-down, so without
  // this it would select nothing.
  Bind(wxEVT_LEFT_DCLICK, &ColourListBox::OnLeftDown, this);
  Bind(wxEVT_KEY_DOWN, &ColourListBox::OnKeyDown, this);
  UpdateExtent();
}

// Keeps the selection, as existing indices don't move. Each call measures all the texts again, so
// Set is the cheaper way to fill a long list.
void ColourListBox::Append(const wxString& text) {
  items_.push_back({text, wxNullColour});
  UpdateExtent();
}

void ColourListBox::Set(const std::vector<wxString>& items) {
  items_.clear();
  for (const auto& t : items) items_.push_back({t, wxNullColour});
  selection_ = wxNOT_FOUND;
  UpdateExtent();
}

void ColourListBox::Clear() {
  items_.clear();
  selection_ = wxNOT_FOUND;
  UpdateExtent();
}

wxString ColourListBox::GetString(unsigned n) const {
  return n < items_.size() ? items_[n].text : wxString();
}

wxString ColourListBox::GetStringSelection() const {
  return selection_ == wxNOT_FOUND ? wxString() : items_[static_cast<size_t>(selection_)].text;
}

// An index out of range is ignored and the old selection stays. The view scrolls only when the row
// is out of sight, so clicking a visible row doesn't make the list jump.
void ColourListBox::SetSelection(int n) {
  if (n != wxNOT_FOUND && (n < 0 || static_cast<size_t>(n) >= items_.size())) return;
  selection_ = n;
  if (n != wxNOT_FOUND && !IsRowVisible(static_cast<size_t>(n))) {
    ScrollToRow(static_cast<size_t>(n));
  }
  Refresh();
}

void ColourListBox::SetItemForegroundColour(unsigned n, const wxColour& colour) {
  if (n >= items_.size()) return;
  items_[n].colour = colour;
  RefreshRow(n);
}

wxColour ColourListBox::GetItemForegroundColour(unsigned n) const {
  return n < items_.size() ? items_[n].colour : wxNullColour;
}

wxCoord ColourListBox::OnGetRowHeight(size_t) const { return row_height_; }
wxCoord ColourListBox::OnGetColumnWidth(size_t) const { return kColumnUnit; }

void ColourListBox::UpdateExtent() {
  int widest = 0;
  // The width is rounded up to whole columns: a widest text of 51 pixels needs 57 with both
  // margins, which gives 8 columns (64 pixels).
  for (const auto& item : items_) widest = std::max(widest, GetTextExtent(item.text).x);
  const size_t columns =
      static_cast<size_t>((widest + 2 * kMargin + kColumnUnit - 1) / kColumnUnit);
  SetRowColumnCount(items_.size(), std::max<size_t>(columns, 1));
  Refresh();
}

void ColourListBox::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  dc.SetFont(GetFont());
  const wxSize client = GetClientSize();
  // Scrolled sideways by 3 columns, the text starts at 3 - 24 = -21.
  const int x0 = kMargin - static_cast<int>(GetVisibleColumnsBegin()) * kColumnUnit;
  const size_t first = GetVisibleRowsBegin();
  const size_t last = std::min(GetVisibleRowsEnd(), items_.size());
  const wxColour text_default = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
  for (size_t row = first; row < last; ++row) {
    const int y = static_cast<int>(row - first) * row_height_;
    const Item& item = items_[row];
    // The selected row takes the system highlight colours, so its own colour is hidden until the
    // selection moves on.
    if (static_cast<int>(row) == selection_) {
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
      dc.DrawRectangle(0, y, client.x, row_height_);
      dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    } else {
      dc.SetTextForeground(item.colour.IsOk() ? item.colour : text_default);
    }
    dc.DrawText(item.text, x0, y + 2);
  }
}

void ColourListBox::OnLeftDown(wxMouseEvent& event) {
  SetFocus();
  const wxPosition hit = VirtualHitTest(event.GetPosition());
  const int row = hit.GetRow();
  // A click below the last item hits no row and leaves the selection alone.
  if (row >= 0 && static_cast<size_t>(row) < items_.size()) SelectByUser(row);
}

void ColourListBox::OnKeyDown(wxKeyEvent& event) {
  if (items_.empty()) {
    event.Skip();
    return;
  }
  const int last = static_cast<int>(items_.size()) - 1;
  int target;
  switch (event.GetKeyCode()) {
    case WXK_UP:
      target = selection_ == wxNOT_FOUND ? 0 : std::max(0, selection_ - 1);
      break;
    case WXK_DOWN:
      target = selection_ == wxNOT_FOUND ? 0 : std::min(last, selection_ + 1);
      break;
    case WXK_HOME:
      target = 0;
      break;
    case WXK_END:
      target = last;
      break;
    default:
      event.Skip();
      return;
  }
  // Up on the first row or Down on the last sends no event, whereas clicking the selected row
  // again does.
  if (target != selection_) SelectByUser(target);
}

// n must be a valid index. The selection changes before the event goes out, so a handler that
// calls GetSelection sees the new row.
void ColourListBox::SelectByUser(int n) {
  SetSelection(n);
  wxCommandEvent ev(wxEVT_LISTBOX, GetId());
  ev.SetEventObject(this);
  ev.SetInt(n);
  ev.SetString(items_[static_cast<size_t>(n)].text);
  ProcessWindowEvent(ev);
}

}  // namespace ui
