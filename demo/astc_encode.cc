/*
 * Compresses a picture with the astcenc library: set up a configuration, allocate a context from
 * it, describe the pixels, then compress into a buffer sized beforehand. Check turns a failed
 * library status into an exception naming the step.
 */
#include "demo/astc_encode.h"

#include <astcenc.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace demo {
namespace {

void Check(astcenc_error status, const char* step) {
  if (status != ASTCENC_SUCCESS) {
    throw std::runtime_error(std::string("ASTC encoder: ") + step + ": " +
                             astcenc_get_error_string(status));
  }
}

}  // namespace

std::vector<uint8_t> EncodeAstc(const img::Image& image, int block) {
  astcenc_config config;
  Check(astcenc_config_init(ASTCENC_PRF_LDR, static_cast<unsigned>(block),
                            static_cast<unsigned>(block), 1, ASTCENC_PRE_MEDIUM, 0, &config),
        "configuration");
  astcenc_context* raw = nullptr;
  Check(astcenc_context_alloc(&config, 1, &raw), "context");
  // Frees the context on every way out, also when compression throws.
  const std::unique_ptr<astcenc_context, decltype(&astcenc_context_free)> context(
      raw, &astcenc_context_free);

  img::Image copy = image;  // the library takes a non-const picture
  void* slices[1] = {copy.px.data()};
  astcenc_image picture{};
  picture.dim_x = static_cast<unsigned>(image.width);
  picture.dim_y = static_cast<unsigned>(image.height);
  picture.dim_z = 1;
  picture.data_type = ASTCENC_TYPE_U8;
  picture.data = slices;
  const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
  // An ASTC block takes 16 bytes whatever its size in pixels, and partial blocks at the edges
  // count as whole: 100 x 96 pixels at block 6 give 17 x 16 blocks, 4352 bytes.
  const size_t blocks_x = static_cast<size_t>((image.width + block - 1) / block);
  const size_t blocks_y = static_cast<size_t>((image.height + block - 1) / block);
  std::vector<uint8_t> out(blocks_x * blocks_y * 16);
  Check(astcenc_compress_image(context.get(), &picture, &swizzle, out.data(), out.size(), 0),
        "compression");
  return out;
}

}  // namespace demo
