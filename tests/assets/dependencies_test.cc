// Dependencies found on disk: by file name beside the painting, or by CAB name
// through the archive directories of a folder and, in a game-like tree, its
// neighbours.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "base/data_error.h"
#include "base/file_io.h"
#include "assets/archive_index.h"
#include "assets/dependencies.h"
#include "tests/support/string_log.h"
#include "tests/support/test_support.h"
#include "tests/unity/synth.h"

namespace {

namespace fs = std::filesystem;

// Lower-case forms for the lookups; WriteBundle stores the same names in upper case, so each match
// also shows that case is ignored.
constexpr const char* kCabA = "cab-00000000000000000000000000000aaa";
constexpr const char* kCabB = "cab-00000000000000000000000000000bbb";
constexpr const char* kCabC = "cab-00000000000000000000000000000ccc";

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, which a signed char can hold.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A bundle file whose archive holds the serialized file `cab` (named as Unity names
// it, in upper case) and its ".resS".
void WriteBundle(const fs::path& path, const std::string& cab, size_t extra = 0) {
  // Creates the parent folders, so a test can name any path under its temporary folder without
  // preparing it first.
  fs::create_directories(path.parent_path());
  // Drops the first four characters, so `cab` must begin with "cab-": "cab-...aaa" is stored as
  // "CAB-...AAA".
  const std::string name = "CAB-" + Upper(cab.substr(4));
  // `extra` lengthens the first entry, so a bundle rewritten at the same path differs in size too:
  // 16 bytes by default, 116 with an extra of 100.
  base::WriteFile(path, synth::Archive({{name, std::vector<uint8_t>(16 + extra, 1)},
                                        {name + ".resS", std::vector<uint8_t>(32, 2), 0}}));
}

using testsupport::StringLog;

// The bundle info object of a painting listing `dependencies` as they stand.
bundle::Lines Info(const std::vector<std::string>& dependencies) {
  bundle::Lines info{"AssetBundle\n", "\tm_Name \"painting/x\" (string)\n",
                     "\tm_Dependencies  (vector)\n",
                     "\t\tsize " + std::to_string(dependencies.size()) + " (int)\n"};
  // Values are written without any check of form or case, which lets tests pass upper-case CAB
  // names and malformed values.
  for (const std::string& d : dependencies) info.push_back("\t\tdata \"" + d + "\" (string)\n");
  return info;
}

class DependenciesTest : public ::testing::Test {
 protected:
  // The index is one object shared by the whole process, so what an earlier test left in it must
  // go before each test.
  void SetUp() override { assets::ArchiveIndex::Shared().Clear(); }
  fs::path root() const { return dir_.path() / "AssetBundles"; }
  testsupport::TempDir dir_;
};

TEST_F(DependenciesTest, IndexFindsCabNamesAndSkipsWhatIsNoBundle) {
  const fs::path folder = root() / "painting";
  WriteBundle(folder / "hero_tex", kCabA);
  base::WriteFile(folder / "notes.txt", std::vector<uint8_t>{'h', 'i'});
  std::vector<uint8_t> cut = synth::Archive({{"CAB-00000000000000000000000000000CCC", {1}}});
  // Cut to 30 bytes, the archive is incomplete; looking for the name it was built with must give
  // nothing rather than throw.
  cut.resize(30);
  base::WriteFile(folder / "truncated", cut);
  // More entries than any bundle has: skipped whole, though one is the CAB name.
  std::vector<synth::Entry> many;
  // The `<=` makes one entry more than the limit. The CAB name sits at entry 0, so an index that
  // merely stopped reading at the limit would still find it and fail the check.
  for (size_t i = 0; i <= assets::kMaxIndexedEntries; ++i) {
    many.push_back({i == 0 ? std::string("CAB-00000000000000000000000000000BBB")
                           : "e" + std::to_string(i),
                    {1}});
  }
  base::WriteFile(folder / "crowded", synth::Archive(many));
  // A folder named like a texture bundle, which the scan has to pass over.
  fs::create_directories(folder / "sub_tex");
#ifndef _WIN32
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);  // would hang if opened
#endif
  assets::ArchiveIndex& index = assets::ArchiveIndex::Shared();
  EXPECT_EQ(index.Find(folder, kCabA), folder / "hero_tex");
  EXPECT_EQ(index.Find(folder, Upper(kCabA)), folder / "hero_tex");
  // The archive does hold this entry, but a resource file's name must not lead to the bundle.
  EXPECT_EQ(index.Find(folder, std::string("CAB-") + Upper(kCabA).substr(4) + ".resS"),
            std::nullopt);
  EXPECT_EQ(index.Find(folder, kCabB), std::nullopt);
  EXPECT_EQ(index.Find(folder, kCabC), std::nullopt);
  // A folder that does not exist is a plain miss, not an error.
  EXPECT_EQ(index.Find(dir_.path() / "missing", kCabA), std::nullopt);
}

TEST_F(DependenciesTest, IndexReadsAgainWhatChanged) {
  const fs::path folder = root() / "painting";
  WriteBundle(folder / "hero_tex", kCabA);
  assets::ArchiveIndex& index = assets::ArchiveIndex::Shared();
  // This first lookup makes the index read the folder; without it the checks below would not
  // exercise reading again.
  ASSERT_EQ(index.Find(folder, kCabA), folder / "hero_tex");
  // The file now holds another serialized file (and has another size).
  WriteBundle(folder / "hero_tex", kCabB, 100);
  // Both directions matter: the old name has to disappear as well as the new one appear.
  EXPECT_EQ(index.Find(folder, kCabA), std::nullopt);
  EXPECT_EQ(index.Find(folder, kCabB), folder / "hero_tex");
  // A file added since the folder was read is found.
  WriteBundle(folder / "arm_tex", kCabC);
  EXPECT_EQ(index.Find(folder, kCabC), folder / "arm_tex");
  // A file removed is no longer named.
  fs::remove(folder / "hero_tex");
  EXPECT_EQ(index.Find(folder, kCabB), std::nullopt);
}

TEST_F(DependenciesTest, FoldersLookedInFollowTheGameLayout) {
  for (const char* sub : {"painting", "paintingface", "char", "bg", "AssetBundles2"}) {
    fs::create_directories(root() / sub);
  }
  // A plain file among the sub-folders; it appears in no expected list.
  base::WriteFile(root() / "file_not_folder", std::vector<uint8_t>{1});
  fs::create_directories(dir_.path() / "mine" / "painting");
  fs::create_directories(dir_.path() / "mine" / "faces");
  fs::create_directories(dir_.path() / "loose");
  struct Case {
    fs::path folder;
    std::vector<fs::path> expected;
  };
  // Order is part of the expectation: the folder itself, its parent, then "paintingface" and
  // "painting" ahead of the other sub-folders, which follow by name with upper case first. The
  // starting folder is not repeated among them.
  const std::vector<Case> cases = {
      {root() / "painting",
       {root() / "painting", root(), root() / "paintingface", root() / "AssetBundles2",
        root() / "bg", root() / "char"}},
      {root() / "char",
       {root() / "char", root(), root() / "paintingface", root() / "painting",
        root() / "AssetBundles2", root() / "bg"}},
      // A "painting" folder anywhere is the game's layout, whatever its parent's name.
      {dir_.path() / "mine" / "painting",
       {dir_.path() / "mine" / "painting", dir_.path() / "mine", dir_.path() / "mine" / "faces"}},
      // Any other folder: only itself.
      {dir_.path() / "loose", {dir_.path() / "loose"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    std::vector<fs::path> got = assets::DependencyFolders(c.folder);
    // Normalizing works on the text alone, so differences in spelling such as "a/../b" do not make
    // equal folders compare unequal.
    for (fs::path& p : got) p = p.lexically_normal();
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(DependenciesTest, BothFormsResolveAndWhatIsMissingSaysWhereItWasLookedFor) {
  const fs::path painting = root() / "painting";
  WriteBundle(painting / "hero_tex", kCabA);
  WriteBundle(root() / "paintingface" / "hero_face_tex", kCabB);  // where users found one
  WriteBundle(root() / "paintingface" / "hero", kCabC);           // a face bundle
  // One byte is no archive, yet this dependency must resolve: a file looked up by name is not
  // required to be a readable bundle.
  base::WriteFile(painting / "hero_arm_tex", std::vector<uint8_t>{1});
  // Left empty, this folder still counts as a place searched and brings the total to four.
  fs::create_directories(root() / "bg");
  // No file is written at this path; its folder is what places the search.
  const std::string bundle = (painting / "hero").string();
  const std::string missing = "cab-0000000000000000000000000000dead";

  const std::vector<assets::Dependency> all = assets::ResolveDependencies(
      bundle, Info({kCabA, "painting/hero_arm_tex", Upper(kCabB), kCabC, missing,
                    "painting/gone_tex"}));
  // Results keep the order of the list, one for each value, found or not. The assertion stops the
  // test before the indexing below could run past the end.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].name, "hero_tex");
  EXPECT_EQ(all[0].cab, kCabA);
  EXPECT_EQ(fs::path(all[0].path), painting / "hero_tex");
  EXPECT_EQ(all[1].name, "hero_arm_tex");
  // `cab` stays empty for a dependency listed by path; only the CAB form fills it.
  EXPECT_EQ(all[1].cab, "");
  EXPECT_EQ(fs::path(all[1].path), painting / "hero_arm_tex");
  EXPECT_EQ(all[2].name, "hero_face_tex");
  EXPECT_EQ(fs::path(all[2].path), root() / "paintingface" / "hero_face_tex");
  EXPECT_EQ(all[3].name, "hero");
  EXPECT_FALSE(all[3].IsTexture());
  EXPECT_FALSE(all[4].present());
  EXPECT_EQ(all[4].name, missing);
  EXPECT_TRUE(all[4].IsTexture());  // reported as a missing texture bundle
  EXPECT_EQ(all[4].searched.size(), 4u);  // painting, AssetBundles, paintingface, bg
  // The message spells out the first two folders and counts the rest: 4 searched less 2 named
  // leaves 2.
  EXPECT_EQ(assets::DescribeMissing(all[4]),
            missing + " (looked in " + painting.string() + ", " + root().string() +
                " and its 2 other sub-folders)");
  EXPECT_FALSE(all[5].present());
  // A dependency listed by path is described by its file name alone, with no list of folders.
  EXPECT_EQ(assets::DescribeMissing(all[5]), "gone_tex");

  StringLog log;
  const std::vector<assets::Dependency> textures = assets::TextureDependencies(
      bundle, Info({kCabA, kCabC, missing}), log);
  // Three go in and two come out: the face bundle is dropped, while the missing one stays so that
  // it can be reported.
  ASSERT_EQ(textures.size(), 2u);
  EXPECT_EQ(textures[0].name, "hero_tex");
  EXPECT_EQ(textures[1].name, missing);
  // Comparing the whole log also shows that the missing dependency adds no line of its own here.
  EXPECT_EQ(log.text, "\nDependency " + std::string(kCabC) + " is " +
                          (root() / "paintingface" / "hero").string() +
                          ", which is no texture bundle (no \"_tex\" in its name): not used.");
}

TEST_F(DependenciesTest, AValueOfNeitherFormNamesTheBundleAndTheValue) {
  try {
    // "flat_tex" has neither the "cab-" prefix nor a folder before the name, so it fits neither
    // form.
    assets::ResolveDependencies((root() / "painting" / "hero").string(), Info({"flat_tex"}));
    ADD_FAILURE() << "accepted";
  } catch (const base::DataError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("hero"), std::string::npos) << what;
    // The search includes the quotation marks, so the message must quote the value exactly as
    // listed.
    EXPECT_NE(what.find("\"flat_tex\""), std::string::npos) << what;
  }
}

}  // namespace
