// Unpacking a bundle into a folder of object dumps.
//
// ExtractAssetBundle runs the external tools `WebExtract` (unpacks the bundle into
// a folder and prints "creating folder '<folder>'") and `binary2text` (writes the
// serialized file found there as `<file>.txt`), splits that text dump into one
// object dump per object (`<cacheSavePath>/<PathID>.txt`, see dump.h) and removes
// the unpacked folder.
//
// Each tool is started by its bare name: an executable of that name in the working
// folder first, otherwise the first one on PATH. Its one argument reaches it as one
// argv entry (no shell). Its standard output is read to the end as a stream, line by
// line, keeping only what is needed (the first "creating folder" line), so a tool
// that prints without end costs no memory; its standard error is left alone, its
// exit status ignored. A tool that cannot be started counts as one that printed
// nothing and wrote nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/data_error.h"
#include "base/failure.h"
#include "base/log_sink.h"

namespace bundle {

// The unpack modes. Any mode other than kTexture2D behaves as kTextAsset.
inline constexpr std::string_view kTextAsset = "TextAsset";
inline constexpr std::string_view kTexture2D = "Texture2D";

// What an unpacking that did not give up leaves besides the object dumps.
struct Unpacked {
  // The copy of the bundle's ".resS" file in the cache folder (its path); none in
  // TextAsset mode, and for a texture bundle's one run when the bundle has none.
  std::optional<std::string> resource;
};

// The message of an unpacking that gave up because the bundle cannot be read: not a
// regular file, or WebExtract printed no "creating folder" line (base::Code::kNotABundle).
inline constexpr const char* kUnreadableBundle = "Can't read or not a Unity web file.";
// The message of a Texture2D-mode unpacking of a bundle without a ".resS" file
// (base::Code::kWrongBundle); it is not written to any log.
inline constexpr const char* kNoResourceFile = "the bundle holds no resource file (.resS)";

// Unpacks the bundle at ABPath into object dumps in cacheSavePath (a folder that
// exists; object dumps of the same name are overwritten, other files stay).
// Log texts, in order: Clear(); "Unpacking AssetBundle...\n"; then, unless it gave
// up, "Reading unpacked CAB File...\n", "Spliting AssetBundle data...\n",
// "Creating cache files...\n". Gives up (writing nothing more) with
// Code::kNotABundle and kUnreadableBundle when WebExtract printed no
// "creating folder" line; the caller reports it (base::ReportFailure gives the
// line "\nERROR: Can't read or not a Unity web file.\n").
// A bundle that is no regular file (missing, a named pipe, a device, a folder, also
// behind a link) gives up as one WebExtract cannot read, without WebExtract being
// started on it.
// The unpacked folder is the text between the first and the last quote of a
// "creating folder" line, as it stands or with base::EscapedText's escapes (our
// WebExtract's): of the first 16 such lines, the first that names a folder of this
// run's own. A folder is this run's own only when it is one of the names WebExtract
// documents choosing, "<ABPath>_data" or else "<ABPath>_data_<n>" (n from 2), that
// was free before WebExtract ran and is a folder, not a link, after it; then it is
// read and removed at the end of the run, also when the run fails. Any other
// folder named there is an error that reads and removes nothing. In Texture2D mode
// a bundle without a ".resS" file gives up with Code::kWrongBundle and
// kNoResourceFile after removing the unpacked folder. Throws DataError (leaving the dumps written so far) when: the "creating folder" line has no quote or names no folder of this
// run's own, the folder holds no file (Texture2D) or no file without suffix, the
// text dump is missing, the text dump has no ID line or an ID line whose PathID is
// not a signed decimal number, cacheSavePath is missing, or a file operation fails.
// Thread safety: calls may run at once on different threads; calls on the same
// bundle take turns.
// In Texture2D mode the result holds the path of the copied ".resS" file.
base::Result<Unpacked> ExtractAssetBundle(const std::string& ABPath,
                                          const std::string& cacheSavePath,
                                          base::LogSink& Reflect, std::string_view Mode);

// One unpacking in Texture2D mode that, where the bundle holds no ".resS" file, goes
// on as TextAsset mode would instead of giving up: what ExtractAssetBundle in
// Texture2D mode and then, when that gives up, in TextAsset mode leaves behind, with
// WebExtract run once. The result holds the copied ".resS" file's path, none when the
// bundle has none; gives up only as TextAsset mode does. Same log texts (those of the
// run that counts) and errors.
base::Result<Unpacked> ExtractTextureBundle(const std::string& ABPath,
                                            const std::string& cacheSavePath,
                                            base::LogSink& Reflect);

// Splits a text dump into object dumps `<cacheSavePath>/<PathID>.txt`, reading the
// dump once and writing each object dump with one write when it is complete.
// Empty lines (nothing but "\n" or "\r\n") are dropped, lines of spaces or tabs
// kept; lines are written as they stand, line ends included. Lines before the first
// ID line belong to no object; an ID line repeating the current PathID continues
// that object. Throws DataError when the dump cannot be read, holds no ID line,
// has an ID line without a second field or whose PathID is not a signed decimal
// number (it would name a file outside cacheSavePath), or a dump cannot be written.
void SplitTextDump(const std::filesystem::path& textDump, const std::string& cacheSavePath);
// The same for a text dump in memory; `source` names it in errors.
void SplitText(std::string_view text, const std::string& cacheSavePath, const std::string& source);

// The suffix by which the unpacker tells a file's kind: the name from its last "."
// on, "" when it has no "." or only dots stand before its last one. A file without
// suffix is the serialized file, one with ".resS" (letter case counts) the resource
// file.
std::string FileSuffix(const std::string& name);

// Runs the tool `name` (found as described above) with `arg` as its one argument,
// handing each line it prints on standard output to `on_line` (base::RunTool: no
// line feed, lines cut at base::kMaxToolLine), and returns when it has ended.
void RunTool(const std::string& name, const std::string& arg,
             const std::function<void(std::string_view line)>& on_line);

}  // namespace bundle
