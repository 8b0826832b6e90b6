#include "base/atomic_replace.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  const base::LargeBuffer b = base::ReadFile(p);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

void Write(const fs::path& p, std::string_view text) {
  const std::string_view pieces[] = {text};
  base::WriteFile(p, pieces);
}

void Replace(const fs::path& p, std::string_view text) {
  const std::string_view pieces[] = {text};
  base::ReplaceFile(p, pieces);
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

TEST(AtomicReplace, ReplacesOrCreatesAndLeavesNoTemporaryFile) {
  testsupport::TempDir dir;
  const fs::path file = dir.path() / "settings.yml";
  Replace(file, "first");
  EXPECT_EQ(Read(file), "first");
  Replace(file, "second, longer");
  EXPECT_EQ(Read(file), "second, longer");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"settings.yml"});
}

// A replacement abandoned before Commit (the writer failed halfway) changes nothing.
TEST(AtomicReplace, AbandonedReplacementKeepsTheOldFile) {
  testsupport::TempDir dir;
  const fs::path file = dir.path() / "out.txt";
  Write(file, "old");
  {
    base::AtomicFile replacement(file);
    const std::string_view pieces[] = {"half"};
    ASSERT_EQ(base::WriteAll(replacement.fd(), pieces), 0);
  }
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"out.txt"});
}

// A read-only file is replaced and stays read-only (on Windows too, which replaces
// no read-only file by itself).
TEST(AtomicReplace, ReadOnlyFileIsReplacedAndStaysReadOnly) {
  testsupport::TempDir dir;
  const fs::path file = dir.path() / "settings.yml";
  Write(file, "old");
  const fs::perms read_only = fs::status(file).permissions() &
                              ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  fs::permissions(file, read_only);
  Replace(file, "new");
  EXPECT_EQ(Read(file), "new");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"settings.yml"});
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

// The rename fails (a folder holds the name): the error comes back, the folder and
// its contents stay, and the temporary file is gone.
TEST(AtomicReplace, FailedRenameThrowsAndLeavesNoTemporaryFile) {
  testsupport::TempDir dir;
  const fs::path folder = dir.path() / "out.txt";
  fs::create_directory(folder);
  Write(folder / "inside", "kept");
  EXPECT_THROW(Replace(folder, "new"), base::IoError);
  EXPECT_EQ(Read(folder / "inside"), "kept");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"out.txt"});
}

}  // namespace
