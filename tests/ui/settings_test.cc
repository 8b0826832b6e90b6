// The settings file: reading, the two settings objects, writing back.
#include <gtest/gtest.h>

#include <wx/strconv.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "tests/support/test_support.h"
#include "ui/settings.h"
#include "ui/tab_env.h"
#include "ui/yaml11.h"

namespace {

// What a run that changes nothing writes back for this file.
std::string RoundTrip(const std::string& text) {
  // Text that ParseSettings refuses throws out of this helper and fails the case, so each input
  // needs both sections as maps. The sections may lack keys, as the null case shows.
  YAML::Node config = ui::ParseSettings(text);
  ui::PaintingSetting painting(config["painting"]);
  ui::PaintingfaceSetting face(config["paintingface"]);
  // FoldSettings joins the two objects with the parsed file, which is how top-level keys outside
  // the two sections survive. The result carries the system's line ends, so callers pass their
  // expected text through SystemLineEnds before comparing.
  return ui::FormatSettings(ui::FoldSettings(config, painting, face));
}

// Already in the form the writer gives: section keys in form order, and quotes only around the
// patterns, because a leading brace would open a map in YAML. That lets it stand as both input and
// expected output. Each doubled backslash is one backslash in the file.
const char* const kPlainFile =
    "painting:\n"
    "  importFilesPath: D:\\bundles\\paintings\n"
    "  importPaintingPath: D:\\out\n"
    "  wildCard: \"{name}*.png\"\n"
    "paintingface:\n"
    "  ApplyCorrection: true\n"
    "  importFilesPath: D:\\bundles\n"
    "  importFace2DPath: D:\\faces\n"
    "  importFaceFilePath: D:\\facebundles\n"
    "  wildCard_2D: \"{name}*.png\"\n"
    "  wildCard_File: \"{name}*\"\n";

// One row of the round trip table. Input and expected text both use plain newlines unless the row
// is about line ends.
struct RoundTripCase {
  // Becomes part of the test's name through the lambda at the end of the table, so it must be
  // unique and hold letters, digits and underscores only.
  const char* name;
  std::string input;
  std::string expected;
};

// Holds no state; it only gives the parameter type a suite to hang on.
class SettingsRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(SettingsRoundTrip, WritesBackTheExpectedFile) {
  // Only the expected side is converted: the text from RoundTrip already has the system's line
  // ends.
  EXPECT_EQ(RoundTrip(GetParam().input), testsupport::SystemLineEnds(GetParam().expected));
}

// A complete section in written form, for rows that vary something else. It ends with a newline so
// that more top-level keys can be appended directly, as can its counterpart for the other section.
const std::string kFaceTail =
    "paintingface:\n"
    "  ApplyCorrection: false\n"
    "  importFilesPath: a\n"
    "  importFace2DPath: b\n"
    "  importFaceFilePath: c\n"
    "  wildCard_2D: d\n"
    "  wildCard_File: e\n";
const std::string kPaintingHead =
    "painting:\n"
    "  importFilesPath: x\n"
    "  importPaintingPath: y\n"
    "  wildCard: z\n";

// Values are judged by the YAML 1.1 rules and written in one fixed style. In the "middle" row the
// flow list becomes a block list, yes becomes true, ~ becomes null, and the quoted 'no' stays text
// in double quotes. Numbers keep their spelling: 0x1F and 1.50 come back as they were. The plain y
// is text under the resolver's rules, so it needs no quotes. Comments, document markers and
// unknown keys inside a section are lost, while unknown top-level keys keep their place.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRoundTrip,
    testing::Values(
        RoundTripCase{"unchanged", kPlainFile, kPlainFile},
        RoundTripCase{"extra_top_level_keys_keep_value_and_place",
                      "first: 1\n" + kPaintingHead + "middle:\n  deep: [1, yes, 'no', ~]\n" +
                          kFaceTail + "last: text\n",
                      "first: 1\n" + kPaintingHead +
                          "middle:\n  deep:\n    - 1\n    - true\n    - \"no\"\n"
                          "    - null\n" +
                          kFaceTail + "last: text\n"},
        RoundTripCase{"section_keys_in_form_order_extra_dropped",
                      "painting:\n  wildCard: z\n  extra: 5\n  importPaintingPath: y\n"
                      "  importFilesPath: x\n" +
                          kFaceTail,
                      kPaintingHead + kFaceTail},
        RoundTripCase{"missing_keys_come_back_null",
                      "painting:\n  wildCard: z\npaintingface:\n  importFace2DPath: b\n",
                      "painting:\n  importFilesPath: null\n  importPaintingPath: null\n"
                      "  wildCard: z\npaintingface:\n  ApplyCorrection: null\n"
                      "  importFilesPath: null\n  importFace2DPath: b\n"
                      "  importFaceFilePath: null\n  wildCard_2D: null\n  wildCard_File: null\n"},
        RoundTripCase{
            "yaml11_booleans_written_true_false",
            kPaintingHead + "paintingface:\n  ApplyCorrection: yes\n  importFilesPath: On\n"
                            "  importFace2DPath: FALSE\n  importFaceFilePath: off\n"
                            "  wildCard_2D: 'yes'\n  wildCard_File: y\n",
            kPaintingHead +
                "paintingface:\n  ApplyCorrection: true\n"
                "  importFilesPath: true\n  importFace2DPath: false\n"
                "  importFaceFilePath: false\n  wildCard_2D: \"yes\"\n  wildCard_File: y\n"},
        RoundTripCase{"chinese_text_written_as_itself",
                      "painting:\n  importFilesPath: \"D:\\\\立绘\\\\新建 文件夹\"\n"
                      "  importPaintingPath: 输出\n  wildCard: z\n" +
                          kFaceTail,
                      "painting:\n  importFilesPath: D:\\立绘\\新建 文件夹\n"
                      "  importPaintingPath: 输出\n  wildCard: z\n" +
                          kFaceTail},
        RoundTripCase{"comments_and_document_markers_gone",
                      "# my settings\n---\n" + kPaintingHead + "# faces\n" + kFaceTail + "...\n",
                      kPaintingHead + kFaceTail},
        RoundTripCase{"text_that_reads_as_another_kind_stays_quoted",
                      "painting:\n  importFilesPath: '123'\n  importPaintingPath: 'null'\n"
                      "  wildCard: '2024-01-02'\n" +
                          kFaceTail + "n: 0x1F\nf: 1.50\nempty:\n",
                      "painting:\n  importFilesPath: \"123\"\n  importPaintingPath: \"null\"\n"
                      "  wildCard: \"2024-01-02\"\n" +
                          kFaceTail + "n: 0x1F\nf: 1.50\nempty: null\n"},
        RoundTripCase{"crlf_line_ends_accepted",
                      "painting:\r\n  importFilesPath: x\r\n  importPaintingPath: y\r\n"
                      "  wildCard: z\r\n" +
                          kFaceTail,
                      kPaintingHead + kFaceTail}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SettingsObjects, MembersHoldValuesAsRead) {
  // Each member meets a different kind of value: a list, an empty text, a number, a boolean in
  // capitals, an explicit null and keys that are absent.
  YAML::Node config = ui::ParseSettings(
      "painting:\n  importFilesPath: [a, b]\n  importPaintingPath: ''\n  wildCard: 12\n"
      "paintingface:\n  ApplyCorrection: ON\n  wildCard_2D: ~\n");
  ui::PaintingSetting painting(config["painting"]);
  ui::PaintingfaceSetting face(config["paintingface"]);
  EXPECT_EQ(painting.filesPath, std::nullopt);  // a list is no folder text
  // An empty text counts as a value and must stay apart from null or a missing key, which both
  // give nullopt.
  EXPECT_EQ(painting.paintingPath, std::optional<std::string>(""));
  // The member takes the number's text, yet the emitted form below has 12 without quotes. A text
  // "12" would have come back quoted, so the kind as read is kept as well.
  EXPECT_EQ(painting.wildCard, std::optional<std::string>("12"));
  EXPECT_EQ(face.IsCorrection, std::optional<bool>(true));
  // The explicit null gives the same nullopt as the absent importFilesPath checked next.
  EXPECT_EQ(face.wildCard2D, std::nullopt);
  EXPECT_EQ(face.filesPath, std::nullopt);
  // The list goes back unchanged while nobody replaces it.
  EXPECT_EQ(ui::EmitYaml(painting.FileForm()),
            "painting:\n  importFilesPath:\n    - a\n    - b\n  importPaintingPath: \"\"\n"
            "  wildCard: 12\n");
}

TEST(SettingsObjects, UpdateReplacesOnlyGivenFolders) {
  YAML::Node config = ui::ParseSettings(kPlainFile);
  ui::PaintingSetting painting(config["painting"]);
  ui::PaintingfaceSetting face(config["paintingface"]);
  // Without arguments nothing is replaced; the later check of filesPath would show a folder that
  // got cleared here.
  EXPECT_EQ(painting.Update(), 0);
  // nullopt means "leave this folder alone", so only the second folder changes.
  EXPECT_EQ(painting.Update(std::nullopt, std::string("/pics/立绘")), 0);
  // The arguments follow the order files, 2D faces, face files. The empty string in the last place
  // is a given value and replaces the old folder, unlike the nullopt before it.
  EXPECT_EQ(face.Update(std::string("yes"), std::nullopt, std::string("")), 0);
  EXPECT_EQ(painting.filesPath, std::optional<std::string>("D:\\bundles\\paintings"));
  EXPECT_EQ(painting.paintingPath, std::optional<std::string>("/pics/立绘"));
  EXPECT_EQ(face.filesPath, std::optional<std::string>("yes"));
  EXPECT_EQ(face.face2DPath, std::optional<std::string>("D:\\faces"));
  EXPECT_EQ(face.faceFilePath, std::optional<std::string>(""));
  // Folding comes after the updates, so the new folders must reach the text through the two
  // objects, although config was parsed before them. The patterns and ApplyCorrection come back as
  // read.
  EXPECT_EQ(ui::FormatSettings(ui::FoldSettings(config, painting, face)),
            testsupport::SystemLineEnds(
            "painting:\n"
            "  importFilesPath: D:\\bundles\\paintings\n"
            "  importPaintingPath: /pics/立绘\n"
            "  wildCard: \"{name}*.png\"\n"
            "paintingface:\n"
            "  ApplyCorrection: true\n"
            "  importFilesPath: \"yes\"\n"  // a folder named yes stays text
            "  importFace2DPath: D:\\faces\n"
            "  importFaceFilePath: \"\"\n"
            "  wildCard_2D: \"{name}*.png\"\n"
            "  wildCard_File: \"{name}*\"\n"));
}

// The dialogs open a relative folder of the settings in the working folder, made
// absolute; the settings keep it as written.
TEST(SettingsFolders, RelativeFoldersOpenInTheWorkingFolder) {
  // Declared before the guard below and therefore destroyed after it: the process has left this
  // folder by the time the object goes away.
  testsupport::TempDir dir;
  // Must be taken before the change on the next line, or the guard would have nowhere to return
  // to.
  const std::filesystem::path old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // Restores the working folder on every way out of the test, an exception included. The working
  // folder belongs to the whole process, so later tests would otherwise run in the temporary one.
  struct Back {
    std::filesystem::path to;
    ~Back() { std::filesystem::current_path(to); }
  } back{old_cwd};
  // Asked back from the system instead of using dir.path(), because the system may spell the same
  // folder differently, for example with symbolic links resolved.
  const std::filesystem::path work = std::filesystem::current_path();
  // Builds the expected text: joined to the working folder, with dots resolved and, on Windows,
  // slashes turned to backslashes. "demo/painting" becomes the working folder followed by demo and
  // painting.
  const auto in_work = [&](const std::filesystem::path& sub) {
    return base::PathToUtf8((work / sub).lexically_normal());
  };
  const std::filesystem::path rooted = work / "elsewhere";
  // nullopt stands for a setting that is absent or null, as the settings objects report it.
  struct Case {
    std::optional<std::string> folder;
    std::string opens;
  };
  // Nothing creates these folders, so the answer has to come from the text alone. Absent and empty
  // settings both give an empty text, "." gives the working folder without a trailing slash, and
  // "demo/images/" loses its slash. Rooted folders come back as written, on Windows even
  // "/pictures", which has no drive.
  const std::vector<Case> cases = {
      {std::nullopt, ""},
      {"", ""},
      {".", base::PathToUtf8(work)},
      {"demo/painting", in_work("demo/painting")},
      {"demo/images/", in_work("demo/images")},
      {"./demo/../demo/faces", in_work("demo/faces")},
      {"立绘 测试's/images", in_work(base::PathFromUtf8("立绘 测试's/images"))},
#ifdef _WIN32
      {"demo\\paintingface", in_work("demo\\paintingface")},
      {"D:\\bundles", "D:\\bundles"},
      {"\\\\server\\share\\art", "\\\\server\\share\\art"},
#endif
      {"/pictures", "/pictures"},
      {base::PathToUtf8(rooted), base::PathToUtf8(rooted)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::DialogFolder(c.folder), c.opens) << c.folder.value_or("(absent)");
  }

  // Only the dialog sees the resolved folder: the file keeps "demo/painting".
  const std::string file =
      "painting:\n  importFilesPath: demo/painting\n  importPaintingPath: .\n"
      "  wildCard: \"{name}*.png\"\n"
      "paintingface:\n  ApplyCorrection: true\n  importFilesPath: demo/painting\n"
      "  importFace2DPath: demo/faces\n  importFaceFilePath: demo/paintingface\n"
      "  wildCard_2D: \"{name}*.png\"\n  wildCard_File: \"{name}*\"\n";
  // Runs while the temporary folder is still the working folder, so a resolved path that leaked
  // into the settings would show up in the text.
  EXPECT_EQ(RoundTrip(file), testsupport::SystemLineEnds(file));
}

TEST(SettingsRead, RejectsFilesStartUpCannotUse) {
  // Each text has one fault that keeps it from giving two maps. A section without a value is null,
  // not an empty map, and is refused like a list or a text.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"not UTF-8", "painting:\n  importFilesPath: \xff\xfe\npaintingface: {a: 1}\n"},
      {"not YAML", "painting: [unclosed\n"},
      {"empty", ""},
      {"only a comment", "# nothing\n"},
      {"scalar top level", "hello\n"},
      {"list top level", "- painting\n- paintingface\n"},
      {"painting missing", "paintingface:\n  a: 1\n"},
      {"paintingface missing", "painting:\n  a: 1\n"},
      {"painting empty", "painting:\npaintingface:\n  a: 1\n"},
      {"painting is a list", "painting: [1]\npaintingface:\n  a: 1\n"},
      {"paintingface is text", "painting:\n  a: 1\npaintingface: text\n"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(ui::ParseSettings(c.text), ui::SettingsError) << c.what;
  }
  // Empty maps are enough: no key inside a section is required at this stage.
  EXPECT_NO_THROW(ui::ParseSettings("painting: {}\npaintingface: {}\n"));
}

// Seven levels of ten aliases each stand for ten million values: refused at once,
// with a message for the start-up report. A few aliases stay welcome.
TEST(SettingsRead, RefusesAnAliasBomb) {
  // The lowest level is a plain list of ten texts that the first aliases point to.
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int level = 1; level <= 7; ++level) {
    // Each level refers to the one below it: level 1 gives "a1: &a1 [*a0, *a0, ...]" with ten
    // entries, so every further level multiplies the values by ten while the file grows by one
    // short line.
    const std::string prev = "*a" + std::to_string(level - 1);
    bomb += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
    for (int k = 0; k < 10; ++k) bomb += (k ? ", " : "") + prev;
    bomb += "]\n";
  }
  // Both sections are valid maps, so the number of aliased values is the only reason left to
  // refuse the file.
  bomb += "painting: {a: *a7}\npaintingface: {a: 1}\n";
  try {
    ui::ParseSettings(bomb);
    ADD_FAILURE() << "accepted";
  } catch (const ui::SettingsError& e) {
    // The whole message is compared because it is what the user gets to read; a changed limit has
    // to be changed here too.
    EXPECT_STREQ(e.what(),
                 "settings: the file's aliases stand for more than 10000 values: refused");
  }
  // Aliases serve here as a single value and as a whole section, and *face leads to a map that
  // itself holds an alias.
  const YAML::Node ok = ui::ParseSettings(
      "base: &dir /home/me/paintings\npainting: {importFilesPath: *dir}\n"
      "paintingface: &face {importFilesPath: *dir}\nagain: *face\n");
  EXPECT_EQ(ok["painting"]["importFilesPath"].as<std::string>(), "/home/me/paintings");
}

