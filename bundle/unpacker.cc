#include "bundle/unpacker.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/cleanup.h"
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
    const fs::file_type type = e.symlink_status(ec2).type();
    if (type == fs::file_type::directory) subfolders.push_back(folder + "/" + name);
    // Only the tool's own files count: no link, pipe or device is read or copied.
    if (type != fs::file_type::regular) continue;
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

// The text between the first and the last quote of WebExtract's "creating folder
// '<folder>'" line (a folder's own name may hold quotes, printed as they are by a
// tool that does not escape them); with a single quote, the rest of the line
// (without a CR ending it).
std::string NamedFolder(const std::string& line) {
  const size_t first = line.find('\'');
  if (first == std::string::npos) {
    throw base::DataError("WebExtract named no folder: " + base::EscapedText(line));
  }
  const size_t last = line.rfind('\'');
  if (last > first) return line.substr(first + 1, last - first - 1);
  std::string folder = line.substr(first + 1);
  if (!folder.empty() && folder.back() == '\r') folder.pop_back();
  return folder;
}

// The folders WebExtract may create for a bundle, as documented: "<bundle>_data", or
// when that exists the first free one of "<bundle>_data_2", "<bundle>_data_3", ...
// Noted before the tool runs: which of these names were free then (as far as the
// first kFreeNames free ones, enough for that many unpackings of the same bundle at
// once). Only a folder under one of those names is this run's own.
class ExpectedFolders {
 public:
  static constexpr int kFreeNames = 64;
  static constexpr int kLastNumber = 9999;

  explicit ExpectedFolders(const std::string& bundle) : bundle_(bundle) {
    for (int n = 1; n <= kLastNumber && free_.size() < kFreeNames; ++n) {
      std::error_code ec;
      const fs::file_status st = fs::symlink_status(base::PathFromUtf8(Name(n)), ec);
      if (st.type() == fs::file_type::not_found) free_.push_back(n);
    }
  }

  // The folder named by the first of the "creating folder" lines that names one of
  // the names that were free, when it is now a folder (not a link); else DataError,
  // for the first line, and nothing named is touched. A line names the folder as it
  // stands or with base::EscapedText's escapes (our WebExtract escapes quotes and
  // control characters, so that a bundle's own text, say its revision, can hold
  // "creating folder" but neither a quote nor a line of its own).
  std::string Created(const std::vector<std::string>& lines) const {
    for (const std::string& line : lines) {
      if (line.find('\'') == std::string::npos) continue;
      const std::string named = NamedFolder(line);
      for (const int n : free_) {
        const std::string name = Name(n);
        if (named != name && named != base::EscapedText(name, base::Quotes::kEscape)) continue;
        std::error_code ec;
        if (fs::symlink_status(base::PathFromUtf8(name), ec).type() == fs::file_type::directory) {
          return name;
        }
        break;
      }
    }
    throw base::DataError("WebExtract reported a folder this run did not create: " +
                          base::EscapedText(NamedFolder(lines.front())));
  }

 private:
  std::string Name(int n) const {
    return bundle_ + "_data" + (n == 1 ? std::string() : "_" + std::to_string(n));
  }
  std::string bundle_;
  std::vector<int> free_;
};

// Whether the bundle is a regular file (a link is followed), the only kind a tool
// is started on: a named pipe would keep WebExtract waiting for ever, a device such
// as /dev/zero would be read until memory runs out.
bool IsRegularFile(const std::string& bundle) {
  std::error_code ec;
  return fs::status(base::PathFromUtf8(bundle), ec).type() == fs::file_type::regular;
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

// Removes this run's unpacked folder when the run ends, by a return or an error,
// or when the program is interrupted meanwhile.
class OwnFolder {
 public:
  explicit OwnFolder(std::string path)
      : path_(std::move(path)), on_interrupt_(base::PathFromUtf8(path_)) {}
  ~OwnFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(base::PathFromUtf8(path_), ec);
  }
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;
  const std::string& path() const { return path_; }
  // Removes it now, reporting a failure.
  void Remove() { RemoveTree(base::PathFromUtf8(std::exchange(path_, std::string()))); }

 private:
  std::string path_;
  base::RemovedOnInterrupt on_interrupt_;
};

