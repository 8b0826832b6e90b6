// The analysis of a painting bundle for its face node, and the face paste point.
#include "face/paintingface_frame.h"

int PaintingfaceFrame::Paintingface(const std::string&) {
  ProcessInfo->AppendText("\nERROR: Face analysis is not part of this build yet.\n");
  return -1;
}

int PaintingfaceFrame::PastePoint() { return 0; }

int PaintingfaceFrame::ApplyCorrection(wxCommandEvent&) { return 0; }