// Few aliases, each of one long text: 9,000 aliases of a 100 KB string in a 127 KB
// file would stand for 900 MB. The bound counts bytes, not values: refused at once.
TEST(SettingsRead, RefusesAliasesOfALongText) {
  // One anchor on a text of 100,000 bytes; the list after it repeats only the five characters of
  // the alias and a separator.
  std::string file = "long: &long " + std::string(100000, 'x') + "\nmany: [";
  for (int i = 0; i < 9000; ++i) file += i ? ", *long" : "*long";
  file += "]\npainting: {}\npaintingface: {}\n";
  try {
    ui::ParseSettings(file);
    ADD_FAILURE() << "accepted";
  } catch (const ui::SettingsError& e) {
    // The limit grows with the file: four times its size plus 1 MiB, which comes to about 1.7 MB
    // here.
    EXPECT_EQ(e.what(), "settings: the file's aliases stand for more than " +
                            std::to_string(4 * file.size() + (1 << 20)) + " bytes: refused");
  }
  // Ten aliases of it stand for about 1 MB: welcome.
  std::string fine = "long: &long " + std::string(100000, 'x') + "\nfew: [";
  // Ten times 100,000 bytes stay below this file's own limit of about 1.45 MB, so the aliases are
  // accepted.
  for (int i = 0; i < 10; ++i) fine += i ? ", *long" : "*long";
  fine += "]\npainting: {}\npaintingface: {}\n";
  EXPECT_EQ(ui::ParseSettings(fine)["few"].size(), 10u);
}

