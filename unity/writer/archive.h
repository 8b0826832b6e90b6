// Writing a UnityFS archive (an AssetBundle file) around a SerializedFile.
//
// The archive holds the CAB file (flag 4) and any files beside it such as a
// `.resS` (flag 0), concatenated in one data stream that is cut into blocks:
// none, LZ4 (128 KiB blocks, like Unity) or LZMA (one block). The block and
// file table follows the header, LZ4-compressed unless the data is stored
// uncompressed; format 7 pads the header to 16 bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "unity/writer/serialized_file.h"

namespace unity::writer {

enum class Compression { kNone = 0, kLzma = 1, kLz4 = 2, kLz4Hc = 3 };

struct ExtraFile {
  std::string name;  // e.g. "CAB-<hash>.resS"
  std::shared_ptr<const std::vector<uint8_t>> bytes;
};

struct BundleDesc {
  uint32_t format = 6;         // 6 or 7
  std::string unity_revision;  // "" : the SerializedFile's Unity version
  Compression compression = Compression::kLz4;
  std::string cab_name;                // "" : "CAB-" and 32 hex digits derived from bundle_name
  std::string bundle_name = "bundle";  // names the default CAB and the AssetBundle
  SerializedFileDesc file;
  std::vector<ExtraFile> extra_files;
};

// "CAB-" followed by 32 lowercase hex digits derived from a name.
std::string CabNameFor(const std::string& bundle_name);

// The name of the CAB file that desc gives (cab_name or its default).
std::string CabName(const BundleDesc& desc);

// The archive's bytes; throws WriterError.
std::vector<uint8_t> BuildBundle(const BundleDesc& desc);

// Builds the archive and writes it to path (replacing any file there).
void WriteBundle(const BundleDesc& desc, const std::filesystem::path& path);

// The archive around already built files: the first is the serialized file.
struct ArchiveFile {
  std::string name;
  uint32_t flags = 0;  // 4: serialized file
  std::shared_ptr<const std::vector<uint8_t>> bytes;
};
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveFile>& entries, uint32_t format,
                                  const std::string& unity_revision, Compression compression);

}  // namespace unity::writer
