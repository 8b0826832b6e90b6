#include "base/log_sink.h"
#include "bundle/unpacker.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <sys/stat.h>

#include <cstdlib>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/string_log.h"
#include "tests/support/test_support.h"
#include "tests/support/unpack_support.h"
#include "tests/unity/hostile.h"

namespace {

namespace fs = std::filesystem;
using base::DataError;

using RecordingSink = testsupport::LeftOverLog;
using testsupport::ReadText;

void Spit(const fs::path& p, const std::string& text) {
  if (!p.parent_path().empty()) fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << text;
}

// The files of a folder, name -> contents.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = ReadText(e.path());
  return out;
}

const char kDump[] =
    "External References\n"
    "path(1): \"archive:/CAB-1/CAB-1\" GUID: 0 Type: 0\n"
    "\n"
    "ID: -5 (ClassID: 224) RectTransform\n"
    "\tm_AnchorMin (0 0) (Vector2f)\n"
    "\tm_AnchorMax (1 1) (Vector2f)\n"
    "\tm_Pivot (0.5 0.5) (Vector2f)\n"
    "\n";

// Not on Windows: the stand-in tools are shell scripts; on Windows the unpacker is
// tested with the real tools (layout, painting and face tests).
#ifndef _WIN32
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs in a fresh working folder holding stand-in tools:
//   WebExtract copies the folder "src" to "<bundle>_data", as ours names it, (or to
//   `unpacked`) and prints its "creating folder" line, recording its argument;
//   binary2text records its argument and copies "dump.txt" to "<arg>.txt".
class Unpack : public ::testing::Test {
 public:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_.path());
    fs::create_directory("cache");
    Spit("x.bundle", "bundle");
  }
  void TearDown() override {
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
  }

  void Tool(const fs::path& where, const std::string& body) {
    Spit(where, "#!/bin/sh\n" + body);
    fs::permissions(where, fs::perms(0755));
  }
  void StandardTools(const std::string& unpacked = "") {
    const std::string folder = unpacked.empty() ? "\"$1_data\"" : ShellQuote(unpacked);
    Tool("WebExtract",
         "printf '%s' \"$1\" > webextract.arg\n"
         "mkdir -p " + folder + "\n"
         "[ -d src ] && cp -R src/. " + folder + "/\n"
         "echo \"Extracting file '$1'...\"\n"
         "printf \"  creating folder '%s'\\n\" " + folder + "\n"
         "echo 'All ok!'\n");
    Tool("binary2text",
         "printf '%s' \"$1\" > binary2text.arg\n"
         "[ -f dump.txt ] && cp dump.txt \"$1.txt\"\n"
         "echo done\n");
  }
  // A WebExtract that unpacks as ours does: into the new folder "<bundle>_data"
  // beside the bundle, named in its "creating folder" line as it stands.
  void WebExtractBesideTheBundle() {
    Tool("WebExtract",
         "mkdir \"$1_data\" || exit 1\n"
         "cp -R src/. \"$1_data\"/\n"
         "printf \"  creating folder '%s'\\n\" \"$1_data\"\n");
  }
  // Every file below `dir`, as paths relative to it.
  static std::set<std::string> Tree(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).string());
    }
    return out;
  }
  base::Result<bundle::Unpacked> Run(std::string_view mode, const std::string& ab = "x.bundle") {
    return bundle::ExtractAssetBundle(ab, "cache", sink_, mode);
  }
  // What a run gave: the copied resource file, "" for none; or, when it gave up, the
  // code's words and the message.
  static std::string Gave(const base::Result<bundle::Unpacked>& r) {
    if (!r) return std::string(base::CodeName(r.error().code)) + ": " + r.error().message;
    return r->resource.value_or("");
  }

  testsupport::TempDir dir_;
  fs::path old_cwd_;
  RecordingSink sink_;
};

// How a run that cannot read its bundle gives up.
constexpr char kUnreadable[] = "not a Unity bundle: Can't read or not a Unity web file.";

constexpr char kAllSteps[] =
    "Unpacking AssetBundle...\nReading unpacked CAB File...\nSpliting AssetBundle data...\n"
    "Creating cache files...\n";

