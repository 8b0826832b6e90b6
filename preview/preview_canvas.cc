#include "preview/preview_canvas.h"

#include <wx/dcbuffer.h>

namespace preview {

void PaintPreview(wxWindow* panel, const wxBitmap& bitmap) {
  wxBufferedPaintDC dc(panel);
  dc.SetBackground(wxBrush(panel->GetBackgroundColour()));
  dc.Clear();
  if (bitmap.IsOk()) dc.DrawBitmap(bitmap, 0, 0, /*useMask=*/true);
}

}  // namespace preview
