#include <fcntl.h>
#include <spng.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "image/image.h"
#include "image/internal.h"

namespace img {
namespace {

struct CtxDeleter {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

[[noreturn]] void Fail(const char* what, int err) {
  throw ImageError(std::string("PNG encode: ") + what + ": " + spng_strerror(err));
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& image) {
  if (image.width < 1 || image.height < 1) {
    throw ImageError("PNG encode: an image of " + std::to_string(image.width) + "x" +
                     std::to_string(image.height) + " pixels cannot be written as PNG");
  }
  std::unique_ptr<spng_ctx, CtxDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) throw ImageError("PNG encode: out of memory");
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(image.width);
  ihdr.height = static_cast<uint32_t>(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int e = spng_set_ihdr(ctx.get(), &ihdr)) Fail("header", e);
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 6);
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);
  if (int e = spng_encode_image(ctx.get(), image.px.data(), image.px.size(), SPNG_FMT_PNG,
                                SPNG_ENCODE_FINALIZE)) {
    Fail("image", e);
  }
  size_t len = 0;
  int err = 0;
  void* buf = spng_get_png_buffer(ctx.get(), &len, &err);
  if (!buf) Fail("buffer", err);
  std::vector<uint8_t> out(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + len);
  std::free(buf);
  return out;
}

void SavePng(const Image& image, const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = EncodePng(image);
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  // A fresh name beside the target: rename() within one folder replaces atomically.
  std::random_device rd;
  std::filesystem::path tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tmp = dir / ("." + path.filename().string() + ".tmp" + std::to_string(rd()));
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) {
      throw ImageError("cannot write " + path.string() + ": " + std::strerror(errno));
    }
  }
  auto fail = [&](const char* what) {
    int e = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    throw ImageError("cannot write " + path.string() + " (" + what + "): " + std::strerror(e));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) fail("sync");
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw ImageError("cannot write " + path.string() + " (close): " + std::strerror(e));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw ImageError("cannot write " + path.string() + " (rename): " + std::strerror(e));
  }
}

}  // namespace img
