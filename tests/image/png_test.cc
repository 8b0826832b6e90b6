// PNG decoding of every colour type and depth, encoding, safe saving, bad input.
#include <gtest/gtest.h>

#include <random>

#include <cstring>
#include <fstream>

#include <spng.h>
#include <zlib.h>

#include "base/parallel_for.h"
#include "image/image.h"
#include "image/png_options.h"
#include "tests/image/test_images.h"
#include "tests/support/test_support.h"

namespace {

using img::Image;
using img::ImageError;
using img::Mode;
using img::Rgba;
using imgtest::AllPixels;
using imgtest::RawPng;

void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FolderNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ImagePng, RoundTripKeepsEveryByte) {
  // Transparent pixels keep their colours; sizes that exercise odd row lengths.
  for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {37, 19}, {300, 7}}) {
    Image im = imgtest::RandomImage(w, h, w * 31 + h, {0, 1, 128, 255});
    img::Picture back = img::DecodePng(img::EncodePng(im));
    EXPECT_EQ(back.mode, Mode::RGBA);
    EXPECT_EQ(img::ToRgba(back), im) << w << "x" << h;
  }
  EXPECT_THROW(img::EncodePng(img::Create(0, 3)), ImageError);
}

void Put(Image& im, int x, int y, Rgba c) {
  uint8_t* p = im.Row(y) + size_t(x) * 4;
  p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

// The joined IDAT data of a PNG written by EncodePng.
std::vector<uint8_t> IdatData(std::span<const uint8_t> png) {
  std::vector<uint8_t> z;
  for (size_t pos = 8; pos + 12 <= png.size();) {
    const size_t len = size_t{png[pos]} << 24 | size_t{png[pos + 1]} << 16 |
                       size_t{png[pos + 2]} << 8 | png[pos + 3];
    if (std::memcmp(&png[pos + 4], "IDAT", 4) == 0) {
      z.insert(z.end(), png.begin() + pos + 8, png.begin() + pos + 8 + len);
    }
    pos += len + 12;
  }
  return z;
}

// Decodes with libspng (which checks the Adler-32 through zlib) to RGBA bytes.
std::vector<uint8_t> SpngRgba(std::span<const uint8_t> png) {
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), &spng_ctx_free);
  std::vector<uint8_t> out;
  size_t size = 0;
  if (spng_set_png_buffer(ctx.get(), png.data(), png.size()) != 0 ||
      spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) {
    return out;
  }
  out.resize(size);
  if (spng_decode_image(ctx.get(), out.data(), size, SPNG_FMT_RGBA8, 0) != 0) out.clear();
  return out;
}

TEST(ImagePng, TwoPartDeflateRoundTripsWithEveryDecoder) {
  // Forced through the two-thread path from the smallest sizes up: the join falls
  // after different rows and inside or between blocks; random rows give stored
  // blocks, smooth rows Huffman-coded ones.
  std::vector<std::pair<int, int>> sizes = {{1, 2}, {2, 2}, {1, 3}, {5, 7}, {64, 64}, {301, 203}};
  for (int h = 2; h <= 40; h += 3) sizes.push_back({17, h});
  for (auto [w, h] : sizes) {
    for (bool smooth : {false, true}) {
      Image im = imgtest::RandomImage(w, h, w * 7 + h, {0, 255, 77});
      if (smooth) {
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x)
            Put(im, x, y, {uint8_t(x), uint8_t(y * 3), uint8_t(x + y), 255});
        }
      }
      const std::string what =
          std::to_string(w) + "x" + std::to_string(h) + (smooth ? " smooth" : "");
      const img::Bytes png = img::EncodePng(im, 6, 2, 0);
      EXPECT_NE(png, img::EncodePng(im, 6, 1)) << what << ": not joined from two parts";
      EXPECT_EQ(img::ToRgba(img::DecodePng(png)), im) << what;
      const std::vector<uint8_t> rgba = SpngRgba(png);
      EXPECT_TRUE(rgba.size() == im.px.size() &&
                  std::memcmp(rgba.data(), im.px.data(), rgba.size()) == 0)
          << what << ": libspng";
      const std::vector<uint8_t> z = IdatData(png);
      std::vector<uint8_t> rows(size_t(w * 4 + 1) * h + 1);
      uLongf n = static_cast<uLongf>(rows.size());
      EXPECT_EQ(uncompress(rows.data(), &n, z.data(), static_cast<uLong>(z.size())), Z_OK) << what;
      EXPECT_EQ(n, rows.size() - 1) << what;
    }
  }
}

