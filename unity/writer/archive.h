// Writing a UnityFS archive (an AssetBundle file) around a SerializedFile.
//
// The archive holds the CAB file (flag 4) and any files beside it such as a
// `.resS` (flag 0), concatenated in one data stream that is cut into blocks:
// none, LZ4 or LZ4HC (128 KiB blocks, like Unity) or LZMA (one block). The block
// and file table follows the header, LZ4HC-compressed unless the data is stored
// uncompressed; formats 7 and 8 pad the header to 16 bytes, and with the archive
// flag 0x200 the data blocks start at a multiple of 16 after the table too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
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
  uint32_t format = 6;  // 6, 7 or 8
  // Archive flag 0x200: the data blocks start at a multiple of 16 bytes after the
  // block table. Unset: set from format 8 on, as Unity writes those.
  std::optional<bool> pad_block_info;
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
                                  const std::string& unity_revision, Compression compression,
                                  bool pad_block_info = false);

// Whether desc's archive gets the flag 0x200 (pad_block_info or its default).
bool PadsBlockInfo(const BundleDesc& desc);

}  // namespace unity::writer
