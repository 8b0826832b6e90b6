// Where bundles are read: one interface, two readers that leave the same object
// dumps behind.
//
// Every analysis gets the reader it is to use from its caller, as an argument,
// and goes through it for each bundle it opens; none knows which reader it has.
// - ToolReader runs the external tools `WebExtract` and `binary2text`, found in
//   the working folder and then on PATH (unpacker.h). A user may put other tools
//   of those names there.
// - BuiltinReader reads the bundle in this process with the bundle engine (unity/):
//   no program is started, no text dump file is written and no `<bundle>_data`
//   folder made beside the bundle. The serialized file's text is built in memory,
//   exactly as our binary2text writes it, and split with the same rules into the
//   same object dumps, written into the cache folder; in Texture2D mode the
//   resource file's bytes are written there under its own name.
//
// Both readers write the same log texts for the same bundle (those of
// ExtractAssetBundle), give up on the same bundles and throw base::DataError for
// the same faults. The built-in reader, having no folder to walk, takes the files
// of the bundle in the order its archive lists them where several would qualify
// (the last file without suffix is the serialized file, the last ".resS" the
// resource file); a folder walk takes them in the order the file system lists
// them, which is the archive's own wherever the bundle holds one of each.
//
// Thread safety: both readers hold no state; one reader may serve any number of
// threads at once, as long as each call has cache folders and a log of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/log_sink.h"
#include "bundle/unpacker.h"

namespace bundle {

class Reader {
 public:
  virtual ~Reader() = default;

  // Unpacks the bundle at ABPath into object dumps in cacheSavePath, with the log
  // texts, results, giving up and errors of bundle::ExtractAssetBundle.
  base::Result<Unpacked> ExtractAssetBundle(const std::string& ABPath,
                                            const std::string& cacheSavePath,
                                            base::LogSink& Reflect, std::string_view Mode) const {
    return Unpack(ABPath, cacheSavePath, Reflect,
                  Mode == kTexture2D ? Resource::kRequire : Resource::kIgnore);
  }

  // One unpacking for a texture bundle's pictures, as bundle::ExtractTextureBundle:
  // the copied ".resS" file's path when the bundle has one.
  base::Result<Unpacked> ExtractTextureBundle(const std::string& ABPath,
                                              const std::string& cacheSavePath,
                                              base::LogSink& Reflect) const {
    return Unpack(ABPath, cacheSavePath, Reflect, Resource::kCopyIfAny);
  }

 protected:
  // What an unpacking does with the bundle's ".resS" file: nothing (TextAsset mode),
  // give up without one (Texture2D mode), or copy it where there is one (a texture
  // bundle's one run).
  enum class Resource { kIgnore, kRequire, kCopyIfAny };

 private:
  virtual base::Result<Unpacked> Unpack(const std::string& ABPath,
                                        const std::string& cacheSavePath, base::LogSink& Reflect,
                                        Resource resource) const = 0;
};

// Reads bundles by running `WebExtract` and `binary2text` (unpacker.h).
class ToolReader final : public Reader {
 private:
  base::Result<Unpacked> Unpack(const std::string& ABPath, const std::string& cacheSavePath,
                                base::LogSink& Reflect, Resource resource) const override;
};

// Reads bundles in this process with the bundle engine.
class BuiltinReader final : public Reader {
 private:
  base::Result<Unpacked> Unpack(const std::string& ABPath, const std::string& cacheSavePath,
                                base::LogSink& Reflect, Resource resource) const override;
};

// The readers by the names the settings and the command line use for them.
enum class ReaderChoice { kBuiltin, kTools };
inline constexpr std::string_view kBuiltinName = "builtin";
inline constexpr std::string_view kToolsName = "tools";

// "builtin" or "tools" as a choice; nothing for any other text.
std::optional<ReaderChoice> ReaderChoiceFromName(std::string_view name);

// Both readers, one of each, for whoever chooses between them.
struct Readers {
  ToolReader tools;
  BuiltinReader builtin;
  const Reader& Get(ReaderChoice choice) const {
    return choice == ReaderChoice::kTools ? static_cast<const Reader&>(tools) : builtin;
  }
};

}  // namespace bundle
