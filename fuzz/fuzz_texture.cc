// libFuzzer target: the texture decoders. The first byte picks the format, the next
// two the width and height (up to 255 each), the rest is the texture's bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "texture/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int format = data[0] % 72;
  const int width = data[1], height = data[2];
  try {
    const img::Image image = texture::DecodeTexture(static_cast<texture::TextureFormat>(format),
                                                    width, height, std::span(data + 3, size - 3));
    if (image.px.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
      __builtin_trap();
    }
  } catch (const texture::TextureError&) {
  }
  return 0;
}
