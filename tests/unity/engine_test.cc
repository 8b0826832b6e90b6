// The bundle engine as a library: archives and SerializedFiles built here with every
// layout and compression, and the real Unity bundles beside the project.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/file_io.h"
#include "tests/support/test_support.h"
#include "tests/unity/dump_tree.h"
#include "tests/unity/hostile.h"
#include "tests/unity/synth.h"
#include "unity/archive.h"
#include "unity/serialized_file.h"
#include "unity/text_dump.h"

namespace {

// Binary mode keeps the bytes as they are on every system. A file that cannot be opened gives an
// empty string and no error, which the caller then meets as a dump without objects.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds the dump a synthetic file must give. Only the PathID and the ClassID come from the
// options; version and byte order are left out on purpose, since they must not change the text.
std::string Expected(const synth::FileOptions& o) {
  return "External References\n"
         "path(1): \"archive:/CAB-x/CAB-x\" GUID: 0000000000000000e000000000000000 Type: 0\n"
         "\n\n"
         "ID: " +
         std::to_string(o.path_id) + " (ClassID: " + std::to_string(o.class_id) + ") TestObject\n" +
         synth::TestObjectText() + "\n";
}

TEST(UnityArchive, EveryLayoutAndCompressionGivesTheEntriesBack) {
  std::vector<uint8_t> big(300000);
  // The pattern changes every 512 bytes on top of its short period, so blocks that are swapped or
  // shifted do not compare equal by chance.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
  // The three entries are a small structured file, one that spans several blocks, and one of zero
  // bytes, which must still come back under its name.
  std::vector<synth::Entry> entries = {
      {"CAB-0123", synth::SerializedFile()}, {"CAB-0123.resS", big, 0}, {"empty", {}, 0}};
  // In blocks and table, 0 means stored, 1 LZMA, and 2 and 3 the two LZ4 forms.
  struct Case {
    uint32_t version, blocks, table;
    bool at_end, padding;
  };
  // A selection, not every combination: each method from 0 to 3 occurs for the blocks and for the
  // table, and each format version occurs with the table in both places.
  const Case cases[] = {
      {6, 0, 0, false, false}, {6, 1, 2, false, false}, {6, 2, 3, true, false},
      {7, 3, 2, false, false}, {7, 1, 1, true, false},  {8, 2, 3, false, true},
      {8, 0, 1, true, true},   {8, 3, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.version) + " blocks " + std::to_string(c.blocks) +
                 " table " + std::to_string(c.table) + (c.at_end ? " at end" : "") +
                 (c.padding ? " padded" : ""));
    synth::ArchiveOptions o;
    o.format_version = c.version;
    o.block_compression = c.blocks;
    o.table_compression = c.table;
    o.table_at_end = c.at_end;
    o.padding = c.padding;
    // Small enough that the entry of 300,000 bytes has to be put together from several blocks.
    o.block_size = 100000;
    unity::Archive a = unity::ReadArchive(synth::Archive(entries, o));
    EXPECT_EQ(a.format_version, c.version);
    EXPECT_EQ(a.unity_revision, "2022.1.20f1");
    // Stops here on a mismatch, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(a.entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(a.entries[i].name, entries[i].name);
      EXPECT_EQ(a.entries[i].flags, entries[i].flags);
      EXPECT_TRUE(a.entries[i].bytes == entries[i].bytes) << entries[i].name;
    }
    // The entries hold more than 300,000 bytes together, so blocks of at most 100,000 bytes cannot
    // number fewer than four. This proves that the test really crossed block borders.
    EXPECT_GE(a.blocks.size(), 4u);
  }
}