TEST_F(Unpack, TextAssetModeSplitsAndCleansUp) {
  StandardTools();
  Spit("src/CAB-1", "serialized");
  Spit("src/CAB-1.resS", "pixels");
  Spit("dump.txt", kDump);
  EXPECT_EQ(Gave(Run(bundle::kTextAsset)), "");
  EXPECT_EQ(sink_.text, kAllSteps);
  EXPECT_EQ(Files("cache"),
            (std::map<std::string, std::string>{
                {"-5.txt", "RectTransform\n\tm_AnchorMin (0 0) (Vector2f)\n"
                           "\tm_AnchorMax (1 1) (Vector2f)\n\tm_Pivot (0.5 0.5) (Vector2f)\n"}}));
  EXPECT_EQ(ReadText("binary2text.arg"), "x.bundle_data/CAB-1");
  EXPECT_FALSE(fs::exists("x.bundle_data"));
}

TEST_F(Unpack, Texture2DModeCopiesTheResourceFile) {
  StandardTools();
  Spit("src/CAB-1", "serialized");
  Spit("src/CAB-1.resS", "pixels");
  Spit("dump.txt", kDump);
  Spit("cache/CAB-1.resS", "stale");
  Spit("cache/other.txt", "kept");
  EXPECT_EQ(Gave(Run(bundle::kTexture2D)), "cache/CAB-1.resS");
  EXPECT_EQ(ReadText("cache/CAB-1.resS"), "pixels");
  EXPECT_EQ(ReadText("cache/other.txt"), "kept");
  EXPECT_TRUE(fs::exists("cache/-5.txt"));
  EXPECT_EQ(sink_.text, kAllSteps);
  EXPECT_FALSE(fs::exists("x.bundle_data"));
}

// Texture2D mode gives up silently, after removing the unpacked folder, unless a
// file's suffix is exactly ".resS".
TEST_F(Unpack, Texture2DModeWithoutResourceGivesUp) {
  for (const char* other : {"CAB-1.ress", "CAB-1.RESS", "CAB-1.resource"}) {
    SCOPED_TRACE(other);
    fs::remove_all("src");
    StandardTools();
    Spit("src/CAB-1", "serialized");
    Spit(fs::path("src") / other, "x");
    Spit("dump.txt", kDump);
    const base::Result<bundle::Unpacked> r = Run(bundle::kTexture2D);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().code, base::Code::kWrongBundle);
    EXPECT_EQ(sink_.text, "Unpacking AssetBundle...\n");
    EXPECT_TRUE(fs::is_empty("cache"));
    EXPECT_FALSE(fs::exists("x.bundle_data"));
    EXPECT_FALSE(fs::exists("binary2text.arg"));
  }
}

// A texture bundle unpacked once: its resource file copied when it has one, else
// its dumps written as TextAsset mode writes them; WebExtract runs once either way.
TEST_F(Unpack, TextureBundleInOneRun) {
  for (const bool with_resource : {true, false}) {
    SCOPED_TRACE(with_resource);
    fs::remove_all("src");
    fs::remove_all("cache");
    fs::create_directory("cache");
    StandardTools();
    Tool("WebExtract", "echo run >> webextract.runs\n" + ReadText("WebExtract").substr(10));
    fs::remove("webextract.runs");
    Spit("src/CAB-1", "serialized");
    if (with_resource) Spit("src/CAB-1.resS", "pixels");
    Spit("dump.txt", kDump);
    EXPECT_EQ(Gave(bundle::ExtractTextureBundle("x.bundle", "cache", sink_)),
              with_resource ? "cache/CAB-1.resS" : "");
    EXPECT_EQ(sink_.text, kAllSteps);
    EXPECT_TRUE(fs::exists("cache/-5.txt"));
    EXPECT_EQ(fs::exists("cache/CAB-1.resS"), with_resource);
    EXPECT_EQ(ReadText("webextract.runs"), "run\n");
    EXPECT_FALSE(fs::exists("x.bundle_data"));
  }
}

TEST_F(Unpack, AnyOtherModeActsAsTextAsset) {
  StandardTools();
  Spit("src/CAB-1", "s");
  Spit("src/CAB-1.resS", "p");
  Spit("dump.txt", kDump);
  EXPECT_EQ(Gave(Run("texture2d")), "");
  EXPECT_FALSE(fs::exists("cache/CAB-1.resS"));
}