// Not on Windows: Windows names are UTF-16.
#ifndef _WIN32
// The toolkit's file names (wxConvBrokenFileNames for UTF-8, as the GTK port sets
// it up) and our paths as text agree on a name that is not UTF-8: a folder chosen in
// a dialog names the folder on the disk, and a folder from the disk reaches the
// dialog as itself.
TEST(PathsAndTheToolkit, NamesThatAreNotUtf8MeanTheSameBytes) {
  // 0xE4 would begin a sequence of three bytes in UTF-8 but is followed by a letter, and 0xFF
  // occurs nowhere in UTF-8. A strict conversion would lose or refuse both.
  const std::string bytes = "/data/Gem\xe4lde \xff/aurora";
  const wxConvBrokenFileNames toolkit("UTF-8");
  const wxString chosen(bytes.c_str(), toolkit);
  // From the dialog to the disk: native() is the raw byte string on these systems, so the
  // comparison is exact.
  EXPECT_EQ(base::PathFromUtf8(ui::ToU8(chosen)).native(), bytes);
  // The way back starts from the raw bytes again, so a mistake in the first direction cannot
  // cancel one in this direction.
  const wxString shown = ui::U8(base::PathToUtf8(std::filesystem::path(bytes)));
  EXPECT_EQ(std::string(shown.mb_str(toolkit)), bytes);
}
#endif

