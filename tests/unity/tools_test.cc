// WebExtract and binary2text run as the program runs them: as subprocesses, by path,
// with one argument each, in a scratch folder.
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "base/run_tool.h"
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>
#include <sstream>

#include "tests/support/test_support.h"
#include "tests/unity/hostile.h"
#include "tests/unity/synth.h"
#include "unity/archive.h"

namespace fs = std::filesystem;

namespace {

// A status of -1 means no exit code was obtained. It differs from 0 and 1, the codes the tests
// expect, so such a run passes for neither a success nor a refusal.
struct RunResult {
  int status = -1;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string rather than an error, so callers notice a
// missing file through the comparison that follows. Binary mode keeps CR LF as it is on Windows.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the bytes are on disk before a tool is started on them.
void Save(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Runs a tool from the build's bin folder in `cwd`, each argument passed as it is.
#ifdef _WIN32
// The program's own runner starts it; its standard error goes to a file meanwhile.
// Lines come without their CR LF and are joined with LF again.
RunResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                  const fs::path& cwd) {
  // The captured output lives in its own scratch folder, not in `cwd`, so that Listing(cwd) shows
  // just what the test and the tool put there.
  testsupport::TempDir io;
  const fs::path err = io.path() / "err";
  RunResult r;
  const fs::path before = fs::current_path();
  // The working directory belongs to the whole process and the tool inherits it, so it is changed
  // around the run and put back afterwards.
  fs::current_path(cwd);
  // Flushed first, or text the test already buffered for its own standard error would end up in
  // the tool's capture file.
  std::fflush(stderr);
  // Keeps a second descriptor for the real standard error. Descriptor 2 then points at the file
  // while the tool runs, and the copy restores it.
  const int saved = ::_dup(2);
  const int file = ::_wopen(err.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                            _S_IREAD | _S_IWRITE);
  ::_dup2(file, 2);
  ::_close(file);
  // The runner hands over standard output line by line. Each line gets an LF here, even a last one
  // the tool left unterminated, so "a\r" is stored as "a\n".
  r.status = base::RunTool(testsupport::BinProgram(tool).string(), args, [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    r.out.append(line);
    r.out += '\n';
  });
  ::_dup2(saved, 2);
  ::_close(saved);
  fs::current_path(before);
  r.err = Slurp(err);
  return r;
}
#else
RunResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                  const fs::path& cwd) {
  // Kept apart from `cwd` so that the capture files do not show up when a test lists the folder
  // the tool worked in.
  testsupport::TempDir io;
  fs::path out = io.path() / "out", err = io.path() / "err";
  std::string exe = (testsupport::BinDir() / tool).string();
  pid_t pid = fork();
  // The child must leave through execv or _exit: returning would run the rest of the tests a
  // second time, and plain exit would flush buffers copied from the parent.
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    // Files rather than pipes take the output, so the parent can simply wait: a tool that prints a
    // lot cannot block on a full pipe.
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    // execv wants writable strings and a null pointer at the end, hence the copy of the const
    // arguments. No shell is involved, so spaces, quotes and line feeds in an argument arrive
    // unchanged.
    std::vector<char*> argv{exe.data()};
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only if execv fails. 127 matches neither of the exit codes the tests look for, 0 and
    // 1.
    _exit(127);
  }
  RunResult r;
  int st = 0;
  waitpid(pid, &st, 0);
  // A tool ended by a signal has no exit code and gives -1, so a crash on a damaged file does not
  // count as the refusal with status 1.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}
#endif

// Names of the direct children, files and folders alike, without descending. They are sorted
// because directory_iterator promises no order and the tests compare whole lists.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UnityTools, WebExtractUnpacksEveryFixtureBundleByteForByte) {
  REQUIRE_SHARED_DIR(shared);
  for (const char* name : {"2019.4.0f1/assetbundle", "2019.4.0f1/scenes", "2022.1.20f1/assetbundle",
                           "2022.1.20f1/scenes", "2022.1.20f1/scenes.LZ4",
                           "2022.1.20f1/scenes.LZ4HC", "2022.1.20f1/scenes.none"}) {
    SCOPED_TRACE(name);
    testsupport::TempDir tmp;
    // The copy gets a name with a space, which shows that the argument reaches the tool in one
    // piece and that the folder name is built from all of it.
    fs::copy_file(shared / "fixtures/unity" / name, tmp.path() / "my bundle");
    RunResult r = RunTool("WebExtract", {"my bundle"}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.err;
    // The expected values come from reading the same copy with the library, so the tool is held to
    // what unity::ReadArchive returns rather than to stored output.
    unity::Archive a = unity::ReadArchive(unity::ReadFile(tmp.path() / "my bundle").span());
    std::string head =
        "Extracting file 'my bundle'...\n  stream version: " + std::to_string(a.format_version) +
        "\n  unity version: 5.x.x\n" + "  unity revision: " + a.unity_revision + "\n";
    EXPECT_TRUE(r.out.starts_with(head)) << r.out;
    // The leading line feed in the search text makes the folder message start its own line, and
    // "All ok!" has to follow it directly.
    EXPECT_NE(r.out.find("\n  creating folder 'my bundle_data'\nAll ok!\n"), std::string::npos)
        << r.out;
    fs::path folder = tmp.path() / "my bundle_data";
    std::vector<std::string> names;
    for (const auto& e : a.entries) {
      names.push_back(e.name);
      std::string got = Slurp(folder / e.name);
      EXPECT_EQ(got.size(), e.bytes.size()) << e.name;
      // Compared inside EXPECT_TRUE so that a mismatch prints the entry's name and not the whole
      // binary content.
      EXPECT_TRUE(got == std::string(e.bytes.begin(), e.bytes.end())) << e.name;
    }
    std::sort(names.begin(), names.end());
    // Equal lists rule out extra files as well as missing ones. This also catches a missing empty
    // entry, which Slurp would read as a match.
    EXPECT_EQ(Listing(folder), names);
  }
}

TEST(UnityTools, WebExtractNeverReusesAFolder) {
  testsupport::TempDir tmp;
  Save(tmp.path() / "b", synth::Archive({{"CAB-1", synth::SerializedFile()}}));
  fs::create_directory(tmp.path() / "b_data");
  // A file of the user's in the folder that WebExtract would pick first. It must still be there
  // alone after the run.
  Save(tmp.path() / "b_data" / "mine", {1});
  RunResult r = RunTool("WebExtract", {"b"}, tmp.path());
  EXPECT_EQ(r.status, 0);
  // The suffix starts at 2: b_data is taken, so the first run makes b_data_2, and the second run,
  // finding both taken, makes b_data_3.
  EXPECT_NE(r.out.find("  creating folder 'b_data_2'\n"), std::string::npos) << r.out;
  EXPECT_EQ(Listing(tmp.path() / "b_data"), std::vector<std::string>{"mine"});
  EXPECT_EQ(Listing(tmp.path() / "b_data_2"), std::vector<std::string>{"CAB-1"});
  r = RunTool("WebExtract", {"b"}, tmp.path());
  EXPECT_NE(r.out.find("  creating folder 'b_data_3'\n"), std::string::npos) << r.out;
}

// No text of the bundle or its name reaches WebExtract's output with a line break
// or a quote in it: a forged revision and a file name with a line feed leave one
// "creating folder" line, the real one, naming the folder made.
TEST(UnityTools, WebExtractPrintsNoFieldThatBreaksItsLines) {
  testsupport::TempDir tmp;
#ifdef _WIN32  // no line feed nor double quote in a Windows name
  const std::string name = "new face 'q'", shown = "new face \\x27q\\x27";
#else
  const std::string name = "new\nface 'q' \"d\"", shown = "new\\x0Aface \\x27q\\x27 \\x22d\\x22";
#endif
  Save(tmp.path() / name, hostile::RevisionNamingAFolder());
  RunResult r = RunTool("WebExtract", {name}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  // Seven lines are four of heading, one not checked here, the folder line and the closing one. A
  // raw line feed from the name or the revision would raise the count.
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[0], "Extracting file '" + shown + "'...");
  EXPECT_EQ(lines[3],
            "  unity revision: 2022.1.20f1\\x0A  creating folder \\x27photos\\x27\\x0D\\x0A"
            "  creating folder \\x22photos\\x22");
  EXPECT_EQ(lines[5], "  creating folder '" + shown + "_data'");
  // Escaping applies to the printed text alone: the folder on disk carries the name with its real
  // characters.
  EXPECT_EQ(Listing(tmp.path() / (name + "_data")), std::vector<std::string>{"CAB-1"});
}

TEST(UnityTools, HostileBundlesFailCleanly) {
  auto sf = synth::SerializedFile();
  auto good = synth::Archive({{"CAB-1", sf}});
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"text", {'h', 'e', 'l', 'l', 'o'}});
  {
    auto b = good;
    b[1] = 'X';
    cases.push_back({"bad magic", b});
  }
  {
    auto b = good;
    b.resize(b.size() / 2);
    cases.push_back({"truncated", b});
  }
  {
    synth::ArchiveOptions o;
    // With both compressions off, the block table lies in the file as plain bytes, so a field can
    // be patched at a fixed offset.
    o.block_compression = 0;
    o.table_compression = 0;
    auto b = synth::Archive({{"CAB-1", sf}}, o);
    // The first block's compressed size (after hash and count in the stored table).
    size_t at = 64 + 16 + 4 + 4;
    // The offset is 64 + 16 + 4 + 4 = 88; the last 4 skip the block's uncompressed size. Numbers
    // here are big-endian, so this sets the highest byte and the size becomes at least 0x7f000000,
    // about 2 GB.
    b[at] = 0x7f;
    cases.push_back({"block size past the end", b});
  }
  {
    synth::ArchiveOptions o;
    o.lie_uncompressed = 100000;
    cases.push_back({"decompressed size that lies", synth::Archive({{"CAB-1", sf}}, o)});
  }
  // A valid entry comes before the one that climbs out. The checks below want no folder at all, so
  // extracting CAB-1 and then failing on the second name would not pass.
  cases.push_back({"entry named ../x", synth::Archive({{"CAB-1", sf}, {"../x", {1}}})});
  cases.push_back({"absolute entry", synth::Archive({{"/tmp/x", {1}}})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir tmp;
    // The bundle sits one level down so that anything written to the parent folder still falls
    // inside the scratch folder, where the last listing sees it.
    fs::create_directory(tmp.path() / "in");
    Save(tmp.path() / "in" / "bundle", c.bytes);
    RunResult r = RunTool("WebExtract", {"bundle"}, tmp.path() / "in");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("creating folder"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.starts_with("WebExtract: bundle: ")) << r.err;
    EXPECT_EQ(Listing(tmp.path() / "in"), std::vector<std::string>{"bundle"});
    EXPECT_EQ(Listing(tmp.path()), std::vector<std::string>{"in"});
  }
  // A missing file fails the same way.
  testsupport::TempDir tmp;
  RunResult r = RunTool("WebExtract", {"nothing here"}, tmp.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.err.empty());
  EXPECT_TRUE(Listing(tmp.path()).empty());
}

