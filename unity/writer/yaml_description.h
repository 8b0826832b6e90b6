// Bundle descriptions in YAML, as `makebundle` reads them (the format is
// documented in docs/bundle-writer.md).
#pragma once

#include <filesystem>
#include <string>

#include "unity/writer/archive.h"

namespace YAML {
class Node;
}

namespace unity::writer {

// Reads a description; relative `!file` paths are taken from base_dir.
// Throws WriterError naming the offending key for anything it cannot use.
BundleDesc ParseDescription(const YAML::Node& root, const std::filesystem::path& base_dir);
BundleDesc LoadDescription(const std::filesystem::path& yaml_file);

}  // namespace unity::writer
