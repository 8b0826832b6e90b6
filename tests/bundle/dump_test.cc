#include "bundle/dump.h"

#include <fstream>

#include "tests/support/test_support.h"

namespace {

using base::DataError;
using base::Decimal;
using bundle::Lines;

// The token is what stands between the first and the second space. In a block head these are
// neighbours, so it is empty; in "m_PathID\t7 8 (SInt64)" the first space comes after the 7, so it
// is "8".
TEST(Lookups, ScalarToken) {
  struct Case {
    const char* line;
    const char* token;
  } cases[] = {
      {"\t\tm_PathID -123 (SInt64)\n", "-123"},
      {"\ttexture  (PPtr<Texture2D>)\n", ""},  // block head: two spaces
      {"\t\tsize 2\n", "2\n"},                // one space: runs to the end, line end included
      {"\t\tm_PathID\t7 8 (SInt64)\n", "8"},   // tabs are no separators
      {"a b", "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(bundle::ScalarToken(c.line), c.token) << c.line;
  // Without any space there is no token to give, which is an error and not an empty result.
  EXPECT_THROW(bundle::ScalarToken("\t\tm_PathID\n"), base::DataError);
}

// The value lies between the first two quotes; later quotes on the line are ignored.
TEST(Lookups, QuotedValue) {
  struct Case {
    const char* line;
    const char* value;
  } cases[] = {
      {"\tm_Name \"face\" (string)\n", "face"},
      {"\tm_Name \"\" (string)\n", ""},
      {"\tm_Name \"a b\" \"c\"\n", "a b"},
      {"\tm_Name \"open\n", "open\n"},  // one quote: the rest, line end included
  };
  for (const Case& c : cases) EXPECT_EQ(bundle::QuotedValue(c.line), c.value) << c.line;
  EXPECT_THROW(bundle::QuotedValue("\tm_Name face (string)\n"), base::DataError);
}

TEST(Lookups, VectorValue) {
  struct Case {
    const char* line;
    std::vector<const char*> numbers;
  } cases[] = {
      {"\tm_Pivot (0.5 0.5) (Vector2f)\n", {"0.5", "0.5"}},
      {"\tm_LocalScale (1 1 1) (Vector3f)\n", {"1", "1", "1"}},
      {"\tm_AnchoredPosition (-4.28 1E-05) (Vector2f)\n", {"-4.28", "0.00001"}},
      {"\tv (1 2(3 4)\n", {"1", "2"}},  // cut at the next "("
      {"\tv (7 8\n", {"7", "8"}},       // no ")": up to the line end
  };
  for (const Case& c : cases) {
    std::vector<Decimal> want;
    // Values are compared as decimals and not as text, so 1E-05 equals 0.00001.
    for (const char* n : c.numbers) want.push_back(Decimal::Parse(n));
    EXPECT_EQ(bundle::VectorValue(c.line), want) << c.line;
  }
  // Numbers are split at single spaces: a doubled space leaves an empty number, and a tab stays
  // inside one, so both are refused, as are empty brackets and a missing "(".
  for (const char* bad : {"\tm_Pivot 0.5 0.5\n", "\tm_Pivot (0.5  0.5) (Vector2f)\n",
                          "\tm_Pivot () (Vector2f)\n", "\tm_Pivot (a 1) (Vector2f)\n",
                          "\tm_Pivot (1\t2) (Vector2f)\n"}) {
    EXPECT_THROW(bundle::VectorValue(bad), base::DataError) << bad;
  }
}

TEST(Lookups, WholeNumber) {
  // The line end is accepted because ScalarToken leaves it on the token of a line such as "size
  // 2".
  EXPECT_EQ(bundle::WholeNumber("2\n"), 2);
  EXPECT_EQ(bundle::WholeNumber("-17"), -17);
  EXPECT_EQ(bundle::WholeNumber(" +3 "), 3);
  // The row of nines has 20 digits and lies beyond 64 bits, whose signed maximum is about 9.2e18:
  // it throws instead of wrapping.
  for (const char* bad : {"", "\n", "1.5", "x", "99999999999999999999", "-"}) {
    EXPECT_THROW(bundle::WholeNumber(bad), base::DataError) << bad;
  }
}

TEST(Lookups, ContainsAndClassTest) {
  EXPECT_TRUE(bundle::Contains("\t\tdatadata\n", "data"));
  EXPECT_TRUE(bundle::Contains("\tm_SpriteRenderer x\n", "m_Sprite"));
  EXPECT_FALSE(bundle::Contains("\tm_sprite x\n", "m_Sprite"));
  // The class test looks for the name anywhere in the first line, so SpriteAtlas counts as Sprite.
  // Later lines do not count, as the next check shows.
  EXPECT_TRUE(bundle::IsClass({"SpriteAtlas\n", "\tm_Sprite\n"}, "Sprite"));
  EXPECT_FALSE(bundle::IsClass({"GameObject\n", "\tSprite\n"}, "Sprite"));
  EXPECT_FALSE(bundle::IsClass({}, "Sprite"));
}

// The class test of a dump on disk reads its first line only and answers as IsClass
// on the whole dump; a PathID that is no number, or a missing dump, throws.
TEST(Lookups, ClassTestOfADumpOnDisk) {
  testsupport::TempDir dir;
  const std::string folder = dir.path().string();
  const std::pair<const char*, std::string> dumps[] = {
      {"1", "Sprite\n\tm_Name \"a\"\n"},
      {"2", "Texture2D\n\tm_Sprite x\n" + std::string(1 << 20, '0') + "\n"},
      {"-3", "SpriteAtlas\r\n\tm_x 1\r\n"},
      {"4", ""},
  };
  for (const auto& [id, text] : dumps) {
    std::ofstream(dir.path() / (std::string(id) + ".txt"), std::ios::binary) << text;
    EXPECT_EQ(bundle::ObjectIsClass(folder, id, "Sprite"),
              bundle::IsClass(bundle::ReadObjectDump(folder, id), "Sprite"))
        << id;
  }
  EXPECT_TRUE(bundle::ObjectIsClass(folder, "-3", "Sprite"));
  EXPECT_FALSE(bundle::ObjectIsClass(folder, "2", "Sprite"));
  EXPECT_THROW(bundle::ObjectIsClass(folder, "5", "Sprite"), base::DataError);
  EXPECT_THROW(bundle::ObjectIsClass(folder, "../1", "Sprite"), base::DataError);

  // The class line itself, as every reader of a dump's class takes it: the line end
  // (LF or CR LF) dropped, a dump without one or an empty dump read whole.
  std::ofstream(dir.path() / "6.txt", std::ios::binary) << "Mesh";
  const std::pair<const char*, const char*> lines[] = {
      {"1", "Sprite"}, {"-3", "SpriteAtlas"}, {"4", ""}, {"6", "Mesh"}, {"2", "Texture2D"}};
  for (const auto& [id, line] : lines) {
    EXPECT_EQ(bundle::ClassLine(dir.path() / (std::string(id) + ".txt")), line) << id;
  }
  EXPECT_THROW(bundle::ClassLine(dir.path() / "5.txt"), base::DataError);
}

// Positions, windows and element references count from the first identical line.
TEST(Lookups, PositionsWindowsAndReferences) {
  Lines d = {
      "RectTransform\n",                 // 0
      "\tm_GameObject  (PPtr<GameObject>)\n",  // 1
      "\t\tm_FileID 0 (int)\n",          // 2
      "\t\tm_PathID 11 (SInt64)\n",      // 3
      "\tm_Children  (vector)\n",        // 4
      "\t\tsize 2 (int)\n",              // 5
      "\t\tdata  (PPtr<Transform>)\n",   // 6
      "\t\t\tm_FileID 0 (int)\n",        // 7
      "\t\t\tm_PathID 21 (SInt64)\n",    // 8
      "\t\tdata  (PPtr<Transform>)\n",   // 9
      "\t\t\tm_FileID 0 (int)\n",        // 10
      "\t\t\tm_PathID 21 (SInt64)\n",    // 11: identical to 8, judged at 8
      "\tm_Father  (PPtr<Transform>)\n", // 12
      "\t\tm_FileID 0 (int)\n",          // 13: identical to 2
      "\t\tm_PathID 0 (SInt64)\n",       // 14
      "\tm_Sprite  (PPtr<Sprite>)\n",    // 15
      "\t\tm_FileID 0 (int)\n",          // 16
  };
  EXPECT_EQ(bundle::LinePosition(d, d[11]), 8u);
  EXPECT_THROW(bundle::LinePosition(d, "nowhere\n"), base::DataError);
  auto w = bundle::Window(d, d[15], 2);
  ASSERT_EQ(w.size(), 1u);  // the dump ends first
  EXPECT_EQ(w[0], d[16]);

  EXPECT_EQ(bundle::ReferenceLookup(d, d[1]), (std::vector<std::string>{"11"}));
  // A null reference is still given, as "0".
  EXPECT_EQ(bundle::ReferenceLookup(d, d[12]), (std::vector<std::string>{"0"}));
  // Only an m_FileID line follows this head, so there is nothing to give.
  EXPECT_TRUE(bundle::ReferenceLookup(d, d[15]).empty());

  EXPECT_EQ(bundle::ElementReference(d, d[8]), "21");
  EXPECT_EQ(bundle::ElementReference(d, d[11]), "21");
  EXPECT_EQ(bundle::ElementReference(d, d[3]), std::nullopt);   // head has no "data"
  EXPECT_EQ(bundle::ElementReference(d, d[14]), std::nullopt);
  EXPECT_EQ(bundle::ElementReference(d, d[7]), std::nullopt);   // no "m_PathID"
  Lines early = {"data\n", "\tm_PathID 5 (SInt64)\n", "\tm_PathID 6 (SInt64)\n"};
  EXPECT_EQ(bundle::ElementReference(early, early[1]), std::nullopt);  // position 1
  EXPECT_EQ(bundle::ElementReference(early, early[2]), "6");

  // Two identical lines: the second is judged by the first one's line two above.
  Lines twins = {"X\n", "\thead\n", "\t\tm_PathID 3 (SInt64)\n", "\tdata\n", "\tx\n",
                 "\t\tm_PathID 3 (SInt64)\n"};
  EXPECT_EQ(bundle::ElementReference(twins, twins[5]), std::nullopt);

  // Takes the m_PathID values in dump order, with the repeated 21 and the null reference kept.
  EXPECT_EQ(bundle::ComponentReferences(d), (std::vector<std::string>{"11", "21", "21", "0"}));
}

// Splits a body into dump lines below the class name. The body must end with a line feed, since
// each step resumes one past the one it found.
Lines InfoObject(const std::string& body) {
  Lines out = {"AssetBundle\n"};
  size_t start = 0;
  while (start < body.size()) {
    size_t nl = body.find('\n', start);
    // The + 1 keeps the line feed: "\tab\n" has it at 3, so 4 characters are taken.
    out.push_back(body.substr(start, nl - start + 1));
    start = nl + 1;
  }
  return out;
}

TEST(BundleInfo, MainObjectDependenciesAndPreload) {
  Lines info = InfoObject(
      "\tm_PreloadTable  (vector)\n"
      "\t\tsize 2 (int)\n"
      "\t\tdata  (PPtr<Object>)\n"
      "\t\t\tm_FileID 0 (int)\n"
      "\t\t\tm_PathID -7 (SInt64)\n"
      "\t\tdata  (PPtr<Object>)\n"
      "\t\t\tm_FileID 1 (int)\n"
      "\t\t\tm_PathID 9 (SInt64)\n"
      "\tm_Container  (map)\n"
      "\t\tsize 1 (int)\n"
      "\t\tdata  (pair)\n"
      "\t\t\tfirst \"assets/x.prefab\" (string)\n"
      "\t\t\tsecond  (AssetInfo)\n"
      "\t\t\t\tasset  (PPtr<Object>)\n"
      "\t\t\t\t\tm_FileID 0 (int)\n"
      "\t\t\t\t\tm_PathID 42 (SInt64)\n"
      "\tm_Dependencies  (vector)\n"
      "\t\tsize 2 (int)\n"
      "\t\tdata \"a/b_tex\" (string)\n"
      "\t\tdata \"a/b/c\" (string)\n"
      "\tm_IsStreamedSceneAssetBundle 0 (bool)\n");
  // The main object is the m_PathID behind m_Container, so the -7 and 9 of the preload table
  // before it are passed over.
  EXPECT_EQ(bundle::MainObject(info), "42");
  // The name is the part after the first slash, up to the next one: "a/b_tex" gives "b_tex",
  // "a/b/c" gives "b".
  EXPECT_EQ(bundle::DependencyNames(info), (std::vector<std::string>{"b_tex", "b"}));
  // The 9 counts although its m_FileID is 1, and 42 does not, as the line two above it is the
  // asset head.
  EXPECT_EQ(bundle::PreloadElements(info), (std::vector<std::string>{"-7", "9"}));
}

TEST(BundleInfo, EdgeCases) {
  // No container: main object "0".
  EXPECT_EQ(bundle::MainObject(InfoObject("\tm_PathID 5 (SInt64)\n")), "0");
  // An empty container has no m_PathID behind it and gives "0" as well.
  EXPECT_EQ(bundle::MainObject(InfoObject("\tm_Container  (map)\n\t\tsize 0 (int)\n")), "0");
  // A count of 0 reads nothing after it, even a line without quotes.
  EXPECT_TRUE(bundle::DependencyNames(
                  InfoObject("\tm_Dependencies  (vector)\n\t\tsize 0 (int)\n\t\tjunk\n"))
                  .empty());
  // A count larger than what follows takes the lines there are.
  EXPECT_EQ(bundle::DependencyNames(
                InfoObject("\tm_Dependencies  (vector)\n\t\tsize 5 (int)\n\t\tdata \"f/n\"\n")),
            (std::vector<std::string>{"n"}));
  // A dependency line between m_Container and the main object's m_PathID is not taken.
  EXPECT_TRUE(bundle::DependencyNames(InfoObject("\tm_Container  (map)\n"
                                                 "\tm_Dependencies  (vector)\n"
                                                 "\t\tsize 1 (int)\n"
                                                 "\t\tdata \"f/n\" (string)\n"
                                                 "\t\tm_PathID 4 (SInt64)\n"))
                  .empty());
  // A name without a slash has no second part, so it throws. So do the two cases below, a missing
  // size line and a size that is no number.
  EXPECT_THROW(bundle::DependencyNames(
                   InfoObject("\tm_Dependencies  (vector)\n\t\tsize 1 (int)\n\t\tdata \"flat\"\n")),
               base::DataError);
  EXPECT_THROW(bundle::DependencyNames(InfoObject("\tm_Dependencies  (vector)\n")),
               base::DataError);
  EXPECT_THROW(
      bundle::DependencyNames(InfoObject("\tm_Dependencies  (vector)\n\t\tsize two (int)\n")),
      base::DataError);
}

// Current bundles name a dependency by the CAB name of its serialized file; old and
// new forms may meet in one list, and a value of neither form is refused by name.
TEST(BundleInfo, DependenciesByCabNameAndByFolderMeetInOneList) {
  const std::string cab = "cab-ba1228d4ce809b6c1273a9150f3f0fdd";
  EXPECT_EQ(bundle::DependencyNames(InfoObject("\tm_Dependencies  (vector)\n"
                                               "\t\tsize 3 (int)\n"
                                               "\t\tdata \"" + cab + "\" (string)\n"
                                               "\t\tdata \"painting/hero_tex\" (string)\n"
                                               "\t\tdata \"CAB-BA1228D4CE809B6C1273A9150F3F0FDE\" (string)\n")),
            (std::vector<std::string>{cab, "hero_tex", "CAB-BA1228D4CE809B6C1273A9150F3F0FDE"}));
  for (const char* bad : {"cab-ba1228d4ce809b6c1273a9150f3f0fd", "cab-ba1228d4ce809b6c1273a9150f3f0fddd",
                          "cab-ba1228d4ce809b6c1273a9150f3f0fdg", "cabba1228d4ce809b6c1273a9150f3f0fdd0",
                          "hero_tex", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(bundle::IsCabName(bad));
    try {
      bundle::DependencyNames(InfoObject(std::string("\tm_Dependencies  (vector)\n\t\tsize 1 (int)\n"
                                                     "\t\tdata \"") + bad + "\" (string)\n"));
      ADD_FAILURE() << "accepted";
    } catch (const base::DataError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + bad + "\""), std::string::npos)
          << e.what();
    }
  }
  EXPECT_TRUE(bundle::IsCabName("Cab-0123456789ABCDEFabcdef0123456789"));
}

TEST(BundleInfo, PreloadElementsTakeEachLineAtItsFirstPosition) {
  // A line text seen first outside an element counts nowhere, and one seen first in
  // an element counts wherever it appears again.
  Lines info = InfoObject(
      "\tm_Script  (PPtr<MonoScript>)\n"
      "\t\tm_FileID 0 (int)\n"
      "\t\t\tm_PathID 3 (SInt64)\n"
      "\tm_PreloadTable  (vector)\n"
      "\t\tsize 3 (int)\n"
      "\t\tdata  (PPtr<Object>)\n"
      "\t\t\tm_FileID 0 (int)\n"
      "\t\t\tm_PathID 3 (SInt64)\n"
      "\t\tdata  (PPtr<Object>)\n"
      "\t\t\tm_FileID 0 (int)\n"
      "\t\t\tm_PathID 8 (SInt64)\n"
      "\tm_MainAsset  (AssetInfo)\n"
      "\t\t\tm_PathID 8 (SInt64)\n");
  // The text with 3 first stands two lines below m_Script, so its copy in the table is skipped
  // too. The text with 8 first stands two lines below a data line, so the copy under m_MainAsset
  // counts as well.
  EXPECT_EQ(bundle::PreloadElements(info), (std::vector<std::string>{"8", "8"}));
}

// The id becomes part of a file name, so just digits with an optional leading minus are let
// through; a slash or dots could lead to another folder.
TEST(ReadDump, OnlyADecimalPathIdNamesAnObjectDump) {
  for (const char* id : {"0", "-5", "9223372036854775807"}) {
    EXPECT_EQ(bundle::ObjectDumpPath("c", id), std::string("c/") + id + ".txt");
  }
  // Tokens a forged dump line can give, and near misses.
  for (const char* id : {"../../x", "", "-", "+5", "5\n", " 5", "1.5", "5/../../7", "0x10"}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(bundle::ObjectDumpPath("c", id), base::DataError);
    EXPECT_THROW(bundle::ReadObjectDump("c", id), base::DataError);
  }
}

TEST(ReadDump, KeepsLineEndsAndReadsCrLfAsLf) {
  testsupport::TempDir dir;
  {
    // The stream lives in a scope of its own, so the file is written out before the read below.
    std::ofstream f(dir.path() / "7.txt", std::ios::binary);
    f << "GameObject\r\n\tm_Name \"a\" (string)\r\n\t\n\tlast \"x\"";
  }
  // A line with just a tab is kept, and the last line gets no line feed added, as the file has
  // none there.
  Lines want = {"GameObject\n", "\tm_Name \"a\" (string)\n", "\t\n", "\tlast \"x\""};
  EXPECT_EQ(bundle::ReadObjectDump(dir.path().string(), "7"), want);
  EXPECT_EQ(bundle::ObjectDumpPath("c/d", "-5"), "c/d/-5.txt");
  EXPECT_THROW(bundle::ReadObjectDump(dir.path().string(), "0"), base::DataError);
}

}  // namespace
