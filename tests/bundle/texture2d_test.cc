// Texture2D dumps: their fields and pixel bytes, the byte lines of any array, and
// byte ranges of a resource file.
#include "bundle/texture2d.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bundle/field_tree.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Dump lines as the readers get them: each with its line end.
bundle::Lines L(std::initializer_list<std::string> lines) {
  bundle::Lines out;
  for (const std::string& l : lines) out.push_back(l + "\n");
  return out;
}

// The dump holds two size fields: the top-level one is 0 and the one nested under m_StreamData is
// 2097152. The reader must return the nested one, so field depth matters and not just the name.
// The offset is the largest 64-bit unsigned value, which a signed parse could not hold.
TEST(ReadTextureFields, SizeAndStreamPlace) {
  const bundle::Lines dump =
      L({"Texture2D", "\tm_Name \"tex\" (string)", "\tm_Width 1024 (int)", "\tm_Height 512 (int)",
         "\tm_TextureFormat 4 (int)", "\tsize 0 (int)", "\tm_StreamData  (StreamingInfo)",
         "\t\toffset 18446744073709551615 (UInt64)", "\t\tsize 2097152 (unsigned int)",
         "\t\tpath \"archive:/CAB-1/CAB-1.resS\" (string)"});
  const bundle::TextureFields f = bundle::ReadTextureFields(dump);
  EXPECT_EQ(f.width, 1024);
  EXPECT_EQ(f.height, 512);
  EXPECT_EQ(f.offset, 18446744073709551615u);
  EXPECT_EQ(f.size, 2097152u);
  EXPECT_EQ(f.format, 4);
  EXPECT_EQ(f.path, "archive:/CAB-1/CAB-1.resS");
  // A dump without these fields is no error: numbers stay 0 and format tests false.
  const bundle::TextureFields none = bundle::ReadTextureFields(L({"Texture2D"}));
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.size, 0u);
  EXPECT_FALSE(none.format);
  // A negative offset must throw. Wrapped to unsigned, -1 would become 18446744073709551615, which
  // the dump above accepts as a real offset.
  EXPECT_THROW(bundle::ReadTextureFields(
                   L({"Texture2D", "\tm_StreamData  (StreamingInfo)", "\t\toffset -1 (UInt64)"})),
               base::DataError);
}

TEST(ReadByteRange, FewerBytesWhenTheFileEnds) {
  // All cases share this stream, so a read that ran into the end must not spoil the next: {7, 100}
  // hits the end, yet {4, UINT64_MAX} still has to deliver "456789".
  std::istringstream file(std::string("0123456789"));
  struct Case {
    uint64_t offset, size;
    std::string bytes;
  };
  // In the last case offset plus size wraps round to 3, so an end computed by plain addition would
  // lie before the start.
  const Case cases[] = {
      {2, 3, "234"}, {0, 10, "0123456789"},    {7, 100, "789"}, {10, 5, ""}, {50, 5, ""},
      {3, 0, ""},    {4, UINT64_MAX, "456789"}};
  for (const Case& c : cases) {
    const Bytes got = bundle::ReadByteRange(file, c.offset, c.size);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.bytes) << c.offset << "+" << c.size;
  }
}

TEST(AppendDataLine, TakesTheNumbersAfterTheFirstColon) {
  struct Case {
    std::string line;
    Bytes bytes;
  };
  // The number after # is no data, and values are decimal, so 007 gives 7. A line end or a closing
  // tab is dropped before the numbers are read.
  const Case cases[] = {
      {"\t\tdata (UInt8) #0: 1 2 3", {1, 2, 3}},
      {"\t\tdata (UInt8) #25: 0 255 007\n", {0, 255, 7}},
      {"\t\tdata (UInt8) #50: 9 8\r\n", {9, 8}},
      {"data: 4 5: 6 7", {4, 5}},  // up to a second ": "
      {"data: 12\t", {12}},
      {"data:: 3", {3}},  // the first ": " follows the second colon
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The 42 already in the vector must survive, because a texture's bytes are gathered over
    // several lines.
    Bytes out = {42};
    bundle::AppendDataLine(c.line, out);
    Bytes expected = {42};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(out, expected);
  }
}

TEST(AppendDataLine, RejectsWhatIsNoByte) {
  // 256 is the first value too large for a byte, and the long run of digits exceeds 64 bits, so it
  // must not wrap into range.
  const std::string bad[] = {
      "\t\tdata (UInt8) #0 1 2 3",  // no ": "
      "data:1 2",                   // no ": " either
      "data: 256",
      "data: 1  2",  // two blanks: an empty piece
      "data: 1 2 ",  // blank at the end
      "data: ",      // nothing
      "data: \n",
      "data: -1",
      "data: 1a",
      "data: 0x10",
      "data: 99999999999999999999999",
  };
  for (const std::string& line : bad) {
    SCOPED_TRACE(line);
    // Only the throw is checked; what the vector holds after a bad line is left open.
    Bytes out;
    EXPECT_THROW(bundle::AppendDataLine(line, out), bundle::DataLineError);
  }
}

TEST(InlineTextureBytes, TheTopLevelDataLinesOnly) {
  // Two decoys must be passed over: "data: 9 9" inside the quoted name, and the 7 7 line, which
  // sits two tabs deep. The two lines at one tab are joined in dump order.
  const bundle::Lines dump =
      L({"Texture2D", "\tm_Name \"data: 9 9\" (string)", "\tm_Width 2 (int)", "\tm_Height 1 (int)",
         "\tm_PlatformBlob  (vector)", "\t\tsize 2 (int)", "\t\tdata (UInt8) #0: 7 7",
         "\tsize 8 (int)", "\tdata (UInt8) #0: 1 2 3 4 5", "\tdata (UInt8) #5: 6 7 8",
         "\tm_StreamData  (StreamingInfo)", "\t\toffset 0 (unsigned int)"});
  EXPECT_EQ(bundle::InlineTextureBytes(dump), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(bundle::InlineTextureBytes(L({"Texture2D", "\tsize 0 (int)"})).empty());
  EXPECT_THROW(bundle::InlineTextureBytes(L({"Texture2D", "\tdata (UInt8) #0: 1 x"})),
               bundle::DataLineError);
}
}  // namespace
