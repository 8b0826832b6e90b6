// For tests that unpack writer bundles with our own WebExtract and binary2text.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/log_sink.h"
#include "bundle/unpacker.h"
#include "tests/support/test_support.h"
#include "unity/writer/archive.h"

namespace testsupport {

// Our tools first on PATH while the object lives.
class ToolsOnPath {
 public:
  ToolsOnPath() {
    const char* path = std::getenv("PATH");
    old_ = path ? path : "";
    PrependPath(BinDir());
  }
  ~ToolsOnPath() { SetEnv("PATH", old_); }
  ToolsOnPath(const ToolsOnPath&) = delete;
  ToolsOnPath& operator=(const ToolsOnPath&) = delete;

 private:
  std::string old_;
};

// Writes the bundle as `dir/name` and unpacks it into the new folder
// `dir/name.dumps` as a texture bundle is unpacked for its pictures: keeping its
// resource file when it has one. Returns the dump folder and the copied resource
// file ("" when there is none). The tools must be on PATH (ToolsOnPath).
inline std::pair<std::string, std::string> UnpackKeepingResources(
    const unity::writer::BundleDesc& desc, const std::filesystem::path& dir,
    const std::string& name) {
  const std::filesystem::path file = dir / name;
  unity::writer::WriteBundle(desc, file);
  const std::string dumps = (dir / (name + ".dumps")).string();
  std::filesystem::create_directory(dumps);
  base::UselessReflector quiet;
  const base::Result<bundle::Unpacked> r = bundle::ExtractTextureBundle(file.string(), dumps, quiet);
  EXPECT_TRUE(r) << name;
  if (!r) return {dumps, ""};
  return {dumps, r->resource.value_or("")};
}

}  // namespace testsupport