TEST(SettingsRead, MissingFileThrows) {
  testsupport::TempDir dir;
  // A file that cannot be read raises the same type as one that cannot be used, so a caller needs
  // only one handler.
  EXPECT_THROW(ui::ReadSettings(dir.path() / ui::kSettingsFileName), ui::SettingsError);
}

TEST(SettingsWrite, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  testsupport::TempDir dir;
  const auto file = dir.path() / ui::kSettingsFileName;
  { std::ofstream(file) << "old content that is much longer than the new one........\n"; }
  // The stream that wrote the old content was a temporary and is closed by now, so nothing holds
  // the file open while it is replaced.
  ui::WriteSettings(ui::ParseSettings(kPlainFile), file);
  EXPECT_EQ(ui::ReadSettings(file)["painting"]["wildCard"].Scalar(), "{name}*.png");
  // Opened in text mode, which turns Windows line ends back into plain newlines. That is why
  // kPlainFile can be compared below without SystemLineEnds.
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), kPlainFile);
  // Exactly one entry may remain, the settings file; a temporary file left beside it would make
  // two.
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(SettingsWrite, FailedReplaceKeepsTheOldFileAndCleansUp) {
  testsupport::TempDir dir;
  // A folder in the file's place cannot be replaced by a file.
  const auto file = dir.path() / ui::kSettingsFileName;
  // The folder gets a file inside it, so it cannot be swapped away as an empty folder could be.
  std::filesystem::create_directory(file);
  { std::ofstream(file / "keep.txt") << "x"; }
  EXPECT_THROW(ui::WriteSettings(ui::ParseSettings(kPlainFile), file), ui::SettingsError);
  EXPECT_TRUE(std::filesystem::exists(file / "keep.txt"));
  // Only the blocked folder itself may be left; a temporary file from the failed write would be
  // counted too.
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
  // A folder that does not exist: nothing is created.
  EXPECT_THROW(
      ui::WriteSettings(ui::ParseSettings(kPlainFile), dir.path() / "no" / ui::kSettingsFileName),
      ui::SettingsError);
}