TEST(ImagePng, LargeImagesKeepTheirBytesAndNearlyTheirSize) {
  // Over the two-part threshold by default; the join costs little size.
  Image im = img::Create(1100, 1000);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      Put(im, x, y, {uint8_t(x ^ (y >> 2)), uint8_t(y), uint8_t((x * y) >> 6), uint8_t(x + y)});
    }
  }
  const img::Bytes two = img::EncodePng(im);
  const img::Bytes one = img::EncodePng(im, 6, 1);
  EXPECT_NE(two, one) << "not joined from two parts";
  // The bytes do not depend on the threads the process may use: the window (two
  // threads a picture) and the commands' workers (one each) write the same files.
  const int threads = base::MaxThreads();
  for (int allowed : {1, 2}) {
    base::SetMaxThreads(allowed);
    EXPECT_EQ(img::EncodePng(im), two) << allowed << " thread(s)";
  }
  base::SetMaxThreads(threads);
  EXPECT_EQ(img::ToRgba(img::DecodePng(two)), im);
  const std::vector<uint8_t> rgba = SpngRgba(two);
  EXPECT_TRUE(rgba.size() == im.px.size() &&
              std::memcmp(rgba.data(), im.px.data(), rgba.size()) == 0);
  EXPECT_LT(double(two.size()), double(one.size()) * 1.02) << one.size() << " -> " << two.size();
}

