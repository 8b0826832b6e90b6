#include "assets/painting_bundle.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/log_sink.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Not on Windows: makes symbolic links, which Wine cannot and Windows only with a privilege.
#ifndef _WIN32
// A tab's cache folder that is a link (the cache root, its parent or one of the two
// sub-folders the tab empties) is refused before anything is emptied, so the files
// the link points to stay.
TEST(OpenBundle, LinkedCacheFoldersAreRefused) {
  for (const char* linked :
       {"cache", "cache/painting", "cache/painting/Main", "cache/painting/Dependencies"}) {
    SCOPED_TRACE(linked);
    testsupport::TempDir dir;
    const fs::path theirs = dir.path() / "theirs";
    fs::create_directories(theirs / "sub");
    std::ofstream(theirs / "sub" / "file") << "someone else's";
    const fs::path link = dir.path() / linked;
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(theirs, link);
    base::UselessReflector log;
    EXPECT_THROW(
        assets::OpenBundle(bundle::ToolReader(), (dir.path() / "bundle").string(),
                           (dir.path() / "cache/painting").string(), "Main", "Dependencies", log),
        fs::filesystem_error);
    EXPECT_TRUE(fs::exists(theirs / "sub" / "file"));
  }
}
#endif

}  // namespace