TEST_F(Unpack, FileThatWebExtractCannotUnpack) {
  Tool("WebExtract", "echo \"Extracting file '$1'...\"\necho 'not a bundle' >&2\nexit 1\n");
  const base::Result<bundle::Unpacked> r = Run(bundle::kTextAsset);
  EXPECT_EQ(Gave(r), kUnreadable);
  EXPECT_EQ(sink_.text, "Unpacking AssetBundle...\n");
  base::ReportFailure(sink_, r.error());
  EXPECT_EQ(sink_.text, "Unpacking AssetBundle...\n\nERROR: Can't read or not a Unity web file.\n");
}

TEST_F(Unpack, WebExtractThatCannotBeStarted) {
  testsupport::TempDir empty_bin;
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  testsupport::SetEnv("PATH", empty_bin.path().string());
  const base::Result<bundle::Unpacked> r = Run(bundle::kTexture2D);
  testsupport::SetEnv("PATH", old_path);
  EXPECT_EQ(Gave(r), kUnreadable);
  EXPECT_EQ(sink_.text, "Unpacking AssetBundle...\n");
}

// Tools are found in the working folder first, then on PATH.
TEST_F(Unpack, ToolsFromWorkingFolderThenPath) {
  testsupport::TempDir bin;
  Tool(bin.path() / "WebExtract", "echo path\n");
  Tool(bin.path() / "binary2text", "echo path-b2t\n");
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  testsupport::PrependPath(bin.path());
  Tool("WebExtract", "echo local\n");
  auto output = [](const std::string& name) {
    std::string out;
    bundle::RunTool(name, "a", [&out](std::string_view line) { out.append(line) += '\n'; });
    return out;
  };
  std::string local = output("WebExtract");
  std::string on_path = output("binary2text");
  testsupport::SetEnv("PATH", old_path);
  EXPECT_EQ(local, "local\n");
  EXPECT_EQ(on_path, "path-b2t\n");
  EXPECT_EQ(output("no-such-tool-here"), "");
}

// A WebExtract that prints without end before its "creating folder" line (here
// 100 MB on one line, then 100 MB of short lines) costs no memory: its output is
// read as a stream and only that line is kept.
TEST_F(Unpack, EndlessToolOutputKeepsMemoryBounded) {
  StandardTools();
  Tool("WebExtract",
       "head -c 100000000 /dev/zero | tr '\\0' x; echo\n"
       "yes 'a short line' | head -c 100000000\n"
       "mkdir -p \"$1_data\" && cp -R src/. \"$1_data\"/\n"
       "echo \"  creating folder '$1_data'\"\n");
  Spit("src/CAB-1", "s");
  Spit("dump.txt", kDump);
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(Gave(Run(bundle::kTextAsset)), "");
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kB more at the peak";
  EXPECT_FALSE(fs::exists("x.bundle_data"));
}

// Paths reach the tools unchanged, as one argument, whatever they hold.
TEST_F(Unpack, ArgumentsReachToolsUnchanged) {
  StandardTools();
  Spit("src/CAB \"x\"; $y & |z", "s");
  Spit("dump.txt", kDump);
  const std::string ab = "my dir/it's \"a\"; rm -rf $HOME `x` * > y.bundle";
  Spit(ab, "bundle");
  EXPECT_EQ(Gave(Run(bundle::kTextAsset, ab)), "");
  EXPECT_EQ(ReadText("webextract.arg"), ab);
  EXPECT_EQ(ReadText("binary2text.arg"), ab + "_data/CAB \"x\"; $y & |z");
  EXPECT_FALSE(fs::exists(ab + "_data"));
}

// The walk takes the folder's own files first, then its sub-folders; the last file
// without suffix is the serialized file. The folder removed is the one reported.
TEST_F(Unpack, LastFileWithoutSuffixIsTheCabFile) {
  StandardTools();
  Spit("src/CAB-a", "a");
  Spit("src/sub/CAB-b", "b");
  Spit("src/..hidden.resS", "not a suffix: only dots before the last dot");
  Spit("dump.txt", kDump);
  EXPECT_EQ(Gave(Run(bundle::kTextAsset)), "");
  EXPECT_EQ(ReadText("binary2text.arg"), "x.bundle_data/sub/CAB-b");
  EXPECT_FALSE(fs::exists("x.bundle_data"));
}

