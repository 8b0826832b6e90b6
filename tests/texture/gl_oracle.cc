/*
 * Decodes a texture through Mesa's off-screen OpenGL, to give tests a second opinion on the
 * project's own decoder. The format is translated to OpenGL's terms, the bytes are uploaded as
 * level 0 of a temporary texture, and the level is read back as 8-bit RGBA. One context, made on
 * first use, is shared by all calls and is current only on the thread that made it, so decoding
 * has to stay on that thread. An unmapped format, an unusable context or an OpenGL error gives an
 * empty result, which callers can take as a reason to skip the comparison.
 */
#include "tests/texture/gl_oracle.h"

// Has to come before the OpenGL headers, which declare the extension functions as callable
// prototypes only if it is already defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cmath>
#include <vector>

namespace texture_test {
namespace {

using texture::TextureFormat;

struct Context {
  OSMesaContext context = nullptr;
  // OSMesa needs a colour buffer to make a context current, though nothing is drawn here. The size
  // must match the 16 x 16 RGBA bytes given to OSMesaMakeCurrent, and the buffer must live as long
  // as the context is in use.
  std::vector<uint8_t> surface = std::vector<uint8_t>(16 * 16 * 4);
  // Empty means that the context is usable; otherwise it holds the reason.
  std::string missing;
};

Context& GetContext() {
  // Runs once, so a failure is remembered and not tried again. OSMesa keeps the raw address of the
  // surface, which stays valid when the struct is moved out of the lambda, because moving a vector
  // keeps its heap buffer.
  static Context c = [] {
    Context made;
    // Name and value pairs, ended by a single 0. The compatibility profile is needed for GL_ALPHA8
    // and GL_ALPHA, which the core profile lacks.
    const int attributes[] = {OSMESA_FORMAT,
                              OSMESA_RGBA,
                              OSMESA_DEPTH_BITS,
                              0,
                              OSMESA_PROFILE,
                              OSMESA_COMPAT_PROFILE,
                              OSMESA_CONTEXT_MAJOR_VERSION,
                              3,
                              OSMESA_CONTEXT_MINOR_VERSION,
                              0,
                              0};
    made.context = OSMesaCreateContextAttribs(attributes, nullptr);
    if (!made.context) {
      made.missing = "no OSMesa OpenGL context could be made";
    } else if (!OSMesaMakeCurrent(made.context, made.surface.data(), GL_UNSIGNED_BYTE, 16, 16)) {
      made.missing = "the OSMesa OpenGL context could not be made current";
    }
    return made;
  }();
  return c;
}

struct GlFormat {
  GLenum internal;
  bool compressed;
  GLenum format = 0, type = 0;  // uncompressed uploads
  bool signed_values = false;   // read back as floats in -1..1
};

std::optional<GlFormat> GlFormatOf(TextureFormat f) {
  switch (f) {
    case TextureFormat::kRGBA32:
      return GlFormat{GL_RGBA8, false, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::kARGB32:
      // The packed type puts blue in the top byte and alpha in the lowest, so on a little-endian
      // machine the bytes in memory run A, R, G, B.
      return GlFormat{GL_RGBA8, false, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8};
    case TextureFormat::kBGRA32:
      return GlFormat{GL_RGBA8, false, GL_BGRA, GL_UNSIGNED_BYTE};
    case TextureFormat::kRGB24:
      return GlFormat{GL_RGB8, false, GL_RGB, GL_UNSIGNED_BYTE};
    case TextureFormat::kAlpha8:
      return GlFormat{GL_ALPHA8, false, GL_ALPHA, GL_UNSIGNED_BYTE};
    case TextureFormat::kR8:
      return GlFormat{GL_R8, false, GL_RED, GL_UNSIGNED_BYTE};
    case TextureFormat::kR16:
      return GlFormat{GL_R16, false, GL_RED, GL_UNSIGNED_SHORT};
    case TextureFormat::kRG16:
      return GlFormat{GL_RG8, false, GL_RG, GL_UNSIGNED_BYTE};
    case TextureFormat::kRGBA4444:
      return GlFormat{GL_RGBA4, false, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case TextureFormat::kARGB4444:
      // REV places the first component, blue, in the lowest four bits: 0x1234 reads as B=4, G=3,
      // R=2, A=1.
      return GlFormat{GL_RGBA4, false, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case TextureFormat::kRGB565:
      return GlFormat{GL_RGB565, false, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case TextureFormat::kETC_RGB4:
    case TextureFormat::kETC2_RGB:
      // ETC1 blocks are valid ETC2 blocks with the same meaning, so both formats share one upload.
      return GlFormat{GL_COMPRESSED_RGB8_ETC2, true};
    case TextureFormat::kETC2_RGBA1:
      return GlFormat{GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, true};
    case TextureFormat::kETC2_RGBA8:
      return GlFormat{GL_COMPRESSED_RGBA8_ETC2_EAC, true};
    case TextureFormat::kEAC_R:
      return GlFormat{GL_COMPRESSED_R11_EAC, true};
    case TextureFormat::kEAC_RG:
      return GlFormat{GL_COMPRESSED_RG11_EAC, true};
    case TextureFormat::kEAC_R_SIGNED:
      return GlFormat{GL_COMPRESSED_SIGNED_R11_EAC, true, 0, 0, true};
    case TextureFormat::kEAC_RG_SIGNED:
      return GlFormat{GL_COMPRESSED_SIGNED_RG11_EAC, true, 0, 0, true};
    case TextureFormat::kDXT1:
      // The RGBA variant keeps the transparent texels of DXT1, which the RGB variant would return
      // as opaque.
      return GlFormat{GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, true};
    case TextureFormat::kDXT5:
      return GlFormat{GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, true};
    case TextureFormat::kBC4:
      return GlFormat{GL_COMPRESSED_RED_RGTC1, true};
    case TextureFormat::kBC5:
      return GlFormat{GL_COMPRESSED_RG_RGTC2, true};
    case TextureFormat::kBC7:
      return GlFormat{GL_COMPRESSED_RGBA_BPTC_UNORM, true};
    case TextureFormat::kASTC_RGB_4x4:
    case TextureFormat::kASTC_RGBA_4x4:
      return GlFormat{GL_COMPRESSED_RGBA_ASTC_4x4_KHR, true};
    case TextureFormat::kASTC_RGB_5x5:
    case TextureFormat::kASTC_RGBA_5x5:
      return GlFormat{GL_COMPRESSED_RGBA_ASTC_5x5_KHR, true};
    case TextureFormat::kASTC_RGB_6x6:
    case TextureFormat::kASTC_RGBA_6x6:
      return GlFormat{GL_COMPRESSED_RGBA_ASTC_6x6_KHR, true};
    case TextureFormat::kASTC_RGB_8x8:
    case TextureFormat::kASTC_RGBA_8x8:
      return GlFormat{GL_COMPRESSED_RGBA_ASTC_8x8_KHR, true};
    case TextureFormat::kASTC_RGB_10x10:
    case TextureFormat::kASTC_RGBA_10x10:
      return GlFormat{GL_COMPRESSED_RGBA_ASTC_10x10_KHR, true};
    case TextureFormat::kASTC_RGB_12x12:
    case TextureFormat::kASTC_RGBA_12x12:
      return GlFormat{GL_COMPRESSED_RGBA_ASTC_12x12_KHR, true};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string GlOracleMissing() { return GetContext().missing; }

std::optional<img::Image> GlDecode(TextureFormat format, int width, int height,
                                   std::span<const uint8_t> data) {
  const std::optional<GlFormat> gl = GlFormatOf(format);
  // Asking for the missing reason also creates the context and makes it current, so this must
  // precede the first gl call.
  if (!gl || !GlOracleMissing().empty()) return std::nullopt;
  // The default alignment of 4 would expect padded rows: an RGB24 row of 3 pixels is 9 bytes but
  // would be read as 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // OpenGL wants the exact size of the level, so the count is computed and bytes after it, such as
  // smaller mipmaps, are left out. The data must hold at least this many bytes.
  const size_t bytes = texture::TextureByteCount(format, width, height);
  if (gl->compressed) {
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, gl->internal, width, height, 0,
                           static_cast<GLsizei>(bytes), data.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl->internal), width, height, 0, gl->format,
                 gl->type, data.data());
  }
  img::Image out;
  out.width = width;
  out.height = height;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  out.px.resize(n * 4);
  if (gl->signed_values) {
    // -1..1 as the decoder maps it: round((s + 1) * 127.5), s = v / 1023 exactly.
    std::vector<float> values(n * 4);
    // Read as floats because a read into unsigned bytes would clamp negative values to 0.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, values.data());
    for (size_t i = 0; i < n * 4; ++i) {
      // With v as an integer the mapping below is exact and rounds to nearest: -1023 gives 0, 0
      // gives 128 and 1023 gives 255. Blue and alpha are set to fixed values.
      const long v = std::lround(values[i] * 1023.0);  // back to -1023..1023
      out.px[i] = (i % 4 == 2) ? 0
                  : (i % 4 == 3) ? 255
                                 : static_cast<uint8_t>(((v + 1023) * 255 + 1023) / 2046);
    }
    // OpenGL returns 0 for the absent green channel, which the signed mapping has just turned into
    // 128.
    if (format == TextureFormat::kEAC_R_SIGNED) {
      for (size_t i = 0; i < n; ++i) out.px[i * 4 + 1] = 0;
    }
  } else {
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.px.data());
  }
  // OpenGL holds an error until it is asked for, so this one query covers both the upload and the
  // read. The texture is deleted before either return.
  const GLenum error = glGetError();
  glDeleteTextures(1, &name);
  if (error != GL_NO_ERROR) return std::nullopt;
  return out;
}

}  // namespace texture_test
