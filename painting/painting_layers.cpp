// Loading and composing the layer images of a painting.
#include "painting/painting_frame.h"

// Each method here returns 0 and leaves the layers alone; the two that take a command event also
// append an error line to ProcessInfo.
int PaintingFrame::ActivePainting() { return 0; }

int PaintingFrame::ShowSelectedName() { return 0; }

int PaintingFrame::LoadPainting(wxCommandEvent&) {
  ProcessInfo->AppendText("\nERROR: Layer loading is not part of this build yet.\n");
  return 0;
}

int PaintingFrame::GroupPainting() { return 0; }

int PaintingFrame::Saveto(wxCommandEvent&) {
  ProcessInfo->AppendText("\nERROR: Saving is not part of this build yet.\n");
  return 0;
}
