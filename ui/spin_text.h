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

}  // namespace ui
