// What the writer builds reads back through our own archive and SerializedFile
// readers as the same objects: class, PathID and every field value given.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "tests/unity/writer/compare.h"
#include "unity/archive.h"
#include "unity/serialized_file.h"
#include "unity/writer/painting_bundles.h"

namespace uw = unity::writer;

namespace {

struct Case {
  uint32_t file_version;
  uw::Compression compression;
  uint32_t format;
};

// The enumerator's value indexes kComp, so the strings must stay in the order of uw::Compression.
// Case{17, kLz4, 6} becomes "sf17_lz4_fs6"; gtest needs these names to be unique and made of
// letters, digits and underscores.
std::string Name(const testing::TestParamInfo<Case>& i) {
  static const char* kComp[] = {"none", "lzma", "lz4", "lz4hc"};
  return "sf" + std::to_string(i.param.file_version) + "_" +
         kComp[static_cast<int>(i.param.compression)] + "_fs" + std::to_string(i.param.format);
}

// The order differs from that of Case: the archive format comes first, then the file version. Both
// are integers, so swapping them would still compile.
uw::BundleOptions Options(const Case& c) { return {c.format, c.file_version, c.compression}; }

// Repeatable filler: the same size and seed give the same bytes. It steps a linear congruential
// generator in wrapping 32-bit arithmetic and takes bits 16 to 23, since the lowest bits of such a
// generator repeat after a few steps.
std::shared_ptr<const std::vector<uint8_t>> Pattern(size_t n, uint8_t seed) {
  auto v = std::make_shared<std::vector<uint8_t>>(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : *v) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  return v;
}

uw::PaintingBundle Painting(const Case& c) {
  uw::PaintingBundle p;
  p.name = "painting/hero";
  p.dependencies = {"painting/hero_tex", "painting/arm_tex"};
  p.options = Options(c);
  p.root.name = "hero";
  p.root.size_delta = {2037.9238f, 1024};
  // A negative PathID far outside the 32-bit range, so a truncated or unsigned round trip would
  // show.
  p.root.sprite = -7000000000000000001;
  p.root.raw_sprite_size = {2048, 1024};
  uw::PaintingNode layers{
      .name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}, .size_delta = {-10, 0}};
  // The one node here with a value for sprite_dependency: 1 counts from zero in p.dependencies and
  // so means "painting/arm_tex".
  layers.children.push_back({.name = "arm",
                             .pivot = {0.25f, 0.75f},
                             .anchored_position = {-4.28f, 0.01f},
                             .size_delta = {300, 200},
                             .scale = {0.5f, 2, 1},
                             .sprite = 42,
                             .sprite_dependency = 1,
                             .raw_sprite_size = {301, 199}});
  // A node without a sprite, so the fields left at their defaults go through the writer too.
  layers.children.push_back({.name = "face", .size_delta = {64, 64}});
  p.root.children.push_back(std::move(layers));
  return p;
}

uw::TextureBundle Faces(const Case& c) {
  uw::TextureBundle t;
  t.name = "paintingface/hero";
  t.options = Options(c);
  // A large inline RGBA32 texture (several LZ4 blocks), a streamed one with
  // mips, and an inline ETC2 one.
  t.textures.push_back({"shared", 256, 256, uw::TextureFormat::kRGBA32, Pattern(256 * 256 * 4, 1)});
  // The data holds both mip levels one after the other: 32 * 16 * 4 = 2048 bytes, then 16 * 8 * 4
  // = 512, 2560 in total.
  t.textures.push_back({"streamed", 32, 16, uw::TextureFormat::kRGBA32,
                        Pattern(32 * 16 * 4 + 16 * 8 * 4, 2), true, 2});
  // ETC2 RGBA8 takes 16 bytes for each block of 4 by 4 pixels, so 8 by 8 pixels are 4 blocks, or
  // 64 bytes.
  t.textures.push_back({"etc", 8, 8, uw::TextureFormat::kETC2_RGBA8, Pattern(64, 3)});
  // With a second streamed texture in the same extra file, one of the two has to start at an
  // offset other than zero.
  t.textures.push_back(
      {"streamed2", 4, 4, uw::TextureFormat::kRGBA32, Pattern(4 * 4 * 4, 4), true});
  t.sprites.push_back({"10", {0, 0, 64, 64}, {0, 0, 64, 64}, 0, 0});
  t.sprites.push_back({"2", {0, 0, 64, 32}, {64.5f, 128, 64, 32}, 0, 0});
  // The last two values are the index of the texture, here "streamed", and a PathID chosen by the
  // caller, which has to come back as sprite_ids[2].
  t.sprites.push_back({"1", {0, 0, 32, 16}, {0, 0, 32, 16}, 1, 555});
  t.sprites.push_back({"3", {0, 0, 8, 8}, {0, 0, 8, 8}, 2, 0});
  t.sprites.push_back({"4", {0, 0, 4, 4}, {0, 0, 4, 4}, 3, 0});
  return t;
}

