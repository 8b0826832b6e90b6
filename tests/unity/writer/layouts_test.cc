// The writer's type trees are the ones Unity writes: compared node for node with
// the trees in real bundles (type, name, size, flags) and with the 2017.4 list.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tests/support/test_support.h"
#include "unity/archive.h"
#include "unity/serialized_file.h"
#include "unity/writer/builtin_types.h"

namespace uw = unity::writer;

namespace {

struct Flat {
  int level;
  std::string type, name;
  int32_t size;
  uint32_t flags;
  uint8_t type_flags;
};

void Flatten(const uw::TypeNode& n, int level, std::vector<Flat>& out) {
  out.push_back({level, n.type, n.name, n.byte_size, n.meta_flags, n.type_flags});
  for (const auto& c : n.children) Flatten(c, level + 1, out);
}

std::string Show(const Flat& f) {
  std::ostringstream s;
  s << std::string(2 * f.level, ' ') << f.name << " (" << f.type << ") size=" << f.size
    << " flags=0x" << std::hex << f.flags << " tf=" << int(f.type_flags);
  return s.str();
}

// Every node of `mine` equals the real tree's node at the same place; the real
// tree may go on after (a script's own fields).
void ExpectSameNodes(const std::vector<Flat>& mine, const unity::TypeTree& real,
                     bool real_may_continue, const std::string& cls) {
  if (!real_may_continue) {
    EXPECT_EQ(mine.size(), real.nodes.size()) << cls;
  }
  for (size_t i = 0; i < mine.size() && i < real.nodes.size(); ++i) {
    const auto& r = real.nodes[i];
    Flat rf{r.level, r.type, r.name, r.byte_size, r.meta_flags, r.type_flags};
    EXPECT_EQ(Show(mine[i]), Show(rf)) << cls << " node " << i;
  }
}

TEST(WriterLayouts, Version22TreesMatchARealUnity2022Bundle) {
  REQUIRE_SHARED_DIR(shared);
  auto a =
      unity::ReadArchive(unity::ReadFile(shared / "fixtures/unity/2022.1.20f1/assetbundle").span());
  auto f = unity::ParseSerializedFile(a.entries.at(0).bytes);
  ASSERT_EQ(f.version, 22u);
  int seen = 0;
  for (const auto& t : f.types) {
    std::string name;
    switch (t.class_id) {
      case uw::kGameObject:
        name = "GameObject";
        break;
      case uw::kTransform:
        name = "Transform";
        break;
      case uw::kTexture2D:
        name = "Texture2D";
        break;
      case uw::kMesh:
        name = "Mesh";
        break;
      case uw::kAssetBundle:
        name = "AssetBundle";
        break;
      case uw::kMonoBehaviour:
        name = "MonoBehaviour";
        break;
      default:
        continue;
    }
    std::vector<Flat> mine;
    Flatten(uw::BuiltinClass(22, name).tree, 0, mine);
    ExpectSameNodes(mine, t.tree, name == "MonoBehaviour", name);
    ++seen;
  }
  EXPECT_EQ(seen, 6);
}

TEST(WriterLayouts, Version17TreesFollowTheUnity2017List) {
  REQUIRE_SHARED_DIR(shared);
  std::ifstream in(shared / "fixtures/unity/typetrees-2017.4.txt");
  ASSERT_TRUE(in);
  // Blocks "Class (ClassID n)" followed by "name (type)" lines, two spaces a level.
  std::map<std::string, std::vector<std::string>> want;
  std::string line, cls;
  while (std::getline(in, line)) {
    if (line.empty()) {
      cls.clear();
      continue;
    }
    if (line.find("(ClassID ") != std::string::npos) {
      cls = line.substr(0, line.find(' '));
      continue;
    }
    if (!cls.empty()) want[cls].push_back(line);
  }
  ASSERT_EQ(want.size(), 3u);
  for (const auto& [name, lines] : want) {
    // The list writes an Array as "Array (Array<T>)" without its size member,
    // then its element as "Array[] (T)" unless all the element's members are
    // strings; fixed runs data[0], data[1]... as one "data[]".
    std::vector<std::string> mine;
    std::function<void(const uw::TypeNode&, int)> walk = [&](const uw::TypeNode& n, int level) {
      std::string ind(2 * level, ' ');
      if (n.type == "string" || n.type == "TypelessData") {
        mine.push_back(ind + n.name + " (" + n.type + (n.type == "TypelessData" ? "<UInt8>" : "") +
                       ")");
        return;
      }
      if (n.type == "Array") {
        const uw::TypeNode& e = n.children[1];
        mine.push_back(ind + "Array (Array<" + e.type + ">)");
        bool simple = e.type == "string" ||
                      std::all_of(e.children.begin(), e.children.end(),
                                  [](const uw::TypeNode& c) { return c.type == "string"; });
        if (!simple) {
          mine.push_back(ind + "Array[] (" + e.type + ")");
          for (const auto& c : e.children) walk(c, level + 1);
        }
        return;
      }
      if (n.name.ends_with("]")) {
        std::string run = ind + n.name.substr(0, n.name.find('[')) + "[] (" + n.type + ")";
        if (mine.empty() || mine.back() != run) mine.push_back(run);
        return;
      }
      mine.push_back(ind + n.name + " (" + n.type + ")");
      for (const auto& c : n.children) walk(c, level + 1);
    };
    for (const auto& c : uw::BuiltinClass(17, name).tree.children) walk(c, 0);
    std::string a, b;
    for (const auto& l : mine) a += l + "\n";
    for (const auto& l : lines) b += l + "\n";
    EXPECT_EQ(a, b) << name;
  }
}

}  // namespace
