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

// Not on Windows: making links on Windows needs a privilege the tests do not have.
#ifndef _WIN32
// A link planted where a picture goes (to a file of the user's, to a file in
// another folder, to nowhere, a chain of links): the link itself is replaced by the
// new file and nothing it points to is written or created. Asked to, the
// replacement follows the link instead, as the settings file does.
TEST(AtomicReplace, ALinkIsReplacedItselfUnlessToldToFollow) {
  testsupport::TempDir dir;
  fs::create_directory(dir.path() / "home");
  fs::create_directory(dir.path() / "out");
  const fs::path bashrc = dir.path() / "home" / ".bashrc";
  Write(bashrc, "alias ls='ls -F'\n");
  fs::permissions(bashrc, fs::perms(0600));
  struct Case {
    const char* what;
    fs::path points_to;
  } cases[] = {
      {"a file of the user's", bashrc},
      {"a relative link", "../home/.bashrc"},
      {"a link to nowhere", dir.path() / "home" / "new file"},
      {"a chain of links", dir.path() / "out" / "second"},
  };
  fs::create_symlink(bashrc, dir.path() / "out" / "second");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path picture = dir.path() / "out" / "a_group.png";
    fs::create_symlink(c.points_to, picture);
    Replace(picture, "PNG");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(picture)));
    EXPECT_EQ(Read(picture), "PNG");
    EXPECT_EQ(Read(bashrc), "alias ls='ls -F'\n");
    EXPECT_FALSE(fs::exists(dir.path() / "home" / "new file"));
    EXPECT_EQ(Names(dir.path() / "home"), std::set<std::string>{".bashrc"});
    EXPECT_EQ(Names(dir.path() / "out"), (std::set<std::string>{"a_group.png", "second"}));
    fs::remove(picture);
  }
  const fs::path settings = dir.path() / "out" / "settings.yml";
  fs::create_symlink("../home/.bashrc", settings);
  const std::string_view pieces[] = {"painting: {}\n"};
  base::ReplaceFile(settings, pieces, base::Links::kFollow);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(settings)));
  EXPECT_EQ(Read(bashrc), "painting: {}\n");
  EXPECT_EQ(fs::status(bashrc).permissions(), fs::perms(0600));
}
#endif

}  // namespace
