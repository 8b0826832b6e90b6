// Painting a preview bitmap on a preview panel.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

namespace preview {

// The paint handler's work: a buffered paint context on `panel`, cleared to the
// panel's background colour, with `bitmap` drawn unscaled at (0, 0) through its
// alpha. Must be called from the panel's wxEVT_PAINT handler. A bitmap that cannot
// be drawn leaves the panel cleared.
void PaintPreview(wxWindow* panel, const wxBitmap& bitmap);

}  // namespace preview