// Entries of several MiB: the decoded data lands on huge pages, and LZMA data that
// compresses far better than the first guess makes the buffer grow while decoding.
TEST(UnityArchive, LargeEntriesComeBackWholeFromEveryCompression) {
  std::vector<uint8_t> sparse(5u << 20);
  // Nearly all bytes stay zero, which is what makes this entry compress so well. The step of 4099
  // moves the set bytes by three from one 4 KiB page to the next.
  for (size_t i = 0; i < sparse.size(); i += 4099) sparse[i] = static_cast<uint8_t>(i >> 12);
  std::vector<uint8_t> noisy(1u << 20);
  uint32_t r = 1;
  // A generator with a fixed seed, so every run sees the same data. Unsigned overflow wraps by
  // definition, and the top byte is the least regular one, which leaves little to compress.
  for (auto& b : noisy) b = static_cast<uint8_t>((r = r * 1103515245u + 12345u) >> 24);
  std::vector<synth::Entry> entries = {{"CAB-big", sparse, 0}, {"CAB-big.resS", noisy, 0}};
  for (uint32_t c : {0u, 1u, 2u}) {
    SCOPED_TRACE("compression " + std::to_string(c));
    synth::ArchiveOptions o;
    o.block_compression = c;
    // With 6 MiB of data and blocks of 4 MiB, the first entry crosses a block border.
    o.block_size = 4u << 20;
    std::vector<uint8_t> bytes = synth::Archive(entries, o);
    unity::ArchiveData d = unity::ReadArchiveData(bytes);
    ASSERT_EQ(d.archive.entries.size(), 2u);
    // The entries lie back to back in the payload: 5 MiB and 1 MiB, with nothing between or after
    // them.
    EXPECT_EQ(d.payload.size(), sparse.size() + noisy.size());
    for (size_t i = 0; i < 2; ++i) {
      // A span does not own its bytes, so d has to stay alive while the result is in use.
      std::span<const uint8_t> got = d.EntryBytes(d.archive.entries[i]);
      EXPECT_TRUE(
          std::equal(got.begin(), got.end(), entries[i].bytes.begin(), entries[i].bytes.end()))
          << entries[i].name;
      // This way of reading leaves the entries' own vectors empty; the data is reached through
      // EntryBytes only.
      EXPECT_TRUE(d.archive.entries[i].bytes.empty());
    }
    // ReadArchive, in contrast, fills the bytes of each entry. The temporary archive lives until
    // the end of the statement, which is long enough for the comparison.
    EXPECT_TRUE(unity::ReadArchive(bytes).entries[1].bytes == noisy);
  }
}

// Whole files come back byte for byte: empty, small, on huge pages; what cannot be
// read raises FormatError, and what is no regular file (a named pipe that no one
// writes to, a device without end, a folder) is refused at once, by its name.
TEST(UnityArchive, ReadFileReadsRegularFilesWhole) {
  testsupport::TempDir tmp;
  // Nothing, a single byte, one byte more than 64 KiB, and 3 MiB: sizes at and beyond the edges
  // where a read in pieces could go wrong.
  for (size_t n : {size_t{0}, size_t{1}, size_t{65537}, size_t{3} << 20}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
    auto path = tmp.path() / ("f" + std::to_string(n));
    // The stream is a temporary and closes at the end of the statement, so the whole content is on
    // the disk before ReadFile looks at it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(n));
    base::LargeBuffer got = unity::ReadFile(path);
    // With both ends given, std::equal compares the lengths too, so a short or a long read fails.
    EXPECT_TRUE(std::equal(got.data(), got.data() + got.size(), data.begin(), data.end()));
  }
  std::vector<std::pair<std::filesystem::path, std::string>> refused = {
      {tmp.path(), "a folder, not a regular file"}};
#ifndef _WIN32  // Windows has no named pipes among the files of a folder, nor /dev/zero
  // Opening a pipe for reading waits until a writer appears, and none does here. ReadFile must
  // therefore learn the kind of file before it opens it in the usual way, or the test would hang.
  auto fifo = tmp.path() / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  refused.push_back({fifo, "a named pipe, not a regular file"});
  refused.push_back({"/dev/zero", "a device, not a regular file"});
  // The link is followed to find out what it leads to, but the message must name the path the
  // caller gave.
  std::filesystem::create_symlink("/dev/zero", tmp.path() / "zero.bundle");
  refused.push_back({tmp.path() / "zero.bundle", "a device, not a regular file"});
#endif
  for (const auto& [path, why] : refused) {
    SCOPED_TRACE(path);
    try {
      unity::ReadFile(path);
      ADD_FAILURE() << "read";
    } catch (const unity::FormatError& e) {
      // The complete message is compared, since the path and the reason are all the user has to
      // find the file.
      EXPECT_EQ(e.what(), "cannot read '" + path.string() + "': " + why);
    }
  }
  EXPECT_THROW(unity::ReadFile(tmp.path() / "missing"), unity::FormatError);
}

