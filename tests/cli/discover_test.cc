#include "cli/discover.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// search runs. The parent folder must already exist.
void Write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The explicit length keeps the zero bytes: 7 letters, 4 zeros and the final 6 make 12. Without it
// the string would end after "UnityFS".
const std::string kUnityFs("UnityFS\0\0\0\0\x06", 12);

TEST(Discover, AFolderStandsForItsPaintingBundlesInNameOrder) {
  testsupport::TempDir dir;
  const fs::path f = dir.path() / "painting";
  fs::create_directories(f / "sub");
  Write(f / "cedar", kUnityFs);
  Write(f / "aurora", kUnityFs);
  Write(f / "aurora_tex", kUnityFs);       // a texture bundle
  Write(f / "aurora_halo_tex", kUnityFs);  // another
  Write(f / "notes.txt", "UnityFS");       // too short for the signature
  Write(f / "aurora.png", "\x89PNG\r\n\x1a\n");
  Write(f / "sub" / "deep", kUnityFs);  // sub-folders are not searched
  const auto found = cli::FindBundles({f.string()});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, (f / "aurora").string());
  EXPECT_EQ(found[1].path, (f / "cedar").string());
  for (const auto& b : found) {
    EXPECT_TRUE(b.from_folder);
    EXPECT_EQ(b.problem, "");
  }
}

TEST(Discover, NamedFilesCountOnceAndWhatCannotBeAJobSaysWhy) {
  testsupport::TempDir dir;
  const fs::path f = dir.path() / "painting";
  const fs::path empty = dir.path() / "empty";
  fs::create_directories(f);
  fs::create_directories(empty);
  Write(f / "aurora", kUnityFs);
  Write(f / "anything", "not checked when named");
  const auto found =
      cli::FindBundles({(f / "aurora").string(), (f / "anything").string(), f.string(),
                        (dir.path() / "nothing").string(), empty.string()});
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].path, (f / "aurora").string());
  EXPECT_FALSE(found[0].from_folder);  // named: its own failures count
  EXPECT_EQ(found[1].path, (f / "anything").string());
  EXPECT_EQ(found[1].problem, "");
  EXPECT_EQ(found[2].problem, "no such file or folder");
  EXPECT_EQ(found[3].path, empty.string());
  EXPECT_EQ(found[3].problem, "no painting bundle in this folder");
}

// Not on Windows: Windows has no named pipes among the files of a folder, nor /dev/zero.
#ifndef _WIN32
// What a folder holds that cannot be read is listed, with why, to fail in the
// summary rather than be left out of the count; named, it fails the same way and
// nothing waits on a pipe.
TEST(Discover, WhatCannotBeReadIsListedWithWhy) {
  testsupport::TempDir dir;
  const fs::path f = dir.path() / "painting";
  fs::create_directories(f);
  Write(f / "aurora", kUnityFs);
  ASSERT_EQ(::mkfifo((f / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", f / "zero");
  fs::create_symlink(f / "nowhere", f / "gone");
  fs::create_symlink("/dev/zero", f / "zero_tex");  // a texture bundle's name: passed over
  Write(f / "locked", kUnityFs);
  fs::permissions(f / "locked", fs::perms::none);
  const bool root = ::geteuid() == 0;  // reads what no permission allows
  const auto found = cli::FindBundles({f.string(), (f / "pipe").string()});
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& b : found) got.emplace_back(fs::path(b.path).filename().string(), b.problem);
  std::vector<std::pair<std::string, std::string>> want = {
      {"aurora", ""},
      {"gone", "cannot open '" + (f / "gone").string() + "': No such file or directory"},
  };
  want.push_back({"locked", root ? "" : "cannot read '" + (f / "locked").string() + "': Permission denied"});
  want.push_back({"pipe", "cannot read '" + (f / "pipe").string() + "': a named pipe, not a regular file"});
  want.push_back({"zero", "cannot read '" + (f / "zero").string() + "': a device, not a regular file"});
  // Named: the pipe again, not opened.
  want.push_back({"pipe", "cannot read '" + (f / "pipe").string() + "': a named pipe, not a regular file"});
  EXPECT_EQ(got, want);
  fs::permissions(f / "locked", fs::perms::owner_all);
}
#endif

}  // namespace
