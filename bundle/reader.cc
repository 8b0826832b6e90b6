#include "bundle/reader.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/data_error.h"
#include "base/file_io.h"
#include "base/large_buffer.h"
#include "base/path_text.h"
#include "unity/archive.h"
#include "unity/serialized_file.h"
#include "unity/text_dump.h"

namespace bundle {

namespace {

// The largest file that can hold an archive within the engine's limits: its data
// (LZ4 may grow incompressible blocks by a little), its block table and headers.
constexpr uint64_t kMaxArchiveFile = unity::ArchiveLimits{}.max_total_size +
                                     unity::ArchiveLimits{}.max_total_size / 64 +
                                     unity::ArchiveLimits{}.max_block_table + (uint64_t{1} << 20);

// The bundle's archive, decoded; nothing when it does not read as one, for any
// reason (where WebExtract fails and names no folder). Only a regular file (links
// followed) is opened: a named pipe would wait for a writer for ever, a device such
// as /dev/zero would be read until memory runs out. A file larger than any archive
// within the limits is refused before it is read.
std::optional<unity::ArchiveData> OpenArchive(const std::string& path) {
  const std::filesystem::path file = base::PathFromUtf8(path);
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (status.type() != std::filesystem::file_type::regular) return std::nullopt;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxArchiveFile) return std::nullopt;
  try {
    return unity::ReadArchiveData(unity::ReadFile(file).span());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The serialized file's text as binary2text writes it; nothing, with `why`, when
// binary2text would fail on it and write no text dump.
std::optional<base::LargeBuffer> TextOf(std::span<const uint8_t> serialized, std::string& why) {
  try {
    return unity::TextDumpBuffer(unity::ParseSerializedFile(base::LargeBuffer::Copy(serialized)));
  } catch (const std::exception& e) {
    why = e.what();
    return std::nullopt;
  }
}

}  // namespace

base::Result<Unpacked> BuiltinReader::Unpack(const std::string& ABPath,
                                             const std::string& cacheSavePath,
                                             base::LogSink& Reflect, Resource want) const {
  Reflect.Clear();
  const std::optional<unity::ArchiveData> archive = OpenArchive(ABPath);
  Reflect.AppendText("Unpacking AssetBundle...\n");
  if (!archive) return base::Fail(base::Code::kNotABundle, kUnreadableBundle);
  // The files an unpacked folder would hold, in the archive's order: the last one
  // of each kind counts.
  const unity::ArchiveEntry* cab = nullptr;
  const unity::ArchiveEntry* resource = nullptr;
  for (const unity::ArchiveEntry& e : archive->archive.entries) {
    const std::string suffix = FileSuffix(e.name);
    if (suffix.empty()) cab = &e;
    if (suffix == ".resS") resource = &e;
  }
  if (want == Resource::kRequire && !resource) {
    if (archive->archive.entries.empty()) {
      throw base::DataError("the bundle holds no file: " + ABPath);
    }
    return base::Fail(base::Code::kWrongBundle, kNoResourceFile);
  }

  Reflect.AppendText("Reading unpacked CAB File...\n");
  if (!cab) throw base::DataError("the bundle holds no serialized file: " + ABPath);
  std::string why;
  const std::optional<base::LargeBuffer> text = TextOf(archive->EntryBytes(*cab), why);

  Reflect.AppendText("Spliting AssetBundle data...\n");
  if (!text) {
    throw base::DataError("the serialized file " + cab->name + " of " + ABPath +
                          " does not read: " + why);
  }
  Reflect.AppendText("Creating cache files...\n");
  SplitText(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
            cacheSavePath, ABPath + " (" + cab->name + ")");

  if (want == Resource::kIgnore || !resource) return Unpacked{};
  std::string copy = cacheSavePath + "/" + resource->name;
  try {
    base::WriteFile(base::PathFromUtf8(copy), archive->EntryBytes(*resource));
  } catch (const base::IoError& e) {
    throw base::DataError(e.what());
  }
  return Unpacked{std::move(copy)};
}

base::Result<Unpacked> ToolReader::Unpack(const std::string& ABPath,
                                          const std::string& cacheSavePath, base::LogSink& Reflect,
                                          Resource resource) const {
  switch (resource) {
    case Resource::kIgnore:
      return bundle::ExtractAssetBundle(ABPath, cacheSavePath, Reflect, kTextAsset);
    case Resource::kRequire:
      return bundle::ExtractAssetBundle(ABPath, cacheSavePath, Reflect, kTexture2D);
    case Resource::kCopyIfAny:
      break;
  }
  return bundle::ExtractTextureBundle(ABPath, cacheSavePath, Reflect);
}

std::optional<ReaderChoice> ReaderChoiceFromName(std::string_view name) {
  if (name == kBuiltinName) return ReaderChoice::kBuiltin;
  if (name == kToolsName) return ReaderChoice::kTools;
  return std::nullopt;
}

}  // namespace bundle
