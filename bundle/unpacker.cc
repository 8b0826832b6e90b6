#include "bundle/unpacker.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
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

// Writes the pieces, in order, to a new or truncated file: with one writev call
// when they fit in one (gathered first into one buffer when there are too many
// pieces), looping only when the kernel takes less at once.
void WriteWholeFile(const std::string& path, const std::vector<std::string_view>& pieces) {
  std::string gathered;
  std::vector<iovec> iov;
  if (pieces.size() > static_cast<size_t>(IOV_MAX)) {
    size_t total = 0;
    for (std::string_view piece : pieces) total += piece.size();
    gathered.reserve(total);
    for (std::string_view piece : pieces) gathered.append(piece);
    iov.push_back({gathered.data(), gathered.size()});
  } else {
    for (std::string_view piece : pieces) {
      iov.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
  }
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw base::DataError("cannot create " + path + ": " + ErrnoText());
  size_t first = 0;
  while (first < iov.size()) {
    ssize_t n = ::writev(fd.get(), iov.data() + first, static_cast<int>(iov.size() - first));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw base::DataError("cannot write " + path + ": " + ErrnoText());
    }
    auto left = static_cast<size_t>(n);
    while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (first < iov.size()) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  if (::close(fd.release()) != 0)
    throw base::DataError("cannot write " + path + ": " + ErrnoText());
}

bool IsSignedDecimal(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The whole contents of a file, read once into private memory. The memory is
// asked for in huge pages: on virtual machines, faulting in tens of megabytes of
// small pages, or walking a file mapping page by page, costs more than reading.
class WholeFile {
 public:
  explicit WholeFile(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw base::DataError("cannot open " + path.string() + ": " + ErrnoText());
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw base::DataError("cannot read " + path.string());
    if (!S_ISREG(st.st_mode)) throw base::DataError("not a file: " + path.string());
    size_t want = static_cast<size_t>(st.st_size);
    if (want == 0) return;
    constexpr size_t kHuge = size_t{2} << 20;
    capacity_ = (want + kHuge - 1) / kHuge * kHuge;
    void* p = ::mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw base::DataError("out of memory reading " + path.string());
    ::madvise(p, capacity_, MADV_HUGEPAGE);
    data_ = static_cast<char*>(p);
    while (size_ < want) {
      ssize_t n = ::read(fd.get(), data_ + size_, want - size_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw base::DataError("cannot read " + path.string() + ": " + ErrnoText());
      if (n == 0) break;  // the file shrank meanwhile
      size_ += static_cast<size_t>(n);
    }
  }
  ~WholeFile() {
    if (data_) ::munmap(data_, capacity_);
  }
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  const char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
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
  if (ec) throw base::DataError("cannot remove " + folder.string() + ": " + ec.message());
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
    throw base::DataError("cache folder does not exist: " + cacheSavePath);
  }
  WholeFile file(textDump);
  const char* p = file.data();
  const char* end = p + file.size();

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
      if (!IsSignedDecimal(id)) {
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
  if (!latest) throw base::DataError("text dump holds no object: " + textDump.string());
  flush(*latest);
}

std::optional<std::string> ExtractAssetBundle(const std::string& ABPath,
                                              const std::string& cacheSavePath, LogSink& Reflect,
                                              std::string_view Mode) {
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
    return std::nullopt;
  }
  size_t q1 = creating->find('\'');
  if (q1 == std::string::npos) {
    throw base::DataError("WebExtract named no folder: " + *creating);
  }
  size_t q2 = creating->find('\'', q1 + 1);
  std::string folder = creating->substr(q1 + 1, q2 == std::string::npos ? q2 : q2 - q1 - 1);
  if (!folder.empty() && folder.back() == '\r' && q2 == std::string::npos) folder.pop_back();

  WalkState walk;
  Walk(folder, walk);

  if (texture && !walk.saw_resource) {
    if (!walk.last_file) throw base::DataError("unpacked folder holds no file: " + folder);
    RemoveTree(ParentFolder(*walk.last_file));
    return std::nullopt;
  }

  Reflect.AppendText("Reading unpacked CAB File...\n");
  if (!walk.cab) throw base::DataError("unpacked folder holds no serialized file: " + folder);
  RunTool("binary2text", *walk.cab);

  Reflect.AppendText("Spliting AssetBundle data...\n");
  fs::path text_dump = *walk.cab + ".txt";
  if (!fs::is_regular_file(text_dump)) {
    throw base::DataError("binary2text wrote no text dump: " + text_dump.string());
  }
  Reflect.AppendText("Creating cache files...\n");
  SplitTextDump(text_dump, cacheSavePath);

  std::string result = "0";
  if (texture) {
    fs::path src = *walk.resource;
    result = cacheSavePath + "/" + src.filename().string();
    std::error_code ec;
    fs::copy_file(src, result, fs::copy_options::overwrite_existing, ec);
    if (ec) throw base::DataError("cannot copy " + src.string() + ": " + ec.message());
  }
  RemoveTree(ParentFolder(*walk.cab));
  return result;
}

}  // namespace bundle
