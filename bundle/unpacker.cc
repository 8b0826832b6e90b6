#include "bundle/unpacker.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

extern char** environ;

namespace bundle {

namespace fs = std::filesystem;

namespace {

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

std::string ErrnoText() { return std::strerror(errno); }

// Writes all of data to a new or truncated file, with one write call unless the
// kernel takes less at once.
void WriteWholeFile(const std::string& path, const char* data, size_t size) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw HandlerError("cannot create " + path + ": " + ErrnoText());
  while (size > 0) {
    ssize_t n = ::write(fd.get(), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw HandlerError("cannot write " + path + ": " + ErrnoText());
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  if (::close(fd.release()) != 0) throw HandlerError("cannot write " + path + ": " + ErrnoText());
}

bool IsSignedDecimal(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The file's contents, mapped read-only (or empty for an empty file).
class MappedFile {
 public:
  explicit MappedFile(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw HandlerError("cannot open " + path.string() + ": " + ErrnoText());
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw HandlerError("cannot read " + path.string());
    if (!S_ISREG(st.st_mode)) throw HandlerError("not a file: " + path.string());
    size_ = static_cast<size_t>(st.st_size);
    if (size_ == 0) return;
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (p == MAP_FAILED) throw HandlerError("cannot read " + path.string() + ": " + ErrnoText());
    ::madvise(p, size_, MADV_SEQUENTIAL);
    data_ = static_cast<const char*>(p);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const char* data_ = nullptr;
  size_t size_ = 0;
};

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
  fs::directory_iterator it(folder, ec);
  if (ec) return;  // a missing or unreadable folder holds no files
  std::vector<std::string> subfolders;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& e = *it;
    std::string name = e.path().filename().string();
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

void RemoveTree(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec) throw HandlerError("cannot remove " + folder.string() + ": " + ec.message());
}

std::string ParentFolder(const std::string& file) {
  return fs::path(file).parent_path().string();
}

}  // namespace

std::string RunTool(const std::string& name, const std::string& arg) {
  // The working folder first, then the search path.
  std::string local = "./" + name;
  bool use_local = ::access(local.c_str(), X_OK) == 0 && fs::is_regular_file(local);
  const std::string& program = use_local ? local : name;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return "";
  Fd rd(fds[0]), wr(fds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, wr.get(), STDOUT_FILENO);

  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(arg.c_str()),
                             nullptr};
  pid_t pid = 0;
  int rc = use_local ? posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                     : posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  wr.reset();
  if (rc != 0) return "";

  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(rd.get(), buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return out;
}

void SplitTextDump(const fs::path& textDump, const std::string& cacheSavePath) {
  if (!fs::is_directory(cacheSavePath)) {
    throw HandlerError("cache folder does not exist: " + cacheSavePath);
  }
  MappedFile file(textDump);
  const char* p = file.data();
  const char* end = p + file.size();

  std::string current = "0";
  std::optional<std::string> latest;
  std::string buffer;
  buffer.reserve(file.size());
  auto flush = [&](const std::string& id) {
    WriteWholeFile(cacheSavePath + "/" + id + ".txt", buffer.data(), buffer.size());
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
        throw HandlerError("ID line without a PathID: " + std::string(line));
      }
      size_t s2 = line.find(' ', s1 + 1);
      std::string_view id = line.substr(s1 + 1, s2 == std::string_view::npos ? s2 : s2 - s1 - 1);
      if (!IsSignedDecimal(id)) {
        throw HandlerError("ID line whose PathID is not a number: " + std::string(line));
      }
      std::string_view class_text = line.substr(line.rfind(' ') + 1);
      if (current == "0") {
        buffer.append(class_text);
      } else if (id != current) {
        flush(current);
        buffer.assign(class_text);
      }
      current.assign(id);
      latest = current;
      continue;
    }
    if (current != "0") buffer.append(line);
  }
  if (!latest) throw HandlerError("text dump holds no object: " + textDump.string());
  flush(*latest);
}

UnpackResult ExtractAssetBundle(const std::string& ABPath, const std::string& cacheSavePath,
                                LogSink& Reflect, std::string_view Mode) {
  const bool texture = Mode == kTexture2D;
  Reflect.Clear();
  std::string out = RunTool("WebExtract", ABPath);
  Reflect.AppendText("Unpacking AssetBundle...\n");

  std::optional<std::string> creating;
  for (size_t start = 0; start < out.size();) {
    size_t nl = out.find('\n', start);
    size_t stop = nl == std::string::npos ? out.size() : nl;
    std::string_view line(out.data() + start, stop - start);
    if (line.find("creating folder") != std::string_view::npos) {
      creating = std::string(line);
      break;
    }
    start = stop + 1;
  }
  if (!creating) {
    Reflect.AppendText("\nERROR: Can't read or not a Unity web file.\n");
    return UnpackResult::GaveUp();
  }
  size_t q1 = creating->find('\'');
  if (q1 == std::string::npos) {
    throw HandlerError("WebExtract named no folder: " + *creating);
  }
  size_t q2 = creating->find('\'', q1 + 1);
  std::string folder = creating->substr(q1 + 1, q2 == std::string::npos ? q2 : q2 - q1 - 1);
  if (!folder.empty() && folder.back() == '\r' && q2 == std::string::npos) folder.pop_back();

  WalkState walk;
  Walk(folder, walk);

  if (texture && !walk.saw_resource) {
    if (!walk.last_file) throw HandlerError("unpacked folder holds no file: " + folder);
    RemoveTree(ParentFolder(*walk.last_file));
    return UnpackResult::GaveUp();
  }

  Reflect.AppendText("Reading unpacked CAB File...\n");
  if (!walk.cab) throw HandlerError("unpacked folder holds no serialized file: " + folder);
  RunTool("binary2text", *walk.cab);

  Reflect.AppendText("Spliting AssetBundle data...\n");
  fs::path text_dump = *walk.cab + ".txt";
  if (!fs::is_regular_file(text_dump)) {
    throw HandlerError("binary2text wrote no text dump: " + text_dump.string());
  }
  Reflect.AppendText("Creating cache files...\n");
  SplitTextDump(text_dump, cacheSavePath);

  std::string result = "0";
  if (texture) {
    fs::path src = *walk.resource;
    result = cacheSavePath + "/" + src.filename().string();
    std::error_code ec;
    fs::copy_file(src, result, fs::copy_options::overwrite_existing, ec);
    if (ec) throw HandlerError("cannot copy " + src.string() + ": " + ec.message());
  }
  RemoveTree(ParentFolder(*walk.cab));
  return UnpackResult::Text(result);
}

}  // namespace bundle
