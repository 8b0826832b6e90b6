// Loading the main painting and face images, composing and saving.
#include "face/paintingface_frame.h"

// Writes the message to the face log and returns 0; no picture is read and no other state changes.
int PaintingfaceFrame::LoadPainting(wxCommandEvent&) {
  FaceProcessInfo->AppendText("\nERROR: Loading the main painting is not part of this build yet.\n");
  return 0;
}

int PaintingfaceFrame::LoadPaintingface_2D(wxCommandEvent&) {
  FaceProcessInfo->AppendText("\nERROR: Loading face images is not part of this build yet.\n");
  return 0;
}

// Composes nothing, so the preview keeps its content.
int PaintingfaceFrame::PasteFace() { return 0; }

int PaintingfaceFrame::SwitchPreview() { return 0; }

// Writes no file; the log line is its whole effect.
int PaintingfaceFrame::SaveTo(wxCommandEvent&) {
  FaceProcessInfo->AppendText("\nERROR: Saving is not part of this build yet.\n");
  return 0;
}