// Unpackings of one bundle in this process take turns (workers share texture
// bundles): each one's folder names are noted and its folder removed before the
// next one looks, so none takes another's folder for one that was there before.
class BundleTurn {
 public:
  explicit BundleTurn(const std::string& bundle) {
    std::error_code ec;
    key_ = fs::weakly_canonical(base::PathFromUtf8(bundle), ec);
    if (ec) key_ = fs::absolute(base::PathFromUtf8(bundle), ec).lexically_normal();
    std::unique_lock<std::mutex> lock(Mutex());
    Changed().wait(lock, [this] { return !Busy().contains(key_); });
    Busy().insert(key_);
  }
  ~BundleTurn() {
    {
      const std::lock_guard<std::mutex> lock(Mutex());
      Busy().erase(key_);
    }
    Changed().notify_all();
  }
  BundleTurn(const BundleTurn&) = delete;
  BundleTurn& operator=(const BundleTurn&) = delete;

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::condition_variable& Changed() {
    static std::condition_variable changed;
    return changed;
  }
  static std::set<fs::path>& Busy() {
    static std::set<fs::path> busy;
    return busy;
  }
  fs::path key_;
};

base::Result<Unpacked> Extract(const std::string& ABPath, const std::string& cacheSavePath,
                               base::LogSink& Reflect, Resource want) {
  Reflect.Clear();
  if (!IsRegularFile(ABPath)) {
    // Given up as for a file WebExtract cannot read, without starting it.
    Reflect.AppendText("Unpacking AssetBundle...\n");
    return base::Fail(base::Code::kNotABundle, kUnreadableBundle);
  }
  const BundleTurn turn(ABPath);
  const ExpectedFolders expected(ABPath);
  // The first few lines that contain "creating folder" (each bounded by
  // base::kMaxToolLine): the first of them that names a folder of this run's own.
  constexpr size_t kCreatingLines = 16;
  std::vector<std::string> creating;
  RunTool("WebExtract", ABPath, [&creating](std::string_view line) {
    if (creating.size() < kCreatingLines && line.find("creating folder") != std::string_view::npos) {
      creating.emplace_back(line);
    }
  });
  Reflect.AppendText("Unpacking AssetBundle...\n");

  if (creating.empty()) return base::Fail(base::Code::kNotABundle, kUnreadableBundle);
  OwnFolder folder(expected.Created(creating));

  WalkState walk;
  Walk(folder.path(), walk);

  if (want == Resource::kRequire && !walk.saw_resource) {
    if (!walk.last_file) throw base::DataError("unpacked folder holds no file: " + folder.path());
    folder.Remove();
    return base::Fail(base::Code::kWrongBundle, kNoResourceFile);
  }

  Reflect.AppendText("Reading unpacked CAB File...\n");
  if (!walk.cab) {
    throw base::DataError("unpacked folder holds no serialized file: " + folder.path());
  }
  RunTool("binary2text", *walk.cab, [](std::string_view) {});

  Reflect.AppendText("Spliting AssetBundle data...\n");
  const fs::path text_dump = base::PathFromUtf8(*walk.cab + ".txt");
  if (!fs::is_regular_file(fs::symlink_status(text_dump))) {
    throw base::DataError("binary2text wrote no text dump: " + base::PathToUtf8(text_dump));
  }
  Reflect.AppendText("Creating cache files...\n");
  SplitTextDump(text_dump, cacheSavePath);

  Unpacked result;
  if (want != Resource::kIgnore && walk.saw_resource) {
    const fs::path src = base::PathFromUtf8(*walk.resource);
    result.resource = cacheSavePath + "/" + base::PathToUtf8(src.filename());
    std::error_code ec;
    fs::copy_file(src, base::PathFromUtf8(*result.resource), fs::copy_options::overwrite_existing,
                  ec);
    if (ec) throw base::DataError("cannot copy " + *walk.resource + ": " + ec.message());
  }
  folder.Remove();
  return result;
}

}  // namespace

base::Result<Unpacked> ExtractAssetBundle(const std::string& ABPath,
                                          const std::string& cacheSavePath,
                                          base::LogSink& Reflect, std::string_view Mode) {
  return Extract(ABPath, cacheSavePath, Reflect,
                 Mode == kTexture2D ? Resource::kRequire : Resource::kIgnore);
}

base::Result<Unpacked> ExtractTextureBundle(const std::string& ABPath,
                                            const std::string& cacheSavePath,
                                            base::LogSink& Reflect) {
  return Extract(ABPath, cacheSavePath, Reflect, Resource::kCopyIfAny);
}

}  // namespace bundle
