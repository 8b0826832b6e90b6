// Keeping what a spin control's text field shows inside the control's range.
#pragma once

#include <wx/spinctrl.h>

#include <algorithm>

namespace ui {

// Reads the number typed into `spin`'s text field and sets the control to it,
// clamped to the control's range; text that is no whole number gives way to the
// control's current value. Returns the value the control holds afterwards.
inline int ClampSpinText(wxSpinCtrl* spin) {
  long typed = 0;
  int value = spin->GetValue();
  if (spin->GetTextValue().Trim().Trim(false).ToLong(&typed)) {
    value = static_cast<int>(std::clamp<long>(typed, spin->GetMin(), spin->GetMax()));
  }
  spin->SetValue(value);
  return value;
}

// Sets `spin`'s range, and widens the control when the toolkit needs more room for
// the range's longest number than the control's least size gives (GTK would refuse
// the narrower control with a critical warning). Returns whether it was widened:
// the page that holds it must then be laid out again.
inline bool SetSpinRange(wxSpinCtrl* spin, int min, int max) {
  spin->SetRange(min, max);
  spin->InvalidateBestSize();
  const wxSize need = spin->GetBestSize();
  const wxSize least = spin->GetMinSize();
  if (need.x <= least.x) return false;
  spin->SetMinSize(wxSize(need.x, least.y));
  return true;
}

}  // namespace ui
