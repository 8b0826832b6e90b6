// Bundles for the face tab's tests, built with the bundle writer and read back
// through our own WebExtract and binary2text (found first on PATH).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/log_sink.h"
#include "texture/texture.h"
#include "image/image.h"
#include "tests/support/string_log.h"
#include "tests/support/test_support.h"
#include "unity/writer/painting_bundles.h"

namespace face_test {

// A log sink that keeps what it is given, starting lines as the tabs' logs do.
struct StringLog : testsupport::StringLog {
  StringLog() : testsupport::StringLog("", /*knows_line_start=*/true) {}
};

constexpr const char* kUnpacked =
    "Unpacking AssetBundle...\nReading unpacked CAB File...\nSpliting AssetBundle data...\n"
    "Creating cache files...\n";

namespace fs = std::filesystem;
namespace uw = unity::writer;

// Puts the bin folder (our WebExtract and binary2text) first on PATH.
inline bool ToolsOnPath() {
  if (!fs::exists(testsupport::BinProgram("WebExtract")) ||
      !fs::exists(testsupport::BinProgram("binary2text"))) {
    return false;
  }
  const std::string bin = testsupport::BinDir().string();
  const char* path = std::getenv("PATH");
  const std::string now = path ? path : "";
  if (now.rfind(bin + testsupport::kPathSeparator, 0) != 0) testsupport::PrependPath(bin);
  return true;
}

#define REQUIRE_TOOLS() \
  if (!::face_test::ToolsOnPath()) GTEST_SKIP() << "WebExtract/binary2text not built"

// A painting whose root "hero" has the given children (anchors, pivot 0.5).
inline uw::PaintingBundle Painting(uw::Vec2 root_size, std::vector<uw::PaintingNode> children) {
  uw::PaintingBundle p;
  p.name = "painting/hero";
  p.root = {.name = "hero", .size_delta = root_size};
  p.root.children = std::move(children);
  return p;
}

// The "face" node anchored and pivoted at its parent's bottom-left corner, so that
// `at` is its bottom-left corner in the painting.
inline uw::PaintingNode CornerFace(uw::Vec2 at, uw::Vec2 size) {
  return {.name = "face",
          .anchor_min = {0, 0},
          .anchor_max = {0, 0},
          .pivot = {0, 0},
          .anchored_position = at,
          .size_delta = size};
}

inline void WritePainting(const uw::PaintingBundle& p, const fs::path& file) {
  uw::WriteBundle(uw::DescribePainting(p).desc, file);
}

// Random bytes: pixels for RGBA32, or valid ETC2 RGBA8 blocks (every bit pattern
// decodes).
inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// One texture of the face bundle.
inline uw::TextureSpec Texture(const std::string& name, int w, int h, uw::TextureFormat format,
                               bool streamed, uint32_t seed) {
  const size_t n = format == uw::TextureFormat::kRGBA32 ? static_cast<size_t>(w) * h * 4
                                                        : static_cast<size_t>(w) * h;
  return {.name = name,
          .width = w,
          .height = h,
          .format = format,
          .bytes = std::make_shared<const std::vector<uint8_t>>(RandomBytes(n, seed)),
          .streamed = streamed};
}

inline uw::SpriteSpec Sprite(const std::string& name, size_t texture, uw::Rect box) {
  return {
      .name = name, .rect = {0, 0, box.width, box.height}, .texture_rect = box, .texture = texture};
}

inline void WriteFaces(const uw::TextureBundle& b, const fs::path& file) {
  uw::WriteBundle(uw::DescribeTextureBundle(b).desc, file);
}

// A texture's pixels as the reader decodes them, rows in stored order.
inline img::Image Pixels(const uw::TextureSpec& t) {
  if (t.format == uw::TextureFormat::kRGBA32) return img::FromRaw(t.width, t.height, *t.bytes);
  return texture::DecodeTexture(texture::TextureFormat::kETC2_RGBA8, t.width, t.height, *t.bytes);
}

}  // namespace face_test