// Not on Windows: makes symbolic links, which Wine cannot and Windows only with a privilege.
#ifndef _WIN32
// A settings file kept elsewhere behind a (relative) link, and made read-only: the
// write goes through to the link's target, the link stays, and the mode is kept.
TEST(SettingsWrite, WritesThroughLinksAndKeepsTheMode) {
  namespace fs = std::filesystem;
  testsupport::TempDir dir;
  const fs::path real = dir.path() / "dotfiles" / "vren.yml";
  fs::create_directories(real.parent_path());
  fs::create_directories(dir.path() / "work");
  { std::ofstream(real) << "painting: {}\npaintingface: {}\n"; }
  // Set only after the content is written, since opening the file for writing would now fail for
  // an ordinary user. WriteSettings has to succeed all the same.
  fs::permissions(real, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const fs::path link = dir.path() / "work" / ui::kSettingsFileName;
  // A relative target is resolved from the folder that holds the link, here "work", and not from
  // the working folder of the process.
  fs::create_symlink("../dotfiles/vren.yml", link);
  ui::WriteSettings(ui::ParseSettings(kPlainFile), link);
  // Renaming a new file onto the link's own path would have put a regular file in the link's
  // place.
  EXPECT_TRUE(fs::is_symlink(link));
  std::ifstream in(real);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), kPlainFile);
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Counts in the target's folder, where a temporary file left beside the target would show.
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(real.parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
}
#endif

TEST(Yaml11, ResolvesPlainScalars) {
  using K = ui::PlainScalarKind;
  // Words count as booleans only in lower case, capitalised or in capitals, so "oN" is text.
  // "1:30" is an integer in base 60, and "1e5" is text because a YAML 1.1 float needs a dot.
  const struct {
    const char* text;
    K kind;
  } cases[] = {
      {"", K::Null},      {"~", K::Null},       {"Null", K::Null},
      {"yes", K::Bool},   {"No", K::Bool},      {"ON", K::Bool},
      {"off", K::Bool},   {"TRUE", K::Bool},    {"False", K::Bool},
      {"y", K::String},   {"oN", K::String},    {"0x1F", K::Int},
      {"1_000", K::Int},  {"-017", K::Int},     {"1:30", K::Int},
      {"1.5", K::Float},  {".inf", K::Float},   {"-.INF", K::Float},
      {".NaN", K::Float}, {"1e5", K::String},   {"2024-01-02", K::Timestamp},
      {"<<", K::Merge},   {"D:\\x", K::String}, {"立绘", K::String},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::ResolvePlainScalar(c.text), c.kind) << c.text;
}

}  // namespace
