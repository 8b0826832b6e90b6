#include "base/file_io.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const base::LargeBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

#ifdef IOV_MAX
// With IOV_MAX at 1024 this gives 1074 pieces, so a second writev has to go on where the first one
// ended.
constexpr int kManyPieces = IOV_MAX + 50;
#else
constexpr int kManyPieces = 1074;  // no writev (Windows): written one by one
#endif

// More pieces than one writev takes, some empty: the file holds them in order.
TEST(FileIo, WritesPiecesInOrderAndReadsThemBack) {
  testsupport::TempDir dir;
  std::vector<std::string> texts;
  std::string expected;
  for (int i = 0; i < kManyPieces; ++i) {
    // Pieces 0, 7, 14 and so on are empty, so the list also starts with an empty one. The comma
    // keeps numbers apart: without it 1, 12 and 11, 2 would give the same text.
    texts.push_back(i % 7 == 0 ? "" : std::to_string(i) + ",");
    expected += texts.back();
  }
  // The views point into texts, so they are made only once it has stopped growing: a push_back can
  // move the strings.
  const std::vector<std::string_view> pieces(texts.begin(), texts.end());
  const fs::path file = dir.path() / "pieces";
  base::WriteFile(file, pieces);
  EXPECT_EQ(Text(base::ReadFile(file)), expected);

  const std::vector<std::string_view> few = {"a", "", "bc"};
  base::WriteFile(file, few);  // truncated, not appended
  EXPECT_EQ(Text(base::ReadFile(file)), "abc");
}

// The first line only, its end included, however long the rest or the line itself.
TEST(FileIo, ReadsTheFirstLine) {
  testsupport::TempDir dir;
  const std::string long_line(10000, 'x');
  struct Case {
    std::string text, first;
  } cases[] = {
      {"Texture2D\n\tm_Name \"a\"\n" + std::string(1 << 20, 'z'), "Texture2D\n"},
      {"Sprite\r\n\tm_Rect\r\n", "Sprite\r\n"},
      {long_line + "\nrest", long_line + "\n"},  // across reads of 4 KiB
      {"no line end", "no line end"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const fs::path file = dir.path() / "f.txt";
    const std::vector<std::string_view> text = {c.text};
    base::WriteFile(file, text);
    // The label is cut to 20 characters because one case has a first line of 10001.
    EXPECT_EQ(base::ReadFirstLine(file), c.first) << c.first.substr(0, 20);
  }
}

TEST(FileIo, ErrorsNameTheFileAndKeepTheCode) {
  testsupport::TempDir dir;
  const fs::path file = dir.path() / "kept";
  const std::vector<std::string_view> old = {"old"};
  base::WriteFile(file, old);
  const std::vector<std::string_view> fresh = {"new"};
  struct Case {
    const char* what;
    std::function<void()> call;
    int code;
  };
  const Case cases[] = {
      {"existing file with kFail", [&] { base::WriteFile(file, fresh, base::IfExists::kFail); },
       EEXIST},
      {"missing file", [&] { base::ReadFile(dir.path() / "missing"); }, ENOENT},
      {"folder", [&] { base::ReadFile(dir.path()); }, EISDIR},
      {"first line of a missing file", [&] { base::ReadFirstLine(dir.path() / "missing"); },
       ENOENT},
      {"folder that does not exist", [&] { base::WriteFile(dir.path() / "no" / "f", fresh); },
       ENOENT},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const base::IoError& e) {
      EXPECT_EQ(e.code(), c.code) << c.what;
      EXPECT_NE(std::string(e.what()).find(base::PathToUtf8(dir.path())), std::string::npos) << c.what;
    }
  }
  EXPECT_EQ(Text(base::ReadFile(file)), "old");
}

// Not on Windows: Windows has no named pipes among the files of a folder, nor /dev/zero.
#ifndef _WIN32
// Only regular files are read, also through a link: a named pipe without a writer,
// an endless device and a folder are refused at once by their name and kind, by
// every reader and by the check made before a file goes to another program.
TEST(FileIo, RefusesWhatIsNoRegularFile) {
  testsupport::TempDir dir;
  const fs::path fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  fs::create_symlink(fifo, dir.path() / "to pipe");
  const std::vector<std::string_view> text = {"line\n"};
  base::WriteFile(dir.path() / "file", text);
  fs::create_symlink(dir.path() / "file", dir.path() / "to file");
  const std::pair<fs::path, const char*> refused[] = {
      {fifo, "a named pipe"},
      {dir.path() / "to pipe", "a named pipe"},
      {dir.path() / "zero", "a device"},
      {"/dev/null", "a device"},
      {dir.path(), "a folder"},
  };
  const std::function<void(const fs::path&)> readers[] = {
      [](const fs::path& p) { base::ReadFile(p); },
      [](const fs::path& p) { base::ReadFirstLine(p); },
      [](const fs::path& p) { base::ReadFileRange(p, 0, 8); },
      [](const fs::path& p) { base::RequireRegularFile(p); },
  };
  for (const auto& [path, kind] : refused) {
    for (size_t r = 0; r < std::size(readers); ++r) {
      SCOPED_TRACE(path.string() + ", reader " + std::to_string(r));
      try {
        readers[r](path);
        ADD_FAILURE() << "accepted";
      } catch (const base::IoError& e) {
        EXPECT_EQ(e.what(), "cannot read '" + path.string() + "': " + kind + ", not a regular file");
      }
    }
  }
  EXPECT_EQ(Text(base::ReadFile(dir.path() / "to file")), "line\n");
  EXPECT_EQ(base::ReadFirstLine(dir.path() / "to file"), "line\n");
  EXPECT_NO_THROW(base::RequireRegularFile(dir.path() / "to file"));
  EXPECT_THROW(base::RequireRegularFile(dir.path() / "missing"), base::IoError);
}
#endif

// Not on Windows: Windows has no device like /dev/full.
#ifndef _WIN32
// A device that takes nothing: the failure comes back as ENOSPC, not a hang.
TEST(FileIo, WriteAllReportsAFullDevice) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "/dev/full is absent";
  const std::vector<uint8_t> bytes(100, 1);
  EXPECT_EQ(base::WriteAll(fd, bytes), ENOSPC);
  const std::vector<std::string_view> pieces = {"a", "b"};
  EXPECT_EQ(base::WriteAll(fd, pieces), ENOSPC);
  ::close(fd);
}
#endif

}  // namespace
