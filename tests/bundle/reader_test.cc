// Both readers on one table of bundles: real Unity bundles (../shared), the demo's
// bundles, bundles of the writer, and files that are no bundles or break on the
// way. For every row and every way of unpacking (TextAsset, Texture2D, a texture
// bundle's one run) the tool reader and the built-in reader must leave the same
// object dumps and resource copy, write the same log, give the same result, and
// give up or throw alike. The built-in reader must do it with no tools to run and
// without writing anything beside the bundle.
#include "bundle/reader.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/data_error.h"
#include "demo/demo_data.h"
#include "tests/support/string_log.h"
#include "tests/support/unpack_support.h"
#include "tests/unity/hostile.h"
#include "tests/unity/synth.h"
#include "unity/archive.h"
#include "unity/writer/painting_bundles.h"

namespace {

namespace fs = std::filesystem;
namespace uw = unity::writer;

using RecordingSink = testsupport::LeftOverLog;
using testsupport::ReadText;

void Spit(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The files of a folder, name -> contents.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    out[e.path().filename().string()] = ReadText(e.path());
  }
  return out;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

enum class Way { kTextAsset, kTexture2D, kTextureBundle };

const char* WayName(Way way) {
  return way == Way::kTextAsset ? "TextAsset" : way == Way::kTexture2D ? "Texture2D" : "texture bundle";
}

// What one reader did with one bundle.
struct Outcome {
  std::string log;
  // The copied resource file ("" for none), the cache folder written as "<cache>";
  // nothing when the reader gave up or threw.
  std::optional<std::string> result;
  std::optional<base::Code> gave_up;
  bool threw = false;                         // a base::DataError
  std::map<std::string, std::string> files;   // the cache folder afterwards
};

Outcome Read(const bundle::Reader& reader, Way way, const fs::path& bundle_file,
             const fs::path& cache, bool make_cache = true) {
  if (make_cache) fs::create_directories(cache);
  Outcome o;
  RecordingSink log;
  try {
    const std::string path = bundle_file.string(), folder = cache.string();
    const base::Result<bundle::Unpacked> r =
        way == Way::kTextureBundle
            ? reader.ExtractTextureBundle(path, folder, log)
            : reader.ExtractAssetBundle(path, folder, log,
                                        way == Way::kTexture2D ? bundle::kTexture2D
                                                               : bundle::kTextAsset);
    if (r) {
      o.result = r->resource.value_or("");
    } else {
      o.gave_up = r.error().code;
    }
  } catch (const base::DataError&) {
    o.threw = true;
  }
  o.log = log.text;
  if (o.result && o.result->starts_with(cache.string())) {
    o.result = "<cache>" + o.result->substr(cache.string().size());
  }
  o.files = Files(cache);
  return o;
}

// What a row's bundle is expected to give: object dumps, giving up, or an error.
enum class Expect { kDumps, kGivesUp, kThrows };

struct Row {
  std::string name;
  // Writes the row's file into the folder and returns its path (which need not exist).
  std::function<fs::path(const fs::path& dir)> make;
  Expect text_asset = Expect::kDumps;
  Expect texture2d = Expect::kDumps;  // kGivesUp for a bundle without ".resS"
  bool shared = false;                // a bundle from ../shared
  bool no_cache = false;              // the cache folder does not exist
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

fs::path Shared(const std::string& name, const fs::path& dir) {
  const std::optional<fs::path> shared = testsupport::SharedDir();
  const fs::path file = dir / "bundle";
  fs::copy_file(*shared / "fixtures/unity" / name, file);
  return file;
}

fs::path Bytes(const std::vector<uint8_t>& bytes, const fs::path& dir) {
  Spit(dir / "bundle", bytes);
  return dir / "bundle";
}

fs::path Writer(const uw::BundleDesc& desc, const fs::path& dir) {
  uw::WriteBundle(desc, dir / "bundle");
  return dir / "bundle";
}

// The demo's bundles, written once for the whole table.
const fs::path& DemoFolder() {
  static const testsupport::TempDir dir;
  static const bool written = (demo::WriteDemo(dir.path()), true);
  (void)written;
  return dir.path();
}

fs::path Demo(const std::string& name, const fs::path& dir) {
  fs::copy_file(DemoFolder() / name, dir / "bundle");
  return dir / "bundle";
}

uw::PaintingBundle SmallPainting(uw::BundleOptions options) {
  uw::PaintingBundle p;
  p.name = "painting/hero";
  p.dependencies = {"painting/hero_tex"};
  p.root = {.name = "hero", .size_delta = {64, 48}, .sprite = 42, .raw_sprite_size = {64, 48}};
  p.root.children.push_back({.name = "face", .anchored_position = {3.25f, -2.5f}});
  p.options = options;
  return p;
}

uw::TextureBundle StreamedTextures() {
  uw::TextureBundle t = uw::SingleSpriteBundle("painting/hero_tex", 42, 8, 6);
  t.textures[0].streamed = true;
  t.options.file_version = 22;
  return t;
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const char* name :
       {"2019.4.0f1/assetbundle", "2019.4.0f1/scenes", "2022.1.20f1/assetbundle",
        "2022.1.20f1/scenes", "2022.1.20f1/scenes.LZ4", "2022.1.20f1/scenes.LZ4HC",
        "2022.1.20f1/scenes.none"}) {
    const bool resource = std::string(name).ends_with("assetbundle");
    rows.push_back({.name = std::string("shared ") + name,
                    .make = [name](const fs::path& d) { return Shared(name, d); },
                    .texture2d = resource ? Expect::kDumps : Expect::kGivesUp,
                    .shared = true});
  }
  for (const char* name :
       {"painting/aurora", "painting/aurora_tex", "painting/aurora_halo_tex",
        "painting/aurora_ribbon_tex", "painting/aurora_staff_tex", "painting/bramble",
        "painting/bramble_tex", "painting/bramble_leaves_tex", "painting/cedar",
        "painting/cedar_tex", "paintingface/cedar"}) {
    const bool resource = std::string(name) == "paintingface/cedar";
    rows.push_back({.name = std::string("demo ") + name,
                    .make = [name](const fs::path& d) { return Demo(name, d); },
                    .texture2d = resource ? Expect::kDumps : Expect::kGivesUp});
  }
  rows.push_back({.name = "writer painting, SerializedFile 17, LZ4",
                  .make = [](const fs::path& d) {
                    return Writer(uw::DescribePainting(SmallPainting({})).desc, d);
                  },
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "writer painting, format 7, SerializedFile 22, LZMA",
                  .make = [](const fs::path& d) {
                    return Writer(uw::DescribePainting(SmallPainting(
                                      {.format = 7,
                                       .file_version = 22,
                                       .compression = uw::Compression::kLzma}))
                                      .desc,
                                  d);
                  },
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "writer texture bundle, uncompressed, texture streamed",
                  .make = [](const fs::path& d) {
                    uw::TextureBundle t = StreamedTextures();
                    t.options.compression = uw::Compression::kNone;
                    return Writer(uw::DescribeTextureBundle(t).desc, d);
                  }});
  rows.push_back({.name = "writer texture bundle, texture inline",
                  .make = [](const fs::path& d) {
                    return Writer(uw::DescribeTextureBundle(
                                      uw::SingleSpriteBundle("painting/hero_tex", 42, 8, 6))
                                      .desc,
                                  d);
                  },
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "a line break in a string forges no dump line",
                  .make = [](const fs::path& d) {
                    return Bytes(synth::Archive({{"CAB-1", hostile::NewlineInString()}}), d);
                  },
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "an object whose PathID is 0",
                  .make = [](const fs::path& d) {
                    return Bytes(synth::Archive({{"CAB-1", synth::SerializedFile({.path_id = 0})}}),
                                 d);
                  },
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "two objects of one PathID are refused",
                  .make = [](const fs::path& d) {
                    return Bytes(
                        synth::Archive({{"CAB-1", synth::SerializedFile({.table = {7, 7}})}}), d);
                  },
                  .text_asset = Expect::kThrows,
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "a resource file whose suffix differs in letter case",
                  .make = [](const fs::path& d) {
                    return Bytes(synth::Archive({{"CAB-1", synth::SerializedFile()},
                                                 {"CAB-1.ress", {1, 2, 3}, 0}}),
                                 d);
                  },
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "a resource file beside a file of another suffix",
                  .make = [](const fs::path& d) {
                    return Bytes(synth::Archive({{"CAB-1", synth::SerializedFile()},
                                                 {"CAB-1.resS", {9, 8, 7, 6}, 0},
                                                 {"CAB-1.resource", {5}, 0}}),
                                 d);
                  }});
  // Files that are no bundles, or bundles that break on the way.
  rows.push_back({.name = "no bundle: text",
                  .make = [](const fs::path& d) { return Bytes({'h', 'e', 'l', 'l', 'o'}, d); },
                  .text_asset = Expect::kGivesUp,
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "no bundle: an empty file",
                  .make = [](const fs::path& d) { return Bytes({}, d); },
                  .text_asset = Expect::kGivesUp,
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "no bundle: no file",
                  .make = [](const fs::path& d) { return d / "missing"; },
                  .text_asset = Expect::kGivesUp,
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "no bundle: a folder",
                  .make = [](const fs::path& d) {
                    fs::create_directory(d / "folder");
                    return d / "folder";
                  },
                  .text_asset = Expect::kGivesUp,
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "an LZMA block longer than declared",
                  .make = [](const fs::path& d) { return Bytes(hostile::LzmaLongerThanDeclared(), d); },
                  .text_asset = Expect::kGivesUp,
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "an archive without files",
                  .make = [](const fs::path& d) { return Bytes(synth::Archive({}), d); },
                  .text_asset = Expect::kThrows,
                  .texture2d = Expect::kThrows});
  rows.push_back({.name = "a resource file and no serialized file",
                  .make = [](const fs::path& d) {
                    return Bytes(synth::Archive({{"CAB-1.resS", {1, 2, 3, 4}, 0}}), d);
                  },
                  .text_asset = Expect::kThrows,
                  .texture2d = Expect::kThrows});
  rows.push_back({.name = "a serialized file that does not read",
                  .make = [](const fs::path& d) {
                    return Bytes(synth::Archive({{"CAB-1", {1, 2, 3, 4, 5, 6, 7, 8}}}), d);
                  },
                  .text_asset = Expect::kThrows,
                  .texture2d = Expect::kGivesUp});
  rows.push_back({.name = "a serialized file whose text would not end",
                  .make = [](const fs::path& d) {
                    return Bytes(synth::Archive({{"CAB-1", hostile::AmplifyingTypeName()},
                                                 {"CAB-1.resS", {1}, 0}}),
                                 d);
                  },
                  .text_asset = Expect::kThrows,
                  .texture2d = Expect::kThrows});
  rows.push_back({.name = "no cache folder",
                  .make = [](const fs::path& d) {
                    return Writer(uw::DescribeTextureBundle(StreamedTextures()).desc, d);
                  },
                  .text_asset = Expect::kThrows,
                  .texture2d = Expect::kThrows,
                  .no_cache = true});
  return rows;
}

// The serialized file a folder walk takes: of the bundle's files without suffix, the
// one the file system lists last when they lie in one folder (where the archive
// holds one, that one); nothing for a file that is no archive.
std::optional<std::string> WalkedSerializedFile(const fs::path& bundle_file,
                                                const fs::path& scratch) {
  std::vector<uint8_t> bytes;
  try {
    const base::LargeBuffer b = unity::ReadFile(bundle_file);
    bytes.assign(b.data(), b.data() + b.size());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::optional<unity::ArchiveData> archive;
  try {
    archive = unity::ReadArchiveData(bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  fs::create_directories(scratch);
  std::optional<std::string> last;
  for (const unity::ArchiveEntry& e : archive->archive.entries) {
    std::ofstream(scratch / e.name).put('x');
  }
  for (const auto& e : fs::directory_iterator(scratch)) {
    const std::string name = e.path().filename().string();
    if (bundle::FileSuffix(name).empty()) last = name;
  }
  return last;
}

std::optional<std::string> ArchivesLastSerializedFile(const fs::path& bundle_file) {
  try {
    const unity::ArchiveData a = unity::ReadArchiveData(unity::ReadFile(bundle_file).span());
    std::optional<std::string> last;
    for (const unity::ArchiveEntry& e : a.archive.entries) {
      if (bundle::FileSuffix(e.name).empty()) last = e.name;
    }
    return last;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

class BothReaders : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    if (!fs::exists(testsupport::BinProgram("WebExtract")) ||
        !fs::exists(testsupport::BinProgram("binary2text"))) {
      GTEST_SKIP() << "WebExtract and binary2text are not built in " << testsupport::BinDir();
    }
    if (GetParam().shared && !testsupport::SharedDir()) {
      GTEST_SKIP() << "../shared is absent (a fresh clone has none): real Unity bundles skipped";
    }
  }
  bundle::Readers readers_;
};

TEST_P(BothReaders, GiveTheSameObjectDumpsLogAndResult) {
  const Row& row = GetParam();
  for (Way way : {Way::kTextAsset, Way::kTexture2D, Way::kTextureBundle}) {
    SCOPED_TRACE(WayName(way));
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "tools");
    fs::create_directories(dir.path() / "builtin");
    const fs::path tools_bundle = row.make(dir.path() / "tools");
    const fs::path builtin_bundle = row.make(dir.path() / "builtin");
    Outcome tools;
    {
      const testsupport::ToolsOnPath on_path;
      tools = Read(readers_.tools, way, tools_bundle, dir.path() / "tools-cache", !row.no_cache);
    }
    // No tools to be found while the built-in reader reads, and nothing may appear
    // beside its bundle.
    const std::vector<std::string> beside = Names(dir.path() / "builtin");
    const Outcome builtin =
        Read(readers_.builtin, way, builtin_bundle, dir.path() / "builtin-cache", !row.no_cache);
    EXPECT_EQ(Names(dir.path() / "builtin"), beside);

    // A texture bundle's one run fares as TextAsset mode: a missing ".resS" is no
    // reason to give up there.
    const Expect expect = way == Way::kTexture2D ? row.texture2d : row.text_asset;
    EXPECT_EQ(builtin.threw, expect == Expect::kThrows) << builtin.log;
    EXPECT_EQ(builtin.result.has_value(), expect == Expect::kDumps) << builtin.log;
    if (expect == Expect::kDumps) {
      EXPECT_FALSE(builtin.files.empty());
    }

    EXPECT_EQ(builtin.log, tools.log);
    EXPECT_EQ(builtin.result, tools.result);
    EXPECT_EQ(builtin.gave_up, tools.gave_up);
    EXPECT_EQ(builtin.threw, tools.threw);
    const std::optional<std::string> walked =
        WalkedSerializedFile(tools_bundle, dir.path() / "listing");
    if (walked != ArchivesLastSerializedFile(builtin_bundle)) {
      // Several serialized files, listed by this file system in another order than
      // the archive's: each reader took another one.
      std::cout << "note: " << row.name << ": the file system lists the serialized files "
                << "in another order than the archive; their dumps are not compared\n";
      continue;
    }
    EXPECT_EQ(builtin.files.size(), tools.files.size());
    for (const auto& [name, text] : tools.files) {
      const auto it = builtin.files.find(name);
      if (it == builtin.files.end()) {
        ADD_FAILURE() << "the built-in reader wrote no " << name;
      } else if (it->second != text) {
        ADD_FAILURE() << name << " differs:\n--- tools\n"
                      << text.substr(0, 2000) << "\n--- built in\n"
                      << it->second.substr(0, 2000);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BothReaders, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& row) {
                           std::string name;
                           for (char c : row.param.name) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return std::to_string(row.index) + "_" + name;
                         });

// Of several serialized files, the built-in reader takes the last the archive lists,
// as a walk takes the last it visits.
TEST(BuiltinReader, TakesTheLastSerializedFileOfTheArchive) {
  testsupport::TempDir dir;
  const fs::path file = Bytes(synth::Archive({{"CAB-b", synth::SerializedFile({.path_id = 5})},
                                              {"CAB-a", synth::SerializedFile({.path_id = 9})}}),
                              dir.path());
  fs::create_directory(dir.path() / "cache");
  RecordingSink log;
  const base::Result<bundle::Unpacked> r = bundle::BuiltinReader().ExtractAssetBundle(
      file.string(), (dir.path() / "cache").string(), log, bundle::kTextAsset);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->resource, std::nullopt);
  EXPECT_EQ(Names(dir.path() / "cache"), std::vector<std::string>{"9.txt"});
}

// Not on Windows: named pipes, /dev/zero and files with holes are POSIX.
#ifndef _WIN32
// A named pipe or a device is not opened: reading one would wait for a writer for
// ever, or read /dev/zero until memory runs out.
TEST(BuiltinReader, OpensNoPipeAndNoDevice) {
  testsupport::TempDir dir;
  const fs::path pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(dir.path() / "cache");
  for (const fs::path& file : {pipe, fs::path("/dev/zero")}) {
    SCOPED_TRACE(file.string());
    RecordingSink log;
    const base::Result<bundle::Unpacked> r = bundle::BuiltinReader().ExtractAssetBundle(
        file.string(), (dir.path() / "cache").string(), log, bundle::kTextAsset);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().code, base::Code::kNotABundle);
    EXPECT_EQ(r.error().message, bundle::kUnreadableBundle);
    EXPECT_EQ(log.text, "Unpacking AssetBundle...\n");
  }
}

// A file larger than any archive within the engine's limits (here a real archive
// followed by a hole up to 6 GiB, which takes no disk) is refused before it is read:
// reading it whole would take that much memory first.
TEST(BuiltinReader, RefusesAFileLargerThanAnyArchiveBeforeReadingIt) {
  testsupport::TempDir dir;
  const fs::path file = Bytes(synth::Archive({{"CAB-a", synth::SerializedFile({.path_id = 9})}}),
                              dir.path());
  fs::resize_file(file, uint64_t{6} << 30);
  fs::create_directory(dir.path() / "cache");
  RecordingSink log;
  const base::Result<bundle::Unpacked> r = bundle::BuiltinReader().ExtractAssetBundle(
      file.string(), (dir.path() / "cache").string(), log, bundle::kTextAsset);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, base::Code::kNotABundle);
  EXPECT_TRUE(fs::is_empty(dir.path() / "cache"));
}
#endif

TEST(ReaderChoice, ByName) {
  EXPECT_EQ(bundle::ReaderChoiceFromName("builtin"), bundle::ReaderChoice::kBuiltin);
  EXPECT_EQ(bundle::ReaderChoiceFromName("tools"), bundle::ReaderChoice::kTools);
  for (const char* other : {"", "Tools", "builtin ", "both"}) {
    EXPECT_EQ(bundle::ReaderChoiceFromName(other), std::nullopt) << other;
  }
  const bundle::Readers readers;
  EXPECT_EQ(&readers.Get(bundle::ReaderChoice::kTools), &readers.tools);
  EXPECT_EQ(&readers.Get(bundle::ReaderChoice::kBuiltin), &readers.builtin);
}

}  // namespace