// Reads the bundle back and checks every object of the description.
unity::SerializedFile ReadBack(const uw::BundleDesc& desc, const Case& c,
                               unity::Archive* archive_out = nullptr) {
  std::vector<uint8_t> bytes = uw::BuildBundle(desc);
  unity::Archive a = unity::ReadArchive(bytes);
  EXPECT_EQ(a.format_version, c.format);
  EXPECT_EQ(a.file_size, bytes.size());
  // The low six bits of a block's flags hold its compression method. They are compared with the
  // enumerator directly, so the values of uw::Compression have to be the numbers stored in the
  // file.
  for (const auto& b : a.blocks) EXPECT_EQ(b.flags & 0x3f, static_cast<uint32_t>(c.compression));
  EXPECT_EQ(a.entries.size(), 1 + desc.extra_files.size());
  // The SerializedFile is the first entry and the extra files follow in the order described, which
  // is why the loop below is shifted by one.
  EXPECT_EQ(a.entries.at(0).name, uw::CabName(desc));
  EXPECT_EQ(a.entries.at(0).flags, unity::kEntrySerializedFile);
  for (size_t i = 0; i < desc.extra_files.size(); ++i) {
    EXPECT_EQ(a.entries.at(i + 1).name, desc.extra_files[i].name);
    EXPECT_TRUE(a.entries.at(i + 1).bytes == *desc.extra_files[i].bytes);
  }
  unity::SerializedFile f = unity::ParseSerializedFile(a.entries.at(0).bytes);
  EXPECT_EQ(f.version, c.file_version);
  EXPECT_TRUE(f.has_type_trees);
  EXPECT_EQ(f.externals.size(), desc.file.externals.size());
  for (size_t i = 0; i < f.externals.size() && i < desc.file.externals.size(); ++i)
    EXPECT_EQ(f.externals[i].path, desc.file.externals[i].path);
  // The table is in PathID order, whatever the description's order.
  std::vector<uw::ObjectDesc> objs = desc.file.objects;
  // Sorts a copy by signed PathID, so negative ids come first, and then pairs the objects by index
  // with those read back.
  std::sort(objs.begin(), objs.end(),
            [](const uw::ObjectDesc& x, const uw::ObjectDesc& y) { return x.path_id < y.path_id; });
  EXPECT_EQ(f.objects.size(), objs.size());
  for (size_t i = 0; i < f.objects.size() && i < objs.size(); ++i) {
    const auto& o = f.objects[i];
    std::string where = objs[i].class_name + " " + std::to_string(objs[i].path_id);
    EXPECT_EQ(o.path_id, objs[i].path_id);
    EXPECT_EQ(f.ClassName(o), objs[i].class_name) << where;
    // Object data has to start on a multiple of 8 bytes, counted as the reader reports byte_start.
    EXPECT_EQ(o.byte_start % 8, 0u) << where;
    writertest::ExpectHolds(objs[i].fields, unity::ReadObjectTree(f, o), where);
  }
  // Moved out last, since the checks above still read the archive.
  if (archive_out) *archive_out = std::move(a);
  return f;
}

class WriterRoundTrip : public testing::TestWithParam<Case> {};

