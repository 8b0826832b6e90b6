/*
 * Encodes an RGBA picture to a PNG in memory, then writes it to a temporary file and renames that
 * to the target. The disk is not touched until the encode has succeeded. Encoder errors and failed
 * writes end in Fail, which throws img::ImageError with the target's path.
 */
#include "painting/core/save.h"

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace painting {

namespace {

struct CtxDeleter {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what) {
  throw img::ImageError("cannot write " + file.string() + ": " + what);
}

void Check(int err, const std::filesystem::path& file) {
  if (err != 0) Fail(file, spng_strerror(err));
}

}  // namespace

void SaveGroupPicture(const img::Image& picture, const std::filesystem::path& file) {
  // Four bytes per pixel: 100 x 50 needs exactly 20000. Widening the width first makes the whole
  // product size_t, so it does not overflow int.
  if (picture.width < 1 || picture.height < 1 ||
      picture.px.size() != static_cast<size_t>(picture.width) * picture.height * 4) {
    Fail(file, "no picture to write");
  }
  std::unique_ptr<spng_ctx, CtxDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) Fail(file, "out of memory");
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(picture.width);
  ihdr.height = static_cast<uint32_t>(picture.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  Check(spng_set_ihdr(ctx.get(), &ihdr), file);
  Check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1), file);
  // Level 2 with the "up" filter on every row: several times faster than level 6
  // with a filter chosen per row, for files some 15 % larger.
  Check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 2), file);
  Check(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP), file);
  Check(spng_encode_image(ctx.get(), picture.px.data(), picture.px.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE),
        file);
  size_t len = 0;
  int err = 0;
  // The caller owns the encoded buffer and releases it with free; the context does not. Check
  // ignores code 0, so a null buffer without an error code is reported as SPNG_EINTERNAL.
  std::unique_ptr<void, FreeDeleter> png(spng_get_png_buffer(ctx.get(), &len, &err));
  if (!png) Check(err ? err : SPNG_EINTERNAL, file);

  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
  if (!std::filesystem::is_directory(dir)) Fail(file, "no such folder");
  // Staying in the target's folder keeps the rename within one filesystem; the random suffix keeps
  // two saves from sharing a temporary name.
  const std::filesystem::path tmp =
      dir / ("." + file.filename().string() + ".tmp" + std::to_string(std::random_device{}()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(png.get()), static_cast<std::streamsize>(len));
    out.close();
    // Tested after close, because buffered bytes may reach the disk only then; a failed open shows
    // up here too.
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      Fail(file, "write failed");
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    // A second error code, so that ec still holds the rename's reason for the message.
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    Fail(file, ec.message());
  }
}

}  // namespace painting
