#include "bundle/unpacker.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "base/file_io.h"
#include "base/path_text.h"
#include "base/run_tool.h"
#include "bundle/path_id.h"

namespace bundle {

namespace fs = std::filesystem;

namespace {

// Writes the pieces, in order, to a new or truncated file.
void WriteWholeFile(const std::string& path, const std::vector<std::string_view>& pieces) {
  try {
    base::WriteFile(base::PathFromUtf8(path), pieces);
  } catch (const base::IoError& e) {
    throw base::DataError(e.what());
  }
}

// The whole contents of a file, read once (base::ReadFile).
base::LargeBuffer WholeFile(const fs::path& path) {
  try {
    return base::ReadFile(path);
  } catch (const base::IoError& e) {
    throw base::DataError(e.what());
  }
}

struct WalkState {
  std::optional<std::string> cab;
  std::optional<std::string> resource;
  bool saw_resource = false;
  std::optional<std::string> last_file;
};

// os.path.splitext's idea of a suffix: from the last "." on, unless only dots
// stand before it.
std::string Suffix(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  if (name.find_first_not_of('.') >= dot) return "";
  return name.substr(dot);
}

// Top-down: the folder's own files in listing order, then each sub-folder.
void Walk(const std::string& folder, WalkState& st) {
  std::error_code ec;
  fs::directory_iterator it(base::PathFromUtf8(folder), ec);
  if (ec) return;  // a missing or unreadable folder holds no files
  std::vector<std::string> subfolders;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& e = *it;
    std::string name = base::PathToUtf8(e.path().filename());
    std::error_code ec2;
    if (e.is_directory(ec2)) {
      if (!e.is_symlink(ec2)) subfolders.push_back(folder + "/" + name);
      continue;
    }
    std::string full = folder + "/" + name;
    std::string suffix = Suffix(name);
    if (suffix.empty()) st.cab = full;
    if (suffix == ".resS") {
      st.resource = full;
      st.saw_resource = true;
    }
    st.last_file = full;
  }
  for (const std::string& sub : subfolders) Walk(sub, st);
}

// The folder named in WebExtract's "creating folder '<folder>'" line: the text
// between the first and the last quote of the line, as a folder's own name may hold
// quotes; with a single quote, the rest of the line (without a CR ending it).
std::string NamedFolder(const std::string& line) {
  const size_t first = line.find('\'');
  if (first == std::string::npos) throw base::DataError("WebExtract named no folder: " + line);
  const size_t last = line.rfind('\'');
  if (last > first) return line.substr(first + 1, last - first - 1);
  std::string folder = line.substr(first + 1);
  if (!folder.empty() && folder.back() == '\r') folder.pop_back();
  return folder;
}

// The folder a path lies in, "." for a bare name.
fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Refuses the folder WebExtract reported unless this run created it (a folder changed
// since the run began), as a real folder (no link) directly beside the bundle: that
// folder is the only one the unpacker reads in, writes to and removes.
void RequireCreatedBesideBundle(const std::string& folder, const std::string& bundle,
                                fs::file_time_type started) {
  fs::path path = base::PathFromUtf8(folder).lexically_normal();
  if (!path.has_filename() && path.has_parent_path()) path = path.parent_path();
  const std::string name = base::PathToUtf8(path.filename());
  std::error_code ec;
  const bool fresh = fs::last_write_time(path, ec) >= started;
  const bool ok = name != "" && name != "." && name != ".." && fresh &&
                  fs::is_directory(fs::symlink_status(path, ec)) &&
                  fs::equivalent(FolderOf(path), FolderOf(base::PathFromUtf8(bundle)), ec);
  if (!ok) {
    throw base::DataError("WebExtract reported a folder it did not create beside the bundle: " +
                          folder);
  }
}

void RequireCacheFolder(const std::string& cacheSavePath) {
  if (!fs::is_directory(base::PathFromUtf8(cacheSavePath))) {
    throw base::DataError("cache folder does not exist: " + cacheSavePath);
  }
}

void RemoveTree(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec) throw base::DataError("cannot remove " + base::PathToUtf8(folder) + ": " + ec.message());
}

}  // namespace

std::string FileSuffix(const std::string& name) { return Suffix(name); }

void RunTool(const std::string& name, const std::string& arg,
             const std::function<void(std::string_view line)>& on_line) {
  base::RunTool(base::FindTool(name), {arg}, on_line);
}

void SplitTextDump(const fs::path& textDump, const std::string& cacheSavePath) {
  RequireCacheFolder(cacheSavePath);
  const base::LargeBuffer file = WholeFile(textDump);
  SplitText(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
            cacheSavePath, base::PathToUtf8(textDump));
}