TEST_P(WriterRoundTrip, PaintingBundleReadsBackObjectForObject) {
  auto built = uw::DescribePainting(Painting(GetParam()));
  unity::SerializedFile f = ReadBack(built.desc, GetParam());
  // Spot checks on what the program relies on, beyond the generic comparison.
  const auto& arm = built.nodes.at("hero/layers/arm");
  for (const auto& o : f.objects) {
    if (o.path_id == arm.mono_behaviour) {
      unity::Field t = unity::ReadObjectTree(f, o);
      EXPECT_EQ(t.Find("m_Sprite")->Find("m_PathID")->scalar.i, 42);
      // File index 0 means the file itself and n the nth external, so the zero-based dependency 1
      // is stored as 2.
      EXPECT_EQ(t.Find("m_Sprite")->Find("m_FileID")->scalar.i, 2);
      EXPECT_EQ(t.Find("mRawSpriteSize")->Find("y")->scalar.f, 199.0f);
    }
    // PathID 1 is the object that holds the bundle's own tables: container, dependencies and
    // preload list.
    if (o.path_id == 1) {
      unity::Field t = unity::ReadObjectTree(f, o);
      // A container entry is a pair: child 0 is the key and child 1 the value, whose asset must
      // point at the root node's GameObject.
      const unity::Field* first = &t.Find("m_Container")->children.at(0);
      EXPECT_EQ(first->children.at(1).Find("asset")->Find("m_PathID")->scalar.i,
                built.nodes.at("hero").game_object);
      EXPECT_EQ(t.Find("m_Dependencies")->children.at(1).text, "painting/arm_tex");
      // One preload entry for each object except this one.
      EXPECT_EQ(t.Find("m_PreloadTable")->children.size(), f.objects.size() - 1);
    }
  }
}

TEST_P(WriterRoundTrip, FaceBundleWithInlineEtcAndStreamedTextures) {
  uw::TextureBundle spec = Faces(GetParam());
  auto built = uw::DescribeTextureBundle(spec);
  ASSERT_EQ(built.desc.extra_files.size(), 1u);
  unity::Archive a;
  unity::SerializedFile f = ReadBack(built.desc, GetParam(), &a);
  EXPECT_EQ(built.sprite_ids[2], 555);
  const auto& ress = a.entries.at(1);
  EXPECT_EQ(ress.name, uw::CabName(built.desc) + ".resS");
  // Indices 1 and 3 are the two textures marked as streamed in Faces.
  for (size_t ti : {1u, 3u}) {
    for (const auto& o : f.objects) {
      if (o.path_id != built.texture_ids[ti]) continue;
      unity::Field t = unity::ReadObjectTree(f, o);
      const unity::Field* s = t.Find("m_StreamData");
      uint64_t off = s->Find("offset")->scalar.u, size = s->Find("size")->scalar.u;
      EXPECT_EQ(off % 16, 0u);
      // Dropping the 5 characters of ".resS" gives back the CAB name, so the path reads
      // archive:/CAB/CAB.resS with the real name in both places.
      EXPECT_EQ(s->Find("path")->text,
                "archive:/" + ress.name.substr(0, ress.name.size() - 5) + "/" + ress.name);
      // An ASSERT, because the next check forms iterators from these numbers and must not run with
      // a range past the end.
      ASSERT_LE(off + size, ress.bytes.size());
      EXPECT_TRUE(std::vector<uint8_t>(ress.bytes.begin() + off, ress.bytes.begin() + off + size) ==
                  *spec.textures[ti].bytes);
      // The pixels of a streamed texture are stored once, in the extra file, so the inline array
      // stays empty.
      EXPECT_TRUE(t.Find("image data")->bytes.empty());
    }
  }
}

// Both file versions meet all four compressions, while the archive format is not fully crossed: 6
// goes only with version 17, and 8 only with version 22 and LZ4HC.
INSTANTIATE_TEST_SUITE_P(
    Variants, WriterRoundTrip,
    testing::Values(Case{17, uw::Compression::kNone, 6}, Case{17, uw::Compression::kLz4, 6},
                    Case{17, uw::Compression::kLz4Hc, 7}, Case{17, uw::Compression::kLzma, 6},
                    Case{22, uw::Compression::kNone, 7}, Case{22, uw::Compression::kLz4, 7},
                    Case{22, uw::Compression::kLzma, 7}, Case{22, uw::Compression::kLz4Hc, 8}),
    Name);

