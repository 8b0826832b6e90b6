/*
 * Checks how command-line paths become a list of bundles to work on, and how a finished run's log
 * is reduced to a reason for failure. FindBundles gets real files in a temporary folder, and a
 * path that yields no bundle still gets an entry whose problem text says why. The KeptLog tests
 * need no files: they append text and query it.
 */
#include "cli/discover.h"

#include <gtest/gtest.h>

#include <fstream>

#include "cli/kept_log.h"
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
  // Five arguments give four entries. The folder adds none, since aurora was already named and
  // "anything" lacks the signature, and it is not reported as empty either.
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

TEST(KeptLog, ReasonIsTheLastErrorLine) {
  struct Case {
    std::string log, reason;
  };
  // The "ERROR: " prefix and the line end are cut off, while a DependenciesNotFound line is kept
  // whole. An empty log gives an empty reason.
  const std::vector<Case> cases = {
      {"Unpacking AssetBundle...\n\nERROR: Can't read or not a Unity web file.\n",
       "Can't read or not a Unity web file."},
      {"Building RectTransform Object...\n\nERROR: No needed or unable to analyze.",
       "No needed or unable to analyze."},
      {"Unpacking AssetBundle...\n\nDependenciesNotFound: a_tex, b_tex",
       "DependenciesNotFound: a_tex, b_tex"},
      {"", ""},
  };
  for (const Case& c : cases) {
    cli::KeptLog log;
    log.AppendText(c.log);
    EXPECT_EQ(log.Reason(), c.reason);
  }
  cli::KeptLog log;
  log.AppendText("\nERROR: Invalid Unity web file.\n");
  EXPECT_TRUE(log.Holds("\nERROR: Invalid Unity web file.\n"));
  EXPECT_FALSE(log.Holds("\nERROR: Useless Unity web file.\n"));
  // A line end does occur in the log, so a plain substring search would wrongly say yes here.
  EXPECT_FALSE(log.Holds("\n"));
}

}  // namespace
