// Helpers shared by the test binaries: where the project and its tools are,
// where the shared fixtures beside the project are, and scratch folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace testsupport {

inline std::filesystem::path SourceDir() { return VREN_SOURCE_DIR; }
inline std::filesystem::path BinDir() { return VREN_BIN_DIR; }

// The folder `shared/` beside the project (real Unity bundles, reference scripts),
// or nothing on a user's fresh clone, where it does not exist.
inline std::optional<std::filesystem::path> SharedDir() {
  auto p = SourceDir().parent_path() / "shared";
  if (std::filesystem::is_directory(p)) return std::filesystem::canonical(p);
  return std::nullopt;
}

// Debian's python3 with Pillow (python3-pil), for the reference scripts.
inline std::string ReferencePython() { return "/usr/bin/python3"; }

// A fresh empty folder, removed when the object goes away.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("vren-test-" + std::to_string(rd()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport

// Skips the current test, with a clear message, when ../shared is absent.
#define REQUIRE_SHARED_DIR(var)                                                      \
  auto var##_opt = ::testsupport::SharedDir();                                       \
  if (!var##_opt) GTEST_SKIP() << "../shared is absent (a fresh clone has none): "   \
                                  "real Unity bundles and reference scripts skipped"; \
  const std::filesystem::path var = *var##_opt
