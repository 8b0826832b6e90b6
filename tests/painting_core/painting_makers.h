// Test paintings as bundle files, made in two ways from one description: as text
// dumps that stand-in tools "unpack" (dump_builder.h), and as real UnityFS bundles
// from the bundle writer, unpacked by our WebExtract and binary2text.
#pragma once

#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "dump_builder.h"
#include "unity/writer/painting_bundles.h"

namespace painting_test {

namespace fs = std::filesystem;
using unity::writer::PaintingBundle;
using unity::writer::PaintingNode;

// Turns one description of a painting, a PaintingBundle with its tree of nodes, into a file by
// either of two interchangeable makers. StandInMaker flattens the tree into dump nodes whose
// PathIDs it numbers itself; WriterMaker takes the objects and ids the bundle writer describes and
// edits them before writing. ToolFolder belongs with the maker that wrote the file, since text
// dumps and real bundles need different unpackers. Broken picks the main asset: the root's
// GameObject for kNone, its RectTransform for kMainNotGameObject, nothing for kNoMainObject.
enum class Broken { kNone, kMainNotGameObject, kNoMainObject };

class PaintingMaker {
 public:
  virtual ~PaintingMaker() = default;
  virtual void Painting(const PaintingBundle& p, const fs::path& file, Broken broken) = 0;
  // A texture bundle whose preload list holds its texture, then these sprites.
  virtual void Textures(const std::string& name, const std::vector<int64_t>& sprites,
                        const fs::path& file) = 0;
  // Folder holding the WebExtract and binary2text to use.
  virtual fs::path ToolFolder() = 0;
};

// Without a precision, to_chars gives the shortest text that reads back as the same float,
// whatever the locale: 0.5f gives "0.5". It writes no ending zero byte, so the returned pointer
// marks the end.
inline std::string Num(float v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

class StandInMaker : public PaintingMaker {
 public:
  // The body must use the member, because the parameter has already been moved from.
  explicit StandInMaker(fs::path tools) : tools_(std::move(tools)) { WriteStandInTools(tools_); }

  void Painting(const PaintingBundle& p, const fs::path& file, Broken broken) override {
    DumpBuilder b;
    // Numbering restarts, so ids depend on this painting alone: the root is GameObject 10 and
    // RectTransform 11.
    next_ = 10;
    std::vector<NodeSpec> nodes;
    Flatten(p.root, 0, nodes);
    const long long main = broken == Broken::kNoMainObject        ? 0
                           : broken == Broken::kMainNotGameObject ? nodes[0].rect
                                                                  : nodes[0].go;
    b.Info({nodes[0].go}, main, p.dependencies);
    for (const NodeSpec& n : nodes) b.Node(n);
    b.Write(file);
  }
  void Textures(const std::string&, const std::vector<int64_t>& sprites,
                const fs::path& file) override {
    // The copy is needed because int64_t may be long, and a vector of long is not a vector of long
    // long.
    WriteTextureBundle(file, std::vector<long long>(sprites.begin(), sprites.end()));
  }
  fs::path ToolFolder() override { return tools_; }

 private:
  // Appends the node and its subtree; returns the node's RectTransform PathID.
  long long Flatten(const PaintingNode& n, long long father, std::vector<NodeSpec>& out) {
    // An index, not a reference: the recursive calls append to `out` and may move its elements.
    const size_t at = out.size();
    const auto v2 = [](const unity::writer::Vec2& v) { return Num(v.x) + " " + Num(v.y); };
    NodeSpec s{.name = n.name, .go = next_, .rect = next_ + 1, .father = father,
               .anchor_min = v2(n.anchor_min), .anchor_max = v2(n.anchor_max),
               .pivot = v2(n.pivot), .position = v2(n.anchored_position),
               .size_delta = v2(n.size_delta),
               .scale = Num(n.scale.x) + " " + Num(n.scale.y) + " " + Num(n.scale.z),
               .sprite = n.sprite.value_or(0), .raw_size = v2(n.raw_sprite_size)};
    // Must advance before the recursion, or the first child would get this node's ids. A root with
    // two leaf children uses 10, 20 and 30.
    next_ += 10;
    out.push_back(s);
    for (const PaintingNode& c : n.children) {
      const long long child = Flatten(c, s.rect, out);
      out[at].children.push_back(child);
    }
    return s.rect;
  }
  fs::path tools_;
  long long next_ = 10;
};

class WriterMaker : public PaintingMaker {
 public:
  explicit WriterMaker(fs::path bin) : bin_(std::move(bin)) {}

  void Painting(const PaintingBundle& p, const fs::path& file, Broken broken) override {
    unity::writer::BuiltPainting built = unity::writer::DescribePainting(p);
    const unity::writer::NodeIds root = built.nodes.at(p.root.name);
    for (unity::writer::ObjectDesc& o : built.desc.file.objects) {
      if (broken == Broken::kMainNotGameObject) {
        // The container's main asset now names the root's RectTransform.
        if (o.path_id == root.game_object) {
          // The two ids are swapped, so they stay unique. The else matters: a second plain if
          // would see the new id and swap it straight back.
          o.path_id = root.rect_transform;
        } else if (o.path_id == root.rect_transform) {
          o.path_id = root.game_object;
        }
      }
      if (broken == Broken::kNoMainObject && o.path_id == 1) {
        o.fields.Set("m_Container", unity::writer::Value::List({}));
      }
    }
    unity::writer::WriteBundle(built.desc, file);
  }
  void Textures(const std::string& name, const std::vector<int64_t>& sprites,
                const fs::path& file) override {
    // The first sprite comes from the list, so `sprites` must not be empty. The others are copies
    // of it with their own PathID and their index added to the name.
    unity::writer::TextureBundle t = unity::writer::SingleSpriteBundle(name, sprites[0], 4, 4);
    for (size_t i = 1; i < sprites.size(); ++i) {
      unity::writer::SpriteSpec extra = t.sprites[0];
      extra.name += std::to_string(i);
      extra.path_id = sprites[i];
      t.sprites.push_back(extra);
    }
    unity::writer::WriteBundle(unity::writer::DescribeTextureBundle(t).desc, file);
  }
  fs::path ToolFolder() override { return bin_; }

 private:
  fs::path bin_;
};

}  // namespace painting_test