struct HostileArchive {
  const char* what;
  std::vector<uint8_t> bytes;
  // Has to occur somewhere in the error's text. An empty string is found in any text, so such a
  // case asks only for a FormatError.
  const char* message;
  // The fault lies in the header or the block table, which a directory read sees
  // too; the others lie in the data blocks only.
  bool in_directory = true;
};

// Archives that must be refused, with a part of the message that says why.
std::vector<HostileArchive> HostileArchives() {
  // Makes a fresh archive on each call, so that damage done for one case does not reach the next.
  auto good = [] { return synth::Archive({{"CAB-1", synth::SerializedFile()}}); };
  // Writes the highest byte first, as the archive header stores its numbers: 99 becomes 00 00 00
  // 63 in hexadecimal.
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  std::vector<HostileArchive> cases;
  cases.push_back({"empty file", {}, "not a UnityFS archive"});
  {
    auto b = good();
    b[0] = 'X';
    cases.push_back({"bad magic", b, "not a UnityFS archive"});
  }
  {
    auto b = good();
    // The header and the block table are intact, but they describe more data than the file holds.
    // A directory read must notice this as well, without reading the data.
    b.resize(b.size() - 10);
    cases.push_back({"truncated data", b, "past the end"});
  }
  {
    auto b = good();
    // Cuts inside the header, which is 50 bytes long in these archives.
    b.resize(40);
    cases.push_back({"truncated header", b, ""});
  }
  {
    auto b = good();
    // The format version follows the signature, which takes eight bytes with its closing zero.
    put32(b, 8, 99);
    cases.push_back({"unknown format version", b, "format version 99"});
  }
  {
    // Header ends at 50, padded to 64; the table is stored (flags 0x240).
    synth::ArchiveOptions o;
    o.table_compression = 0;
    auto b = synth::Archive({{"CAB-1", synth::SerializedFile()}}, o);
    // Counted back from the header's end at 50, the flags begin at 46, the table's uncompressed
    // size at 42 and its compressed size at 38. A stored table has equal sizes, so both get the
    // same huge value and only the range check is left to refuse it.
    put32(b, 38, 0x7fffffff);
    put32(b, 42, 0x7fffffff);
    cases.push_back({"block table past the end", b, "past the end"});
  }
  {
    synth::ArchiveOptions o;
    // The table claims a size that the block does not decode to. The table itself is well formed,
    // so only a read that decodes the data can tell.
    o.lie_uncompressed = 5000;
    cases.push_back({"LZ4 size that lies", synth::Archive({{"CAB-1", synth::SerializedFile()}}, o),
                     "LZ4", false});
  }
  {
    synth::ArchiveOptions o;
    o.block_compression = 1;
    // The same kind of false size, met by the LZMA decoder, which has its own checks and its own
    // message.
    o.lie_uncompressed = 100000;
    cases.push_back({"LZMA size that lies",
                     synth::Archive({{"CAB-1", synth::SerializedFile()}}, o), "LZMA", false});
  }
  {
    synth::ArchiveOptions o;
    // Almost 4 GiB claimed for a tiny block. The expected message is about the claim itself and
    // not about the decoded data.
    o.lie_uncompressed = 0xfffffff0u;
    cases.push_back({"absurd size", synth::Archive({{"CAB-1", synth::SerializedFile()}}, o),
                     "LZ4 block claims", false});
  }
  {
    auto b = good();
    // Flipping all the bits of a byte changes it whatever it was. Where the decoder stumbles
    // depends on which part of the stream was hit, so no message is asked for.
    b[b.size() - 20] ^= 0xff;
    b[b.size() - 40] ^= 0xff;
    b[b.size() - 60] ^= 0xff;
    cases.push_back({"corrupt LZ4 data", b, "", false});
  }
  for (const char* name : {"../x", "..", ".", "/etc/passwd", "a/b", "a\\b", "C:x", ""}) {
    // The names include parent folders, rooted paths, separators of both kinds, a drive and an
    // empty name, and each is refused on every system. Names are stored in the table, so a
    // directory read has to refuse them too.
    cases.push_back({name, synth::Archive({{name, {1, 2, 3}}}), "refused entry name"});
  }
  // Two entries with one name would land on the same path when unpacked.
  cases.push_back({"duplicate names", synth::Archive({{"a", {1}}, {"a", {2}}}), "duplicate"});
  cases.push_back({"LZMA longer than declared", hostile::LzmaLongerThanDeclared(),
                   "LZMA data goes on past its", false});
  return cases;
}

