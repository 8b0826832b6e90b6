// Test paintings as bundle files, made in two ways from one description: as text
// dumps that stand-in tools "unpack" (dump_builder.h), and as real UnityFS bundles
// from the bundle writer, unpacked by our WebExtract and binary2text.
#pragma once

#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/painting/core/dump_builder.h"
#include "unity/writer/painting_bundles.h"

namespace painting_test {

namespace fs = std::filesystem;
using unity::writer::PaintingBundle;
using unity::writer::PaintingNode;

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

inline std::string Num(float v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

class StandInMaker : public PaintingMaker {
 public:
  explicit StandInMaker(fs::path tools) : tools_(std::move(tools)) { WriteStandInTools(tools_); }

  void Painting(const PaintingBundle& p, const fs::path& file, Broken broken) override {
    DumpBuilder b;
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
    WriteTextureBundle(file, std::vector<long long>(sprites.begin(), sprites.end()));
  }
  fs::path ToolFolder() override { return tools_; }

 private:
  // Appends the node and its subtree; returns the node's RectTransform PathID.
  long long Flatten(const PaintingNode& n, long long father, std::vector<NodeSpec>& out) {
    const size_t at = out.size();
    const auto v2 = [](const unity::writer::Vec2& v) { return Num(v.x) + " " + Num(v.y); };
    NodeSpec s{.name = n.name,
               .go = next_,
               .rect = next_ + 1,
               .father = father,
               .anchor_min = v2(n.anchor_min),
               .anchor_max = v2(n.anchor_max),
               .pivot = v2(n.pivot),
               .position = v2(n.anchored_position),
               .size_delta = v2(n.size_delta),
               .scale = Num(n.scale.x) + " " + Num(n.scale.y) + " " + Num(n.scale.z),
               .sprite = n.sprite.value_or(0),
               .raw_size = v2(n.raw_sprite_size)};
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

inline PaintingNode Sprite(PaintingNode n, int64_t sprite, float w, float h) {
  n.sprite = sprite;
  n.raw_sprite_size = {w, h};
  return n;
}

// A base of 400 x 600 (its dump's scale 2 is ignored) with a "layers" node shifted
// by (10, -20) and three layers: "face" reaching left of and above the base,
// "hair" at scale 0.5, "arm" reaching right of and below the base.
inline PaintingBundle LayersPainting() {
  PaintingBundle p;
  p.name = "painting/hero";
  p.dependencies = {"painting/hero_tex", "shader/common", "painting/face_texture_tex",
                    "painting/hair_tex"};
  p.root = Sprite({.name = "hero", .size_delta = {400, 600}, .scale = {2, 2, 1}}, 9001, 400, 600);
  // A child before "layers" that is neither "layers" nor "paint".
  p.root.children.push_back(Sprite({.name = "shadow"}, 9100, 1, 1));
  p.root.children.push_back(Sprite({.name = "paint"}, 9101, 1, 1));  // "layers" wins
  PaintingNode layers{
      .name = "layers", .anchor_min = {0, 0}, .anchor_max = {1, 1}, .anchored_position = {10, -20}};
  layers.children.push_back(Sprite({.name = "face",
                                    .anchor_min = {0, 1},
                                    .anchor_max = {0, 1},
                                    .pivot = {0, 1},
                                    .anchored_position = {-30.5f, 40},
                                    .size_delta = {200, 150}},
                                   9002, 180, 140));
  layers.children.push_back(Sprite({.name = "hair",
                                    .anchored_position = {100, 50},
                                    .size_delta = {301, 200},
                                    .scale = {0.5f, 0.5f, 1}},
                                   9003, 301, 200));
  layers.children.push_back(Sprite({.name = "arm",
                                    .anchor_min = {1, 0},
                                    .anchor_max = {1, 0},
                                    .pivot = {1, 0},
                                    .anchored_position = {50.5f, -12.5f},
                                    .size_delta = {100, 80}},
                                   9004, 100, 80));
  p.root.children.push_back(layers);
  return p;
}

}  // namespace painting_test
