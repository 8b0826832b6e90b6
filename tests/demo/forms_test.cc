// The demo paintings written in the game's old and current forms: the same files
// under the same names, the same pictures; each form's bundles as the game writes
// them (archive format, flags, SerializedFile version, dependency names), every
// dependency found beside its painting, and every layer's picture restored from its
// texture bundle (through its mesh, in the 8- or the 14-channel layout) exactly as
// images/<layer>.png holds it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "base/log_sink.h"
#include "bundle/unpacker.h"
#include "demo/demo_data.h"
#include "assets/texture_picture.h"
#include "tests/support/test_support.h"
#include "tests/support/unpack_support.h"
#include "texture/texture.h"
#include "unity/archive.h"
#include "unity/serialized_file.h"

namespace {

namespace fs = std::filesystem;
namespace uw = unity::writer;

using testsupport::ReadText;

std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).generic_string());
  return out;
}

// The AssetBundle object's m_Name and m_Dependencies, read with our own readers.
struct BundleInfo {
  unity::Archive archive;
  uint32_t file_version = 0;
  std::string name;
  std::vector<std::string> dependencies;
  std::vector<std::string> externals;
};

BundleInfo ReadInfo(const fs::path& file) {
  BundleInfo info;
  info.archive = unity::ReadArchive(unity::ReadFile(file).span());
  const unity::SerializedFile f = unity::ParseSerializedFile(info.archive.entries.at(0).bytes);
  info.file_version = f.version;
  for (const auto& e : f.externals) info.externals.push_back(e.path);
  for (const auto& o : f.objects) {
    if (o.path_id != 1) continue;
    const unity::Field tree = unity::ReadObjectTree(f, o);
    info.name = tree.Find("m_Name")->text;
    const unity::Field* deps = tree.Find("m_Dependencies");
    if (deps && deps->kind != unity::Field::Kind::kArray) deps = deps->Find("Array");
    if (deps)
      for (const auto& d : deps->children) info.dependencies.push_back(d.text);
  }
  return info;
}

// The layer's picture as the painting tab takes it from its texture bundle, copied
// into `scratch` (a folder of its own for each form) and unpacked there.
img::Image PictureFromBundle(const fs::path& bundle, const std::string& layer,
                             const fs::path& scratch) {
  const fs::path copy = scratch / (layer + "_tex");
  fs::create_directories(scratch);
  fs::copy_file(bundle, copy);
  const fs::path dumps = scratch / (layer + ".dumps");
  fs::create_directory(dumps);
  base::UselessReflector quiet;
  const base::Result<bundle::Unpacked> r =
      bundle::ExtractTextureBundle(copy.string(), dumps.string(), quiet);
  EXPECT_TRUE(r) << bundle;
  if (!r) return {};
  return assets::ReadTexturePicture(dumps.string(),
                                    std::to_string(uw::PathIdFor(layer + "_tex/sprite")),
                                    r->resource.value_or(""))
      .picture;
}

class DemoForms : public testing::Test {
 protected:
  testsupport::ToolsOnPath tools_;
  testsupport::TempDir tmp_;
};

TEST_F(DemoForms, BothFormsGiveTheSameFilesAndPictures) {
  const fs::path old_dir = tmp_.path() / "old", current_dir = tmp_.path() / "current";
  for (const std::string& painting : demo::Paintings()) {
    demo::WriteCharacter(old_dir, painting, uw::BundleForm::kOld);
    demo::WriteCharacter(current_dir, painting, uw::BundleForm::kCurrent);
  }
  const std::set<std::string> files = FilesBelow(old_dir);
  EXPECT_EQ(FilesBelow(current_dir), files);
  for (const std::string& f : files) {
    if (f.ends_with(".png")) {
      EXPECT_EQ(ReadText(old_dir / f), ReadText(current_dir / f)) << f;
    }
  }

  for (const std::string& painting : demo::Paintings()) {
    SCOPED_TRACE(painting);
    const std::vector<std::string> layers = demo::LayerNames(painting);
    for (const auto& [dir, form] :
         {std::pair{old_dir, uw::BundleForm::kOld}, {current_dir, uw::BundleForm::kCurrent}}) {
      const bool current = form == uw::BundleForm::kCurrent;
      SCOPED_TRACE(current ? "current form" : "old form");
      const fs::path folder = dir / demo::kPaintingDir;
      const BundleInfo info = ReadInfo(folder / painting);
      EXPECT_EQ(info.name, "painting/" + painting);
      EXPECT_EQ(info.archive.format_version, current ? 8u : 6u);
      EXPECT_EQ(info.archive.flags, current ? 0x243u : 0x43u);
      EXPECT_EQ(info.file_version, current ? 22u : 17u);
      ASSERT_EQ(info.dependencies.size(), layers.size());
      ASSERT_EQ(info.externals.size(), layers.size());
      for (size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(layers[i]);
        const fs::path tex = folder / (layers[i] + "_tex");
        const BundleInfo t = ReadInfo(tex);
        EXPECT_EQ(t.name, "painting/" + layers[i] + "_tex");
        const std::string cab = t.archive.entries.at(0).name;
        // The painting names the texture bundle by the CAB file it holds, and refers
        // to that file.
        if (current) {
          std::string lower = cab;
          for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          EXPECT_EQ(info.dependencies[i], lower);
          ASSERT_EQ(t.archive.entries.size(), 2u);
          EXPECT_EQ(t.archive.entries[1].name, cab + ".resS");
        } else {
          EXPECT_EQ(info.dependencies[i], "painting/" + layers[i] + "_tex");
        }
        EXPECT_EQ(info.externals[i], "archive:/" + cab + "/" + cab);
        const img::Image want =
            img::LoadRgba((dir / demo::kImagesDir / (layers[i] + ".png")).string());
        EXPECT_TRUE(PictureFromBundle(tex, layers[i],
                                      tmp_.path() / (current ? "read_current" : "read_old")) ==
                    want);
      }
      if (demo::FaceCount(painting) > 0) {
        const BundleInfo faces = ReadInfo(dir / demo::kFaceBundleDir / painting);
        EXPECT_EQ(faces.name, "paintingface/" + painting);
        EXPECT_EQ(faces.archive.format_version, current ? 8u : 6u);
        ASSERT_EQ(faces.archive.entries.size(), 2u);
        EXPECT_EQ(faces.archive.entries[1].name, faces.archive.entries[0].name + ".resS");
      }
    }
    // The faces' texture bytes are the same in both forms.
    if (demo::FaceCount(painting) > 0) {
      const unity::Archive a = ReadInfo(old_dir / demo::kFaceBundleDir / painting).archive;
      const unity::Archive b = ReadInfo(current_dir / demo::kFaceBundleDir / painting).archive;
      EXPECT_TRUE(a.entries.at(1).bytes == b.entries.at(1).bytes);
    }
  }
}