TEST(UnityTools, Binary2TextWritesBesideTheFileOrToOut) {
  testsupport::TempDir tmp;
  Save(tmp.path() / "b", synth::Archive({{"CAB-1", synth::SerializedFile()}}));
  ASSERT_EQ(RunTool("WebExtract", {"b"}, tmp.path()).status, 0);
  RunResult r = RunTool("binary2text", {"b_data/CAB-1"}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // Without a second argument the dump goes beside the input, with .txt added to its full name,
  // and not into the working directory.
  std::string text = Slurp(tmp.path() / "b_data" / "CAB-1.txt");
  EXPECT_NE(text.find("ID: -42 (ClassID: 999) TestObject\n" + synth::TestObjectText() + "\n"),
            std::string::npos)
      << text;
  r = RunTool("binary2text", {"b_data/CAB-1", "other name.txt"}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(tmp.path() / "other name.txt"), text);
  EXPECT_EQ(Listing(tmp.path()), (std::vector<std::string>{"b", "b_data", "other name.txt"}));
  // An existing dump is replaced whole, with no temporary file left beside it.
  { std::ofstream(tmp.path() / "other name.txt") << std::string(100000, 'x'); }
  r = RunTool("binary2text", {"b_data/CAB-1", "other name.txt"}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // The old content was 100000 bytes of x, so a dump written over its start without truncating
  // would leave a tail and differ from `text`.
  EXPECT_EQ(Slurp(tmp.path() / "other name.txt"), text);
  EXPECT_EQ(Listing(tmp.path()), (std::vector<std::string>{"b", "b_data", "other name.txt"}));
#ifndef _WIN32  // Windows has no device among the files of a folder
  // A device is written to, never replaced.
  r = RunTool("binary2text", {"b_data/CAB-1", "/dev/null"}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // Putting a finished temporary file in place by renaming would turn the device into a regular
  // file, given the rights to do so.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(Listing(tmp.path()), (std::vector<std::string>{"b", "b_data", "other name.txt"}));
#endif
}

TEST(UnityTools, Binary2TextFailsCleanlyOnHostileFiles) {
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // The signature of an archive, as when a bundle is passed directly instead of a file extracted
  // from it.
  cases.push_back({"not a serialized file", {'U', 'n', 'i', 't', 'y', 'F', 'S', 0}});
  {
    synth::FileOptions o;
    o.object_count = 0x40000000;
    cases.push_back({"absurd object count", synth::SerializedFile(o)});
  }
  {
    synth::FileOptions o;
    o.children_size = 1 << 30;
    cases.push_back({"array larger than its object", synth::SerializedFile(o)});
  }
  {
    auto b = synth::SerializedFile();
    // One missing byte at the very end must be enough for a refusal.
    b.resize(b.size() - 1);
    cases.push_back({"truncated", b});
  }
  cases.push_back({"object table not sorted by PathID", hostile::UnsortedObjectTable()});
  cases.push_back({"registry object without bytes", hostile::RegistryObjectWithoutBytes()});
  cases.push_back({"text 8000 times the file", hostile::AmplifyingTypeName()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir tmp;
    Save(tmp.path() / "CAB-1", c.bytes);
    RunResult r = RunTool("binary2text", {"CAB-1"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("binary2text: CAB-1: ")) << r.err;
    EXPECT_EQ(Listing(tmp.path()), std::vector<std::string>{"CAB-1"});
    // A dump already there survives a failed run untouched.
    Save(tmp.path() / "CAB-1.txt", {'o', 'l', 'd'});
    r = RunTool("binary2text", {"CAB-1"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    // Opening the output before the input has been checked would already have emptied this file.
    EXPECT_EQ(Slurp(tmp.path() / "CAB-1.txt"), "old");
    EXPECT_EQ(Listing(tmp.path()), (std::vector<std::string>{"CAB-1", "CAB-1.txt"}));
  }
}

// A few KB of bundle whose text would run to hundreds of GB: binary2text counts the
// text before it makes any, refuses it at the bound, writes nothing and takes no
// more memory than the file itself needs.
TEST(UnityTools, Binary2TextRefusesAnExpandingFileWithoutHoldingItsText) {
  testsupport::TempDir tmp;
  const std::vector<uint8_t> bundle = hostile::AmplifyingTypeNameMillions();
  EXPECT_LT(bundle.size(), 64u << 10);
  Save(tmp.path() / "b", bundle);
  ASSERT_EQ(RunTool("WebExtract", {"b"}, tmp.path()).status, 0);
  const RunResult r = RunTool("binary2text", {"b_data/CAB-1"}, tmp.path());
  EXPECT_EQ(r.status, 1);
  // For a file of about 8 MB the bound comes to roughly 64 * 8 + 64 = 576 MB, far below what this
  // one would expand to.
  EXPECT_NE(r.err.find("(64 times the file's size plus 64 MiB): refused"), std::string::npos)
      << r.err;
  EXPECT_EQ(Listing(tmp.path() / "b_data"), std::vector<std::string>{"CAB-1"});
#ifndef _WIN32
  // RUSAGE_CHILDREN gives the largest peak among the children waited for so far, so tools run by
  // earlier tests in this process count too. Linux reports it in kilobytes, which makes the limit
  // 256 MiB.
  rusage children{};
  ::getrusage(RUSAGE_CHILDREN, &children);
  // The file is 8 MB; a text held before the refusal took over 3 GB.
  EXPECT_LT(children.ru_maxrss, 256 * 1024) << "kB at the peak of a tool";
#endif
}

TEST(UnityTools, Binary2TextHelpStatesTheBoundOnText) {
  testsupport::TempDir tmp;
  RunResult r = RunTool("binary2text", {"--help"}, tmp.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("usage: binary2text FILE [OUT]\n")) << r.out;
  // The search text includes the line break, so rewrapping the help text breaks this check even if
  // the words stay.
  EXPECT_NE(r.out.find("64 times its size\nplus 64 MiB"), std::string::npos) << r.out;
  EXPECT_TRUE(Listing(tmp.path()).empty());
}

}  // namespace