// Hostile paths: apostrophes, quotes and spaces in every component of the bundle's
// path. The tool's "creating folder '…'" line keeps them as they are; the folder is
// read between the first and the last quote, and only that folder is removed.
TEST_F(Unpack, HostilePathsUnpackAndRemoveOnlyTheirOwnFolder) {
  StandardTools();
  WebExtractBesideTheBundle();
  Spit("src/CAB-1", "s");
  Spit("dump.txt", kDump);
  for (const char* ab : {"it's/a \"q\"/b'c d/x'y\"z", "'/''/' b '", "a b/c 'd' e/f' 'g",
                         "\"/\"\"/'\"'/\"'\"", "x'/y"}) {
    SCOPED_TRACE(ab);
    fs::create_directories(fs::path(ab).parent_path());
    Spit(fs::path(ab).parent_path() / "sibling" / "keep", "kept");
    Spit(ab, "bundle");
    const std::set<std::string> before = Tree(".");
    EXPECT_EQ(Gave(Run(bundle::kTextAsset, ab)), "");
    EXPECT_EQ(ReadText("binary2text.arg"), std::string(ab) + "_data/CAB-1");
    fs::remove("binary2text.arg");
    fs::remove("cache/-5.txt");
    EXPECT_EQ(Tree("."), before);
  }
}

// The bundle at "Bob's faces/cedar" beside a folder "Bob" with a sub-folder: cut at
// its second quote the line would name "…/Bob", whose last file's folder went.
// Forged lines that name a folder this run did not create beside the bundle are
// refused, and nothing is removed.
TEST_F(Unpack, ApostropheInThePathRemovesNoOtherFolder) {
  Spit("work/Bob/sub/own file", "someone else's");
  Spit("work/Bob's faces/cedar", "bundle");
  Spit("src/CAB-1", "s");
  Spit("dump.txt", kDump);
  const std::string ab = (dir_.path() / "work/Bob's faces/cedar").string();
  WebExtractBesideTheBundle();
  EXPECT_FALSE(Run(bundle::kTexture2D, ab).has_value());  // no .resS: gives up
  EXPECT_EQ(ReadText("work/Bob/sub/own file"), "someone else's");
  EXPECT_FALSE(fs::exists(ab + "_data"));

  for (const std::string& named :
       {dir_.path().string() + "/work/Bob", std::string("work/Bob's faces"), std::string("."),
        dir_.path().string() + "/work/Bob's faces/../Bob/sub"}) {
    SCOPED_TRACE(named);
    Tool("WebExtract", "mkdir -p \"$1_data\" && cp -R src/. \"$1_data\"/\n"
                       "printf \"  creating folder '%s'\\n\" " + ShellQuote(named) + "\n");
    EXPECT_THROW(Run(bundle::kTexture2D, ab), base::DataError);
    EXPECT_EQ(ReadText("work/Bob/sub/own file"), "someone else's");
    fs::remove_all(ab + "_data");
  }
}