// The objects of a bundle's CAB file by class name, as our reader reads them.
std::multimap<std::string, unity::Field> ObjectsOf(const fs::path& file) {
  const unity::Archive a = unity::ReadArchive(unity::ReadFile(file).span());
  const unity::SerializedFile f = unity::ParseSerializedFile(a.entries.at(0).bytes);
  std::multimap<std::string, unity::Field> out;
  for (const auto& o : f.objects) out.emplace(f.ClassName(o), unity::ReadObjectTree(f, o));
  return out;
}

float Component(const unity::Field& vector, const char* name) {
  return vector.Find(name)->scalar.f;
}

// elder is made as most of the game's paintings are: no layers node; its one
// picture restores a little smaller than its main node; its face bundle holds
// numbered faces in ETC2 and the last one in ASTC (where the build has the ASTC
// library).
TEST_F(DemoForms, ElderIsOnePackedPictureALittleSmallerThanItsNode) {
  demo::WriteCharacter(tmp_.path(), demo::kCurrentFaced, uw::BundleForm::kCurrent);
  const auto painting = ObjectsOf(tmp_.path() / demo::kPaintingDir / demo::kCurrentFaced);
  std::set<std::string> names;
  for (auto [it, end] = painting.equal_range("GameObject"); it != end; ++it)
    names.insert(it->second.Find("m_Name")->text);
  EXPECT_EQ(names, (std::set<std::string>{"elder", "face"}));
  const unity::Field* size = nullptr;
  for (auto [it, end] = painting.equal_range("RectTransform"); it != end; ++it)
    if (it->second.Find("m_Father")->Find("m_PathID")->scalar.i == 0)
      size = it->second.Find("m_SizeDelta");
  ASSERT_NE(size, nullptr);

  const img::Image picture = img::LoadRgba((tmp_.path() / demo::kImagesDir / "elder.png").string());
  const float width = Component(*size, "x"), height = Component(*size, "y");
  EXPECT_LT(picture.width, width);
  EXPECT_LT(picture.height, height);
  EXPECT_GT(picture.width, width * 0.95f);
  EXPECT_GT(picture.height, height * 0.99f);
  const auto tex = ObjectsOf(tmp_.path() / demo::kPaintingDir / "elder_tex");
  ASSERT_EQ(tex.count("Mesh"), 1u);
  EXPECT_EQ(tex.find("Mesh")->second.Find("m_Name")->text, "elder-mesh");
  EXPECT_EQ(tex.find("Texture2D")->second.Find("m_TextureFormat")->scalar.i,
            static_cast<int64_t>(texture::TextureFormat::kRGBA32));

  std::map<std::string, int64_t> formats;
  const auto faces = ObjectsOf(tmp_.path() / demo::kFaceBundleDir / demo::kCurrentFaced);
  for (auto [it, end] = faces.equal_range("Texture2D"); it != end; ++it)
    formats[it->second.Find("m_Name")->text] = it->second.Find("m_TextureFormat")->scalar.i;
  const auto etc2 = static_cast<int64_t>(texture::TextureFormat::kETC2_RGBA8);
  const auto astc = static_cast<int64_t>(texture::TextureFormat::kASTC_RGBA_6x6);
  EXPECT_EQ(formats,
            (std::map<std::string, int64_t>{
                {"elder_1", etc2}, {"elder_2", etc2}, {"elder_3", etc2}, {"elder_4", astc}}));
  EXPECT_EQ(demo::FaceCount(demo::kCurrentFaced), 4);
  EXPECT_THROW(demo::WriteCharacter(tmp_.path(), "nobody", uw::BundleForm::kOld),
               std::invalid_argument);
}

}  // namespace