TEST(UnityArchive, RefusesHostileArchives) {
  for (const HostileArchive& c : HostileArchives()) {
    SCOPED_TRACE(c.what);
    try {
      unity::ReadArchive(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const unity::FormatError& e) {
      // A part of the message is enough, but it must be the right one: an archive refused for
      // another reason would not test the check it was built for.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The directory read from a file alone gives the entries the whole read gives, for
// every layout of header and block table, and refuses every archive whose header or
// block table is at fault; a folder or a pipe is refused without being opened.
TEST(UnityArchive, DirectoryFromTheFileMatchesTheWholeRead) {
  testsupport::TempDir tmp;
  const std::vector<synth::Entry> entries = {
      {"CAB-0123456789abcdef0123456789abcdef", synth::SerializedFile()},
      {"CAB-0123456789abcdef0123456789abcdef.resS", std::vector<uint8_t>(70000, 7), 0}};
  // Three formats, two places for the table and four table methods make 24 layouts.
  for (uint32_t format : {6u, 7u, 8u}) {
    for (bool at_end : {false, true}) {
      for (uint32_t table : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "format " << format << ", table at end " << at_end
                                        << ", table compression " << table);
        synth::ArchiveOptions o;
        o.format_version = format;
        o.table_at_end = at_end;
        o.table_compression = table;
        // Padding is used only from format 7 on and only with the table behind the header; the
        // other layouts are written without it.
        o.padding = format >= 7 && !at_end;
        const std::vector<uint8_t> bytes = synth::Archive(entries, o);
        const auto path = tmp.path() / "bundle";
        base::WriteFile(path, bytes);
        // Only names, offsets, sizes and flags are used from here on, so the payload may go away
        // with the temporary.
        const unity::Archive whole = unity::ReadArchiveData(bytes).archive;
        const unity::Archive dir = unity::ReadArchiveDirectory(path);
        ASSERT_EQ(dir.entries.size(), whole.entries.size());
        for (size_t i = 0; i < dir.entries.size(); ++i) {
          EXPECT_EQ(dir.entries[i].name, whole.entries[i].name);
          EXPECT_EQ(dir.entries[i].offset, whole.entries[i].offset);
          EXPECT_EQ(dir.entries[i].size, whole.entries[i].size);
          EXPECT_EQ(dir.entries[i].flags, whole.entries[i].flags);
          // The directory read must not load contents, so each entry's vector stays empty while
          // its size is still known.
          EXPECT_TRUE(dir.entries[i].bytes.empty());
        }
        EXPECT_EQ(dir.data_size, whole.data_size);
        EXPECT_EQ(dir.unity_revision, whole.unity_revision);
      }
    }
  }
  for (const HostileArchive& c : HostileArchives()) {
    // These archives have a sound header and table; a directory read does not decode the blocks
    // and cannot see their faults.
    if (!c.in_directory) continue;
    SCOPED_TRACE(c.what);
    const auto path = tmp.path() / "hostile";
    base::WriteFile(path, c.bytes);
    try {
      unity::ReadArchiveDirectory(path);
      ADD_FAILURE() << "accepted";
    } catch (const unity::FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  {
    // No real header is longer than a few dozen bytes; the directory read takes 4 KiB.
    synth::ArchiveOptions o;
    // A revision of 5000 characters pushes the rest of the header beyond the 4096 bytes that are
    // read.
    o.unity_revision = std::string(5000, 'r');
    base::WriteFile(tmp.path() / "long", synth::Archive({{"CAB-1", {1}}}, o));
    EXPECT_THROW(unity::ReadArchiveDirectory(tmp.path() / "long"), unity::FormatError);
  }
  EXPECT_THROW(unity::ReadArchiveDirectory(tmp.path()), unity::FormatError);
  EXPECT_THROW(unity::ReadArchiveDirectory(tmp.path() / "missing"), unity::FormatError);
#ifndef _WIN32
  const auto fifo = tmp.path() / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(unity::ReadArchiveDirectory(fifo), unity::FormatError);  // no writer: would hang
#endif
}

TEST(UnitySerializedFile, EveryVersionAndByteOrderDumpsTheSameFields) {
  // Nine versions in both byte orders, 18 files in all, are held against one expected text.
  for (uint32_t v = 14; v <= 22; ++v) {
    for (bool be : {false, true}) {
      SCOPED_TRACE("version " + std::to_string(v) + (be ? " big-endian" : ""));
      synth::FileOptions o;
      o.version = v;
      o.big_endian = be;
      // The input is a temporary and f is used long after it is gone, so the parsed file has to
      // keep its own bytes.
      unity::SerializedFile f = unity::ParseSerializedFile(synth::SerializedFile(o));
      EXPECT_EQ(f.version, v);
      EXPECT_EQ(f.unity_version, "2022.1.20f1");
      ASSERT_EQ(f.objects.size(), 1u);
      EXPECT_EQ(f.ClassName(f.objects[0]), "TestObject");
      EXPECT_EQ(unity::TextDump(f), Expected(o));

      unity::Field root = unity::ReadObjectTree(f, f.objects[0]);
      // Find gives a null pointer for an absent field, so this has to stop the test before the
      // next line dereferences it.
      ASSERT_NE(root.Find("m_Children"), nullptr);
      const unity::Field& kids = *root.Find("m_Children");
      ASSERT_EQ(kids.children.size(), 2u);
      // A negative PathID shows that the 64-bit value keeps its sign in both byte orders.
      EXPECT_EQ(kids.children[1].Find("m_PathID")->scalar.i, -6);
      EXPECT_EQ(root.Find("m_Name")->text, "hello world");
      EXPECT_EQ(root.Find("image data")->bytes.size(), 30u);
      // Compared exactly: the file stores the same float that the literal names, and nothing is
      // computed in between.
      EXPECT_EQ(root.Find("m_Position")->children[1].scalar.f, 2037.9238f);
    }
  }
}

TEST(UnitySerializedFile, RefusesHostileFiles) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  std::vector<Case> cases;
  synth::FileOptions o;
  cases.push_back({"too short", {0, 0, 0, 1}, "truncated"});
  {
    auto b = synth::SerializedFile();
    // The version takes bytes 8 to 11 with the highest byte first, so the last of them turns 22
    // into 9.
    b[11] = 9;
    cases.push_back({"unsupported version", b, "version 9"});
  }
  {
    auto b = synth::SerializedFile();
    b.resize(b.size() - 8);
    cases.push_back({"truncated object data", b, "truncated"});
  }
  // The same options serve two cases; each sets the count before it builds its file. The first
  // count is the largest positive 32-bit value, the second is below zero.
  o.object_count = 0x7fffffff;
  cases.push_back({"absurd object count", synth::SerializedFile(o), "object count"});
  o.object_count = -1;
  cases.push_back({"negative object count", synth::SerializedFile(o), "object count"});
  cases.push_back({"unsorted object table", hostile::UnsortedObjectTable(),
                   "not sorted by PathID: -3 follows 5"});
  synth::FileOptions twice;
  // Equal neighbours break the order as well, so each PathID must be strictly greater than the one
  // before. This also rules out duplicates.
  twice.table = {5, 5};
  cases.push_back({"PathID twice", synth::SerializedFile(twice), "not sorted by PathID"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      unity::ParseSerializedFile(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const unity::FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // An array size that runs past the object is caught while walking.
  synth::FileOptions lie;
  // Claims 268,435,456 children. Parsing does not look inside objects and accepts the file; only
  // the dump that walks the array can find the size too large.
  lie.children_size = 1 << 28;
  unity::SerializedFile f = unity::ParseSerializedFile(synth::SerializedFile(lie));
  EXPECT_THROW(unity::TextDump(f), unity::FormatError);
}

TEST(UnitySerializedFile, HostileObjectsStopWithAnError) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
    // The fixed part of the limit on a dump's size. Rows that leave it out use the library's
    // default, which the second row's message shows as 64 MiB.
    uint64_t allowance = unity::kDumpAllowance;
  };
  // The last two rows dump the same file. Only the fixed part of the limit differs, and the
  // message has to name the one in force.
  const Case cases[] = {
      {"registry object without bytes", hostile::RegistryObjectWithoutBytes(),
       "takes no bytes and no Terminus ends the registry"},
      {"amplifying type name", hostile::AmplifyingTypeName(),
       "(64 times the file's size plus 64 MiB): refused"},
      {"amplifying type name, small allowance", hostile::AmplifyingTypeName(),
       "(64 times the file's size plus 1 MiB): refused", 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stands outside the try block because these files must parse; an error here fails the test
    // and does not count as the expected refusal.
    unity::SerializedFile f = unity::ParseSerializedFile(c.bytes);
    try {
      unity::TextDump(f, c.allowance);
      ADD_FAILURE() << "dumped";
    } catch (const unity::FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(UnityTextDump, TextFromTheFileNeverBeginsALine) {
  unity::SerializedFile f = unity::ParseSerializedFile(hostile::NewlineInString());
  const std::string dump = unity::TextDump(f);
  // Line feeds and carriage returns inside the string appear as \x0A and \x0D, while tabs stay as
  // they are. The forged lines therefore remain within the quotes of one real line.
  EXPECT_NE(
      dump.find("\tm_Name \"face\\x0A\tm_Container\\x0A\t\tm_PathID ../../x (SInt64)\\x0D\\x0A"
                "ID: 7 (ClassID: 1) GameObject\" (string)\n"),
      std::string::npos)
      << dump;
  // Objects and fields are recognised by how a line begins, so neither of the forged beginnings
  // may follow a newline.
  EXPECT_EQ(dump.find("\nID: 7"), std::string::npos);
  EXPECT_EQ(dump.find("\n\tm_Container"), std::string::npos);
}

TEST(UnityTextDump, EmptyArrayOfStructuredElementsEndsWithAnEmptyLine) {
  // Three empty vectors (of references, of strings, of Vector2f), then an int.
  synth::FileOptions o;
  // Each node gives its depth, type, name and byte size, then 1 if it is an array. A size of -1
  // means that the size depends on the data.
  o.tree = std::vector<synth::Node>{
      {0, "Holder", "Base", -1, 0, 0},
      {1, "vector", "m_Refs", -1, 0, 0},
      {2, "Array", "Array", -1, 1, 0},
      {3, "int", "size", 4, 0, 0},
      {3, "PPtr<Transform>", "data", 12, 0, 0},
      {4, "int", "m_FileID", 4, 0, 0},
      {4, "SInt64", "m_PathID", 8, 0, 0},
      {1, "vector", "m_Names", -1, 0, 0},
      {2, "Array", "Array", -1, 1, 0},
      {3, "int", "size", 4, 0, 0},
      {3, "string", "data", -1, 0, 0},
      {4, "Array", "Array", -1, 1, 0x4000},
      {5, "int", "size", 4, 0, 0},
      {5, "char", "data", 1, 0, 0},
      {1, "vector", "m_Points", -1, 0, 0},
      {2, "Array", "Array", -1, 1, 0},
      {3, "int", "size", 4, 0, 0},
      {3, "Vector2f", "data", 8, 0, 0},
      {4, "float", "x", 4, 0, 0},
      {4, "float", "y", 4, 0, 0},
      {1, "int", "m_After", 4, 0, 0},
  };
  // Three array sizes of four bytes each, all zero, fill the first 12 bytes. The int after them
  // takes the last four.
  o.object = std::vector<uint8_t>(16, 0);
  // The lowest byte comes first in this file, so setting byte 12 alone makes m_After 7. A wrong
  // step over one of the empty arrays would read another value.
  o.object->at(12) = 7;
  const std::string dump = unity::TextDump(unity::ParseSerializedFile(synth::SerializedFile(o)));
  // Only the array of references is followed by an extra empty line. The arrays of strings and of
  // Vector2f get none, although a Vector2f has fields too. The empty line after m_After ends the
  // object.
  EXPECT_NE(dump.find(") Holder\n"
                      "\tm_Refs  (vector)\n\t\tsize 0 (int)\n\n"
                      "\tm_Names  (vector)\n\t\tsize 0 (int)\n"
                      "\tm_Points  (vector)\n\t\tsize 0 (int)\n"
                      "\tm_After 7 (int)\n\n"),
            std::string::npos)
      << dump;
}

// --- Real Unity bundles -----------------------------------------------------------------

const char* const kBundles[] = {"2019.4.0f1/assetbundle",  "2019.4.0f1/scenes",
                                "2022.1.20f1/assetbundle", "2022.1.20f1/scenes",
                                "2022.1.20f1/scenes.LZ4",  "2022.1.20f1/scenes.LZ4HC",
                                "2022.1.20f1/scenes.none"};

TEST(UnityFixtures, EveryBundleUnpacksAndEverySerializedFileReads) {
  REQUIRE_SHARED_DIR(shared);
  for (const char* name : kBundles) {
    SCOPED_TRACE(name);
    // The file's buffer is a temporary that lasts until the end of this statement. The entries
    // hold their own bytes, so they can be used afterwards.
    unity::Archive a = unity::ReadArchive(unity::ReadFile(shared / "fixtures/unity" / name).span());
    ASSERT_FALSE(a.entries.empty());
    uint64_t sum = 0;
    for (const auto& e : a.entries) {
      sum += e.bytes.size();
      // Serialized files here have a name without a dot or one ending in .sharedAssets; entries
      // such as .resS hold raw data that cannot be parsed.
      bool serialized = e.name.find('.') == std::string::npos || e.name.ends_with(".sharedAssets");
      if (!serialized) continue;
      unity::SerializedFile f = unity::ParseSerializedFile(e.bytes);
      EXPECT_FALSE(f.objects.empty());
      EXPECT_NO_THROW(unity::TextDump(f)) << e.name;
    }
    // The entries may leave gaps in the decoded data, so their sum can be smaller than its size
    // but not larger.
    EXPECT_LE(sum, a.data_size);
  }
}

TEST(UnityFixtures, AssetBundleHoldsTheCabFileAndItsResources) {
  REQUIRE_SHARED_DIR(shared);
  for (const char* version : {"2019.4.0f1", "2022.1.20f1"}) {
    SCOPED_TRACE(version);
    unity::Archive a = unity::ReadArchive(
        unity::ReadFile(shared / "fixtures/unity" / version / "assetbundle").span());
    // Has to hold before the entries are addressed by number below.
    ASSERT_EQ(a.entries.size(), 3u);
    const std::string cab = "CAB-5d40f7cad7c871cf2ad2af19ac542994";
    EXPECT_EQ(a.entries[0].name, cab);
    EXPECT_EQ(a.entries[1].name, cab + ".resS");
    EXPECT_EQ(a.entries[2].name, cab + ".resource");
    EXPECT_EQ(a.entries[2].bytes.size(), 5248u);
    unity::SerializedFile f = unity::ParseSerializedFile(a.entries[0].bytes);
    // The two Unity versions write different file formats, 22 for the newer and 21 for the older,
    // so this test covers both with real data.
    EXPECT_EQ(f.version, std::string(version) == "2022.1.20f1" ? 22u : 21u);
  }
}

TEST(UnityFixtures, FourCompressionsOfOneSceneBundleGiveTheSameFiles) {
  REQUIRE_SHARED_DIR(shared);
  auto dir = shared / "fixtures/unity/2022.1.20f1";
  // The bundle without a suffix is the fourth compression and the measure for the other three.
  unity::Archive ref = unity::ReadArchive(unity::ReadFile(dir / "scenes").span());
  ASSERT_EQ(ref.entries.size(), 4u);
  for (const char* name : {"scenes.LZ4", "scenes.LZ4HC", "scenes.none"}) {
    SCOPED_TRACE(name);
    unity::Archive a = unity::ReadArchive(unity::ReadFile(dir / name).span());
    ASSERT_EQ(a.entries.size(), ref.entries.size());
    for (size_t i = 0; i < a.entries.size(); ++i) {
      EXPECT_EQ(a.entries[i].name, ref.entries[i].name);
      // Compares without printing, so a failure names the entry and does not list its bytes.
      EXPECT_TRUE(a.entries[i].bytes == ref.entries[i].bytes) << a.entries[i].name;
    }
  }
}

TEST(UnityFixtures, DumpHasTheFieldTreeOfUnitysOwnDump) {
  REQUIRE_SHARED_DIR(shared);
  auto dir = shared / "fixtures/unity/2022.1.20f1";
  unity::Archive a = unity::ReadArchive(unity::ReadFile(dir / "assetbundle").span());
  // The first entry is the serialized file; the two after it are its resources.
  unity::SerializedFile f = unity::ParseSerializedFile(a.entries[0].bytes);
  std::string ours = unity::TextDump(f);
  EXPECT_TRUE(ours.starts_with(
      "External References\n"
      "path(1): \"Library/unity default resources\" GUID: 0000000000000000e000000000000000 "
      "Type: 0\n"));
  // Both texts are turned into the same structure first, so differences in layout do not count,
  // only the class line and the order and content of the tokens.
  dumptree::Objects mine = dumptree::ParseOurs(ours);
  dumptree::Objects theirs = dumptree::ParseUnity(ReadText(dir / "assetbundle.expected-dump.txt"));
  // With equal counts, finding each of Unity's objects among ours below also proves that ours has
  // no extra ones.
  ASSERT_EQ(mine.size(), theirs.size());
  for (const auto& [id, expected] : theirs) {
    SCOPED_TRACE("object " + id);
    auto it = mine.find(id);
    ASSERT_NE(it, mine.end());
    EXPECT_EQ(it->second.class_line, expected.class_line);
    const auto& got = it->second.tokens;
    // The common length keeps the search inside both lists.
    size_t n = std::min(got.size(), expected.tokens.size());
    size_t k = 0;
    while (k < n && got[k] == expected.tokens[k]) ++k;
    // Either a token differs, or one list ends where the other goes on. With 5 tokens against 7
    // and the first five equal, k stops at 5 and our side is shown as "(end)".
    if (k < n || got.size() != expected.tokens.size()) {
      // Reports only the first difference of each object, cut to 200 characters, because one
      // shifted token would make all the later ones differ as well.
      ADD_FAILURE() << "first difference at token " << k
                    << ":\n  ours:  " << (k < got.size() ? got[k].substr(0, 200) : "(end)")
                    << "\n  Unity: "
                    << (k < expected.tokens.size() ? expected.tokens[k].substr(0, 200) : "(end)");
    }
  }
}

}  // namespace
