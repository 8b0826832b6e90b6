#include "base/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A job's cache folder is its own, goes when the job ends, and is never named to
// the user: messages that hold its path show "<cache>" instead.
TEST(Scratch, AFolderOfItsOwnThatMessagesDoNotName) {
  std::string inside, root;
  {
    const base::ScratchFolder scratch;
    const base::ScratchFolder other;
    root = scratch.path().string();
    EXPECT_NE(root, other.path().string());
    EXPECT_TRUE(fs::is_empty(scratch.path()));
    inside = scratch.Sub("painting/Main/aurora/5.txt");
    const std::string two = "cannot create '" + inside + "': No space left on device; see " +
                            other.Sub("x");
    EXPECT_EQ(base::WithoutScratchPaths(two),
              "cannot create '<cache>" + inside.substr(root.size()) +
                  "': No space left on device; see <cache>" +
                  other.Sub("x").substr(other.path().string().size()));
  }
  EXPECT_FALSE(fs::exists(root));
  // Other paths, and names that only look alike, stay as they are.
  for (const std::string& text : {std::string("cannot read 'painting/aurora'"),
                                 std::string("/home/me/vren-cli-12/a"), std::string("")}) {
    EXPECT_EQ(base::WithoutScratchPaths(text), text);
  }
}

}  // namespace