void SplitText(std::string_view text, const std::string& cacheSavePath,
               const std::string& source) {
  RequireCacheFolder(cacheSavePath);
  const char* p = text.data();
  const char* end = p + text.size();

  std::string current = "0";
  std::optional<std::string> latest;
  // The current object as pieces of the text dump in memory: its class text and field
  // lines are mostly contiguous there, so adjacent pieces are merged and the object
  // is written straight from there.
  std::vector<std::string_view> pieces;
  auto add = [&pieces](std::string_view piece) {
    if (!pieces.empty() && pieces.back().data() + pieces.back().size() == piece.data()) {
      pieces.back() = std::string_view(pieces.back().data(), pieces.back().size() + piece.size());
    } else {
      pieces.push_back(piece);
    }
  };
  auto flush = [&](const std::string& id) {
    WriteWholeFile(cacheSavePath + "/" + id + ".txt", pieces);
  };

  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* next = nl ? nl + 1 : end;
    std::string_view line(p, static_cast<size_t>(next - p));
    p = next;
    if (line == "\n" || line == "\r\n") continue;
    if (line.size() >= 3 && line.compare(0, 3, "ID:") == 0) {
      size_t s1 = line.find(' ');
      if (s1 == std::string_view::npos) {
        throw base::DataError("ID line without a PathID: " + std::string(line));
      }
      size_t s2 = line.find(' ', s1 + 1);
      std::string_view id = line.substr(s1 + 1, s2 == std::string_view::npos ? s2 : s2 - s1 - 1);
      if (!IsPathId(id)) {
        throw base::DataError("ID line whose PathID is not a number: " + std::string(line));
      }
      std::string_view class_text = line.substr(line.rfind(' ') + 1);
      if (current == "0") {
        add(class_text);
      } else if (id != current) {
        flush(current);
        pieces.clear();
        add(class_text);
      }
      current.assign(id);
      latest = current;
      continue;
    }
    if (current != "0") add(line);
  }
  if (!latest) throw base::DataError("text dump holds no object: " + source);
  flush(*latest);
}

namespace {

enum class Resource { kIgnore, kRequire, kCopyIfAny };

std::optional<std::string> Extract(const std::string& ABPath, const std::string& cacheSavePath,
                                   LogSink& Reflect, Resource want) {
  Reflect.Clear();
  // A folder this run created changed after this moment; an older one is not ours,
  // even under a name another unpacking of the same bundle freed meanwhile (a second
  // of slack for the file system's coarser clock).
  const fs::file_time_type started = fs::file_time_type::clock::now() - std::chrono::seconds(1);
  std::optional<std::string> creating;
  RunTool("WebExtract", ABPath, [&creating](std::string_view line) {
    if (!creating && line.find("creating folder") != std::string_view::npos) creating.emplace(line);
  });
  Reflect.AppendText("Unpacking AssetBundle...\n");

  if (!creating) {
    Reflect.AppendText("\nERROR: Can't read or not a Unity web file.\n");
    return std::nullopt;
  }
  const std::string folder = NamedFolder(*creating);
  RequireCreatedBesideBundle(folder, ABPath, started);

  WalkState walk;
  Walk(folder, walk);

  if (want == Resource::kRequire && !walk.saw_resource) {
    if (!walk.last_file) throw base::DataError("unpacked folder holds no file: " + folder);
    RemoveTree(base::PathFromUtf8(folder));
    return std::nullopt;
  }

  Reflect.AppendText("Reading unpacked CAB File...\n");
  if (!walk.cab) throw base::DataError("unpacked folder holds no serialized file: " + folder);
  RunTool("binary2text", *walk.cab, [](std::string_view) {});

  Reflect.AppendText("Spliting AssetBundle data...\n");
  const fs::path text_dump = base::PathFromUtf8(*walk.cab + ".txt");
  if (!fs::is_regular_file(text_dump)) {
    throw base::DataError("binary2text wrote no text dump: " + base::PathToUtf8(text_dump));
  }
  Reflect.AppendText("Creating cache files...\n");
  SplitTextDump(text_dump, cacheSavePath);

  std::string result = want == Resource::kIgnore ? "0" : "";
  if (want != Resource::kIgnore && walk.saw_resource) {
    const fs::path src = base::PathFromUtf8(*walk.resource);
    result = cacheSavePath + "/" + base::PathToUtf8(src.filename());
    std::error_code ec;
    fs::copy_file(src, base::PathFromUtf8(result), fs::copy_options::overwrite_existing, ec);
    if (ec) throw base::DataError("cannot copy " + *walk.resource + ": " + ec.message());
  }
  RemoveTree(base::PathFromUtf8(folder));
  return result;
}

}  // namespace

std::optional<std::string> ExtractAssetBundle(const std::string& ABPath,
                                              const std::string& cacheSavePath, LogSink& Reflect,
                                              std::string_view Mode) {
  return Extract(ABPath, cacheSavePath, Reflect,
                 Mode == kTexture2D ? Resource::kRequire : Resource::kIgnore);
}

std::optional<std::string> ExtractTextureBundle(const std::string& ABPath,
                                                const std::string& cacheSavePath,
                                                LogSink& Reflect) {
  return Extract(ABPath, cacheSavePath, Reflect, Resource::kCopyIfAny);
}

}  // namespace bundle
