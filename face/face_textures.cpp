// Faces decoded from a face bundle.
#include <stdexcept>

#include "face/paintingface_frame.h"

// Only adds a line to the face log, so faces and compositions already loaded stay as they are.
int PaintingfaceFrame::LoadPaintingface_File(wxCommandEvent&) {
  FaceProcessInfo->AppendText("\nERROR: Face bundles are not part of this build yet.\n");
  return 0;
}

// The give-up result is -1, with no exception for the caller to handle.
int PaintingfaceFrame::PaintingfaceTexture2D(const std::string&) {
  FaceProcessInfo->AppendText("\nERROR: Face bundles are not part of this build yet.\n");
  return -1;
}

// Throwing keeps a caller from taking an empty image for a decoded texture.
img::Image PaintingfaceFrame::Texture2DFromResS(const std::string&, std::istream&) {
  throw std::runtime_error("face textures are not part of this build yet");
}

img::Image PaintingfaceFrame::Texture2DFromString(const std::string&) {
  throw std::runtime_error("face textures are not part of this build yet");
}