TEST(ImagePng, DecodesEachColourTypeAndDepth) {
  struct Case {
    const char* what;
    RawPng png;
    Mode mode;
    std::vector<Rgba> want;
  };
  auto raw = [](int w, int depth, int ct, std::vector<uint16_t> s) {
    RawPng p;
    p.w = w, p.h = 1, p.depth = depth, p.color_type = ct, p.samples = std::move(s);
    return p;
  };
  RawPng pal = raw(4, 4, 3, {0, 1, 2, 9});
  pal.plte = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  pal.trns = {255, 0};
  RawPng pal_alpha = raw(2, 8, 3, {0, 1});
  pal_alpha.plte = {10, 20, 30, 40, 50, 60};
  pal_alpha.trns = {128};
  RawPng key = raw(2, 16, 2, {0x1234, 0x5678, 0x9abc, 0x0100, 0x0200, 0x0300});
  key.trns = {0, 1, 0, 2, 0, 3};  // compared by low byte with the high bytes
  RawPng grey_key = raw(2, 8, 0, {7, 8});
  grey_key.trns = {0, 8};
  Case cases[] = {
      {"grey 1", raw(3, 1, 0, {0, 1, 1}), Mode::One, {{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}},
      {"grey 2", raw(4, 2, 0, {0, 1, 2, 3}), Mode::L,
       {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}},
      {"grey 4", raw(2, 4, 0, {1, 15}), Mode::L, {{17, 17, 17, 255}, {255, 255, 255, 255}}},
      {"grey 8 + key", grey_key, Mode::L, {{7, 7, 7, 255}, {8, 8, 8, 0}}},
      {"grey 16", raw(2, 16, 0, {200, 0xffff}), Mode::I, {{200, 200, 200, 255}, {255, 255, 255, 255}}},
      {"RGB 16 + key: high bytes", key, Mode::RGB, {{0x12, 0x56, 0x9a, 255}, {1, 2, 3, 0}}},
      {"palette 4 + tRNS index + index past the palette", pal, Mode::P,
       {{255, 0, 0, 255}, {0, 255, 0, 0}, {0, 0, 255, 255}, {9, 9, 9, 255}}},
      {"palette 8 + tRNS alphas", pal_alpha, Mode::P, {{10, 20, 30, 128}, {40, 50, 60, 255}}},
      {"grey+alpha 16 opens as RGBA", raw(1, 16, 4, {0xabcd, 0x1234}), Mode::RGBA, {{0xab, 0xab, 0xab, 0x12}}},
      {"RGBA 16", raw(1, 16, 6, {0x0102, 0x0304, 0x0506, 0x0708}), Mode::RGBA, {{1, 3, 5, 7}}},
  };
  for (Case& c : cases) {
    img::Picture pic = img::DecodePng(c.png.Encode());
    EXPECT_EQ(pic.mode, c.mode) << c.what;
    EXPECT_EQ(AllPixels(img::ToRgba(pic)), c.want) << c.what;
    c.png.interlaced = true;
    EXPECT_EQ(AllPixels(img::ToRgba(img::DecodePng(c.png.Encode()))), c.want) << c.what << ", interlaced";
  }
}

TEST(ImagePng, InterlacedEqualsPlain) {
  RawPng p;
  p.w = 13, p.h = 11, p.depth = 8, p.color_type = 6;
  Image im = imgtest::RandomImage(13, 11, 5);
  p.samples.assign(im.px.begin(), im.px.end());
  p.interlaced = true;
  EXPECT_EQ(img::ToRgba(img::DecodePng(p.Encode())), im);
}

TEST(ImagePng, EveryRowFilterInEveryByteWidth) {
  // 8-bit rows of 1 to 4 bytes per pixel, each filter type on several rows, the
  // stream split over several IDAT chunks; an unfiltered single chunk is the baseline.
  std::mt19937 rng(3);
  for (int color_type : {0, 4, 2, 6, 3}) {
    RawPng p;
    p.w = 37, p.h = 15, p.depth = 8, p.color_type = color_type;
    if (color_type == 3) p.plte.assign(256 * 3, 9);
    p.samples.resize(static_cast<size_t>(p.w) * p.h * p.Channels());
    for (auto& v : p.samples) v = static_cast<uint16_t>(rng() % 256);
    const img::Picture plain = img::DecodePng(p.Encode());
    p.filters = {0, 1, 2, 3, 4, 4, 3, 1, 2};
    p.idat_parts = 3;
    const img::Picture filtered = img::DecodePng(p.Encode());
    EXPECT_EQ(filtered.data, plain.data) << "colour type " << color_type;
    EXPECT_EQ(filtered.mode, plain.mode);
  }
}

TEST(ImagePng, BadInputThrows) {
  RawPng p;
  p.w = 2, p.h = 2, p.depth = 8, p.color_type = 6;
  p.samples.assign(16, 7);
  const std::vector<uint8_t> good = p.Encode();
  ASSERT_NO_THROW(img::DecodePng(good));
  EXPECT_THROW(img::DecodePng(std::vector<uint8_t>{}), ImageError);
  const std::string text = "GIF89a, or anything else that is no PNG";
  EXPECT_THROW(img::DecodePng({reinterpret_cast<const uint8_t*>(text.data()), text.size()}),
               ImageError);
  // Cut anywhere before the image data ends (the reference, too, accepts a file that
  // ends right after the image data, without the last checksum and end chunk).
  for (size_t n = 0; n + 16 < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    EXPECT_THROW(img::DecodePng(cut), ImageError) << "cut at " << n;
  }
  // The image data's checksum is not checked (nor is it by the reference).
  std::vector<uint8_t> idat_crc = good;
  idat_crc[good.size() - 13] ^= 1;
  EXPECT_EQ(img::DecodePng(idat_crc).data, img::DecodePng(good).data);
  // Image data that inflates to fewer or more bytes than the rows need.
  for (int dh : {-1, 1}) {
    RawPng q = p;
    q.h += dh;
    q.samples.assign(static_cast<size_t>(q.w) * q.h * 4, 7);
    std::vector<uint8_t> b = q.Encode();
    std::vector<uint8_t> mixed(good.begin(), good.begin() + 33);  // signature and header
    mixed.insert(mixed.end(), b.begin() + 33, b.end());           // the other image data
    if (dh < 0) {
      EXPECT_THROW(img::DecodePng(mixed), ImageError);
    } else {
      EXPECT_NO_THROW(img::DecodePng(mixed));  // extra data after the last row is ignored
    }
  }
  // A broken header checksum.
  std::vector<uint8_t> crc = good;
  crc[29] ^= 1;
  EXPECT_THROW(img::DecodePng(crc), ImageError);
  // Sizes whose pixels would not fit in memory, with a valid header and little data.
  // Past the picture budget by a side: refused by its size too.
  for (auto [w, h] : {std::pair{100000, 100000}, {0x7fffffff, 1}, {1, 0x7fffffff}, {16385, 1},
                      {1, 16385}}) {
    RawPng big;
    big.w = w, big.h = h, big.depth = 8, big.color_type = 6;
    big.h = 0;  // no samples; the header gets the real height below
    std::vector<uint8_t> bytes = big.Encode();
    for (int i = 0; i < 4; ++i) bytes[20 + i] = static_cast<uint8_t>(static_cast<uint32_t>(h) >> (24 - 8 * i));
    uint32_t c = static_cast<uint32_t>(crc32(0, bytes.data() + 12, 17));
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<uint8_t>(c >> (24 - 8 * i));
    try {
      img::DecodePng(bytes);
      ADD_FAILURE() << w << "x" << h << " decoded";
    } catch (const ImageError& e) {
      if (w <= 100000 && h <= 100000) {  // the larger ones overflow the PNG library first
        EXPECT_NE(std::string(e.what()).find("pixels is past the budget"), std::string::npos)
            << e.what();
      }
    }
  }
  // A palette image without a palette.
  RawPng nopal;
  nopal.w = 1, nopal.h = 1, nopal.depth = 8, nopal.color_type = 3, nopal.samples = {0};
  EXPECT_THROW(img::DecodePng(nopal.Encode()), ImageError);
}

TEST(ImagePng, LoadReportsMissingAndForeignFiles) {
  testsupport::TempDir dir;
  EXPECT_THROW(img::LoadRgba(dir.path() / "missing.png"), ImageError);
  EXPECT_THROW(img::LoadRgba(dir.path()), ImageError);  // a folder
  WriteFile(dir.path() / "text.png", {'h', 'e', 'l', 'l', 'o'});
  try {
    img::LoadRgba(dir.path() / "text.png");
    FAIL() << "no error";
  } catch (const ImageError& e) {
    EXPECT_NE(std::string(e.what()).find("text.png"), std::string::npos) << e.what();
  }
}

TEST(ImagePng, SaveReplacesAtomically) {
  testsupport::TempDir dir;
  const auto target = dir.path() / "out.png";
  Image a = imgtest::RandomImage(5, 4, 1), b = imgtest::RandomImage(6, 2, 2);
  img::SavePng(a, target);
  EXPECT_EQ(img::LoadRgba(target), a);
  img::SavePng(b, target);  // an existing file is replaced
  EXPECT_EQ(img::LoadRgba(target), b);
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"out.png"});

  // Failures leave the old file (or nothing) and no temporary files behind.
  EXPECT_THROW(img::SavePng(img::Create(0, 0), target), ImageError);
  EXPECT_THROW(img::SavePng(a, dir.path() / "no-such-folder" / "x.png"), ImageError);
  std::filesystem::create_directory(dir.path() / "sub");
  EXPECT_THROW(img::SavePng(a, dir.path() / "sub"), ImageError);  // a folder is in the way
  EXPECT_EQ(img::LoadRgba(target), b);
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"out.png", "sub"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
}

}  // namespace