// Only a folder under a name WebExtract may choose ("<bundle>_data", else
// "<bundle>_data_2", ...) that was free before it ran is this run's own. A line that
// names anything else, a folder that was there before (a file name's line feed or a
// forged revision could make a line name one) or a link, is an error that removes
// nothing; the folders our WebExtract chooses are used and removed.
TEST_F(Unpack, OnlyAFolderThisRunCreatedIsRemoved) {
  Spit("src/CAB-1", "s");
  Spit("dump.txt", kDump);
  Spit("new/photo", "kept");
  Spit("x.bundle_data/photo", "kept");
  Spit("elsewhere/photo", "kept");
  fs::create_directory_symlink("elsewhere", "x.bundle_data_3");
  const std::set<std::string> before = Tree(".");
  struct Case {
    const char* what;
    std::string named;  // the folder the line names; "" for the one the tool made
    bool ours;
  } cases[] = {
      {"a folder beside the bundle", "new", false},
      {"the name the tool would take, there before", "x.bundle_data", false},
      {"the next free name, as it stands", "x.bundle_data_2", true},
      {"a link under a name the tool may take", "x.bundle_data_3", false},
      {"the name after, as it stands", "x.bundle_data_4", true},
      {"a number the tool does not write", "x.bundle_data_04", false},
      {"the bundle's folder", ".", false},
      {"the free name by another way", "sub/../x.bundle_data_5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("cache");
    fs::create_directory("cache");
    const std::string named = ShellQuote(c.named);
    const bool there = fs::exists(fs::symlink_status(c.named));
    Tool("WebExtract", "[ -e " + named + " ] || { mkdir " + named + " && cp -R src/. " + named +
                           "/; }\nprintf \"  creating folder '%s'\\n\" " + named + "\n");
    Tool("binary2text", "cp dump.txt \"$1.txt\"\n");
    if (c.ours) {
      EXPECT_EQ(Gave(Run(bundle::kTextAsset)), "");
      EXPECT_TRUE(fs::exists("cache/-5.txt"));
    } else {
      try {
        Run(bundle::kTextAsset);
        ADD_FAILURE() << "accepted";
      } catch (const base::DataError& e) {
        EXPECT_EQ(e.what(), "WebExtract reported a folder this run did not create: " + c.named);
      }
      EXPECT_TRUE(fs::is_empty("cache"));
      if (!there) fs::remove_all(c.named);  // not proven this run's own, so left
    }
    std::set<std::string> now = Tree(".");
    for (const char* file : {"cache/-5.txt", "WebExtract", "binary2text"}) now.erase(file);
    EXPECT_EQ(now, before);
  }
}

// Our WebExtract escapes the quotes and control characters of the folder it names
// (a bundle "new<LF>face" or "it's"): the escaped line names the folder it made.
TEST_F(Unpack, EscapedFolderNamesAreRead) {
  Spit("src/CAB-1", "s");
  Spit("dump.txt", kDump);
  Tool("binary2text", "cp dump.txt \"$1.txt\"\n");
  Tool("WebExtract",
       "mkdir \"$1_data\" && cp -R src/. \"$1_data\"/\n"
       "printf \"  creating folder '%s'\\n\" \"$(printf '%s' \"$1_data\" | "
       "sed \"s/'/\\\\\\\\x27/g\" | tr '\\n' '@' | sed 's/@/\\\\x0A/g')\"\n");
  for (const std::string ab : {"new\nface", "it's"}) {
    SCOPED_TRACE(ab);
    Spit("new/photo", "kept");
    Spit(ab, "bundle");
    EXPECT_EQ(Gave(Run(bundle::kTextAsset, ab)), "");
    EXPECT_FALSE(fs::exists(ab + "_data"));
    EXPECT_EQ(ReadText("new/photo"), "kept");
  }
}

// With our own WebExtract: a bundle whose revision forges "creating folder" lines,
// also under a name with a line feed ("photos<LF>face", whose first line would name
// "photos"), beside a folder "photos" just made: each unpacks and removes only its
// own folder.
TEST_F(Unpack, ForgedLinesOfOurWebExtractRemoveNothing) {
  testsupport::ToolsOnPath tools;
  Spit("photos/own", "kept");
  const std::vector<uint8_t> bundle = hostile::RevisionNamingAFolder();
  for (const std::string ab : {"forged", "photos\nface"}) {
    SCOPED_TRACE(ab);
    std::ofstream(ab, std::ios::binary)
        .write(reinterpret_cast<const char*>(bundle.data()), static_cast<std::streamsize>(bundle.size()));
    fs::remove_all("cache");
    fs::create_directory("cache");
    const std::set<std::string> before = Tree(".");
    EXPECT_EQ(Gave(Run(bundle::kTextAsset, ab)), "");
    std::set<std::string> now = Tree(".");
    EXPECT_EQ(now.erase("cache/-42.txt"), 1u);
    EXPECT_EQ(now, before);
  }
}

// Two workers unpacking the same texture bundle at once take turns: neither sees
// the other's folder as one it did not create, and both finish.
TEST_F(Unpack, UnpackingsOfOneBundleTakeTurns) {
  Spit("src/CAB-1", "s");
  Spit("dump.txt", kDump);
  Tool("WebExtract", "mkdir \"$1_data\" || exit 1\ncp -R src/. \"$1_data\"/\nsleep 0.2\n"
                     "printf \"  creating folder '%s'\\n\" \"$1_data\"\n");
  Tool("binary2text", "cp dump.txt \"$1.txt\"\n");
  fs::create_directory("cache2");
  base::Result<bundle::Unpacked> second = base::Fail(base::Code::kCancelled, "not run");
  std::thread other([&] {
    base::UselessReflector quiet;
    second = bundle::ExtractAssetBundle("x.bundle", "cache2", quiet, bundle::kTextAsset);
  });
  const base::Result<bundle::Unpacked> first = Run(bundle::kTextAsset);
  other.join();
  EXPECT_EQ(Gave(first), "");
  EXPECT_EQ(Gave(second), "");
  EXPECT_FALSE(fs::exists("x.bundle_data"));
}

// What is no regular file gives up as a file WebExtract cannot read, without
// WebExtract being started: a named pipe would keep it waiting for ever, a link to
// /dev/zero would be read without end.
TEST_F(Unpack, OnlyRegularFilesAreUnpacked) {
  StandardTools();
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  fs::create_symlink("/dev/zero", "zero_tex");
  fs::create_directory("folder");
  for (const char* ab : {"pipe", "zero_tex", "folder", "missing"}) {
    SCOPED_TRACE(ab);
    EXPECT_EQ(Gave(Run(bundle::kTextAsset, ab)), kUnreadable);
    EXPECT_EQ(sink_.text, "Unpacking AssetBundle...\n");
    EXPECT_FALSE(fs::exists("webextract.arg"));
  }
}

TEST_F(Unpack, FailuresThatEndTheHandler) {
  struct Case {
    const char* what;
    std::function<void(Unpack&)> prepare;
    std::string_view mode;
    std::string log;
  };
  const std::string two = "Unpacking AssetBundle...\nReading unpacked CAB File...\n";
  const std::string three = two + "Spliting AssetBundle data...\n";
  const std::string four = three + "Creating cache files...\n";
  std::vector<Case> cases = {
      {"creating folder line without quote",
       [](Unpack& t) { t.Tool("WebExtract", "echo '  creating folder unp'\n"); },
       bundle::kTextAsset, "Unpacking AssetBundle...\n"},
      {"Texture2D, named folder missing",
       [](Unpack& t) { t.Tool("WebExtract", "echo \"  creating folder 'nowhere'\"\n"); },
       bundle::kTexture2D, "Unpacking AssetBundle...\n"},
      {"Texture2D, named folder empty",
       [](Unpack& t) { t.StandardTools(); },
       bundle::kTexture2D, "Unpacking AssetBundle...\n"},
      {"TextAsset, named folder missing",
       [](Unpack& t) { t.Tool("WebExtract", "echo \"  creating folder 'nowhere'\"\n"); },
       bundle::kTextAsset, "Unpacking AssetBundle...\n"},
      {"no file without suffix",
       [](Unpack& t) {
         t.StandardTools();
         Spit("src/CAB-1.resS", "p");
       },
       bundle::kTexture2D, two},
      {"binary2text wrote no text dump",
       [](Unpack& t) {
         t.StandardTools();
         Spit("src/CAB-1", "s");
         fs::remove("dump.txt");
       },
       bundle::kTextAsset, three},
      {"text dump without ID line",
       [](Unpack& t) {
         t.StandardTools();
         Spit("src/CAB-1", "s");
         Spit("dump.txt", "External References\n\n\tm_Name \"x\" (string)\n");
       },
       bundle::kTextAsset, four},
      {"PathID that is no number would name a file elsewhere",
       [](Unpack& t) {
         t.StandardTools();
         Spit("src/CAB-1", "s");
         Spit("dump.txt", "ID: -1 (ClassID: 1) GameObject\n\tx\nID: ../escaped (ClassID: 1) X\n");
       },
       bundle::kTextAsset, four},
      {"cache folder missing",
       [](Unpack& t) {
         t.StandardTools();
         Spit("src/CAB-1", "s");
         Spit("dump.txt", kDump);
         fs::remove_all("cache");
       },
       bundle::kTextAsset, four},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("src");
    fs::remove_all("cache");
    fs::create_directory("cache");
    Spit("dump.txt", kDump);
    c.prepare(*this);
    EXPECT_THROW(Run(c.mode), base::DataError);
    EXPECT_EQ(sink_.text, c.log);
    // The folder this run created goes also when the run fails.
    EXPECT_FALSE(fs::exists("x.bundle_data"));
  }
  EXPECT_FALSE(fs::exists("escaped.txt"));
  EXPECT_FALSE(fs::exists("cache/-1.txt"));  // refused before anything was written
}
#endif

// The split, on its own: which object dumps come out of a text dump.
TEST(Split, ObjectDumps) {
  struct Case {
    const char* what;
    std::string dump;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"header and empty lines appear nowhere",
       "External References\npath(1): \"a\"\n\nID: -5 (ClassID: 224) RectTransform\n\ta 1 (int)\n"
       "\tb 2 (int)\n\tc 3 (int)\n\n",
       {{"-5.txt", "RectTransform\n\ta 1 (int)\n\tb 2 (int)\n\tc 3 (int)\n"}}},
      {"two objects in a row, the last one without a following ID line",
       "ID: 1 (ClassID: 142) AssetBundle\n\tx 1 (int)\n\nID: 2 (ClassID: 1) GameObject\n\ty 2 (int)",
       {{"1.txt", "AssetBundle\n\tx 1 (int)\n"}, {"2.txt", "GameObject\n\ty 2 (int)"}}},
      {"an ID line repeating the PathID continues the object",
       "ID: 7 (ClassID: 1) GameObject\n\ta\nID: 7 (ClassID: 4) Transform\n\tb\n",
       {{"7.txt", "GameObject\n\ta\n\tb\n"}}},
      {"lines of tabs or spaces are kept",
       "ID: 3 (ClassID: 1) GameObject\n\t\n  \n\tz\n",
       {{"3.txt", "GameObject\n\t\n  \n\tz\n"}}},
      {"CR LF ends: empty lines dropped, lines kept as they stand",
       "head\r\n\r\nID: 4 (ClassID: 1) GameObject\r\n\tq 1 (int)\r\n\r\n",
       {{"4.txt", "GameObject\r\n\tq 1 (int)\r\n"}}},
      {"an object seen again later overwrites its earlier dump",
       "ID: 1 (ClassID: 1) A\n\ta\nID: 2 (ClassID: 1) B\n\tb\nID: 1 (ClassID: 1) C\n\tc\n",
       {{"1.txt", "C\n\tc\n"}, {"2.txt", "B\n\tb\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    Spit(dir.path() / "dump.txt", c.dump);
    fs::create_directory(dir.path() / "out");
    bundle::SplitTextDump(dir.path() / "dump.txt", (dir.path() / "out").string());
    EXPECT_EQ(Files(dir.path() / "out"), c.files);
  }
}

// An object broken up by many empty lines still comes out whole and in order.
TEST(Split, ObjectWithManyGaps) {
  testsupport::TempDir dir;
  std::string dump = "ID: 9 (ClassID: 1) GameObject\n", want = "GameObject\n";
  for (int i = 0; i < 3000; ++i) {
    std::string line = "\tf" + std::to_string(i) + " 1 (int)\n";
    dump += line + "\n";
    want += line;
  }
  Spit(dir.path() / "dump.txt", dump);
  bundle::SplitTextDump(dir.path() / "dump.txt", dir.path().string());
  EXPECT_EQ(ReadText(dir.path() / "9.txt"), want);
}

TEST(Split, RefusesIdLinesWithoutNumericPathId) {
  for (const char* id_line : {"ID:\n", "ID: 5\n", "ID: /etc/x (ClassID: 1) X\n",
                              "ID: 1x (ClassID: 1) X\n", "ID:  (ClassID: 1) X\n", "ID: - X\n"}) {
    SCOPED_TRACE(id_line);
    testsupport::TempDir dir;
    Spit(dir.path() / "dump.txt", std::string(id_line) + "\tfield\n");
    EXPECT_THROW(bundle::SplitTextDump(dir.path() / "dump.txt", dir.path().string()),
                 base::DataError);
  }
}

}  // namespace
