// The analysis of a painting bundle (PaintingFrame::Painting).
#include "painting/painting_frame.h"

int PaintingFrame::Painting(const std::string&) {
  ProcessInfo->AppendText("\nERROR: Painting analysis is not part of this build yet.\n");
  return -1;
}