// Readers look objects up by a binary search on the object table: it is sorted by
// PathID, whatever the order of the description, and each object keeps its data.
TEST(WriterSerializedFile, ObjectTableIsSortedByPathId) {
  for (uint32_t version : {17u, 22u}) {
    uw::SerializedFileDesc d;
    d.version = version;
    // Given out of order and with negative ids, so sorting as unsigned numbers would put -5 and
    // INT64_MIN last. The list's type is spelled out because its elements differ in type and would
    // not deduce.
    for (int64_t id : std::initializer_list<int64_t>{9, -5, 1, INT64_MIN, 7}) {
      uw::ObjectDesc o;
      o.path_id = id;
      o.class_name = "GameObject";
      // The length of the name follows from the id, so data attached to the wrong object tends to
      // show: 7 gives 8 letters, -5 gives 4 and INT64_MIN gives 1.
      o.fields = uw::Value::Record({{"m_Name", std::string(static_cast<size_t>(id & 7) + 1, 'n')}});
      d.objects.push_back(std::move(o));
    }
    const unity::SerializedFile f = unity::ParseSerializedFile(uw::BuildSerializedFile(d));
    std::vector<int64_t> ids;
    for (const auto& o : f.objects) {
      ids.push_back(o.path_id);
      EXPECT_EQ(unity::ReadObjectTree(f, o).Find("m_Name")->text,
                std::string(static_cast<size_t>(o.path_id & 7) + 1, 'n'));
    }
    EXPECT_EQ(ids, (std::vector<int64_t>{INT64_MIN, -5, 1, 7, 9}));
  }
}

// Faults a description can hold are refused with a message naming the field.
TEST(WriterDescription, RefusesWhatTheTypeTreesCannotHold) {
  // `message_part` is text the error message must contain, so a refusal for some unrelated reason
  // does not count.
  struct Bad {
    const char* what;
    uw::ObjectDesc object;
    const char* message_part;
  };
  auto obj = [](int64_t id, const char* cls, uw::Value v) {
    uw::ObjectDesc o;
    o.path_id = id;
    o.class_name = cls;
    o.fields = std::move(v);
    return o;
  };
  // Each case has one fault. For instance, 3000000000 is above 2147483647, the largest signed
  // 32-bit value, and m_Pivot receives one number where a pair is needed.
  const Bad cases[] = {
      {"unknown field", obj(5, "GameObject", uw::Value::Record({{"m_Nmae", "x"}})), "m_Nmae"},
      {"unknown class", obj(5, "Camera", {}), "Camera"},
      {"int out of range", obj(5, "Texture2D", uw::Value::Record({{"m_Width", 3000000000LL}})),
       "m_Width"},
      {"negative unsigned", obj(5, "GameObject", uw::Value::Record({{"m_Layer", -1}})), "m_Layer"},
      {"not a number", obj(5, "Sprite", uw::Value::Record({{"m_PixelsToUnits", "abc"}})),
       "m_PixelsToUnits"},
      {"wrong arity",
       obj(5, "RectTransform", uw::Value::Record({{"m_Pivot", uw::Value::List({1})}})), "m_Pivot"},
      {"bytes for floats", obj(5, "Sprite", uw::Value::Record({{"m_Rect", uw::Value::Bytes({1})}})),
       "m_Rect"},
      {"PathID 0", obj(0, "GameObject", {}), "PathID 0"},
  };
  for (const auto& c : cases) {
    uw::SerializedFileDesc d;
    d.objects.push_back(c.object);
    // Only WriterError is caught; an exception of another type leaves the test body and gtest
    // reports it as a failure.
    try {
      uw::BuildSerializedFile(d);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const uw::WriterError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  uw::SerializedFileDesc dup;
  // The two objects differ in class but share PathID 5, which must be unique across the whole
  // file.
  dup.objects = {obj(5, "GameObject", {}), obj(5, "Sprite", {})};
  EXPECT_THROW(uw::BuildSerializedFile(dup), uw::WriterError);
  // Taking out the duplicate leaves a single valid object, so the version is the only thing left
  // to refuse.
  dup.objects.pop_back();
  dup.version = 21;
  EXPECT_THROW(uw::BuildSerializedFile(dup), uw::WriterError);
}

}  // namespace
