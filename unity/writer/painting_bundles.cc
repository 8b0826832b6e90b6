#include "unity/writer/painting_bundles.h"

#include <algorithm>
#include <set>

namespace unity::writer {
namespace {

Value V2(Vec2 v) { return Value::List({v.x, v.y}); }
Value PtrTo(int64_t path_id, int32_t file_id = 0) {
  return Value::Record({{"m_FileID", file_id}, {"m_PathID", static_cast<long long>(path_id)}});
}
Value RectValue(const Rect& r) {
  return Value::Record({{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
}
Value AssetInfo(int32_t index, int32_t size, int64_t asset) {
  return Value::Record({{"preloadIndex", index}, {"preloadSize", size}, {"asset", PtrTo(asset)}});
}

class IdSource {
 public:
  explicit IdSource(std::string prefix) : prefix_(std::move(prefix)) {}
  int64_t Take(const std::string& key, int64_t wanted = 0) {
    int64_t id = wanted ? wanted : PathIdFor(prefix_ + "\n" + key);
    while (!wanted && used_.count(id)) id = PathIdFor(prefix_ + "\n" + key + std::to_string(id));
    if (!used_.insert(id).second)
      throw WriterError("PathID " + std::to_string(id) + " given twice (" + key + ")");
    return id;
  }

 private:
  std::string prefix_;
  std::set<int64_t> used_{1};
};

std::string ArchivePath(const std::string& cab, const std::string& file) {
  return "archive:/" + cab + "/" + file;
}

ObjectDesc Object(int64_t id, std::string cls, Value fields, std::string script = "") {
  ObjectDesc o;
  o.path_id = id;
  o.class_name = std::move(cls);
  o.script = std::move(script);
  o.fields = std::move(fields);
  return o;
}

BundleDesc Skeleton(const std::string& name, const BundleOptions& opt) {
  BundleDesc d;
  d.format = opt.format;
  d.compression = opt.compression;
  d.bundle_name = name;
  d.file.version = opt.file_version;
  return d;
}

struct PaintingBuilder {
  const PaintingBundle& p;
  IdSource ids;
  BuiltPainting out;
  std::vector<ObjectDesc> objects;

  // Adds the node's objects and those of its subtree; returns its RectTransform.
  int64_t Add(const PaintingNode& n, const std::string& path, int64_t father) {
    NodeIds id;
    id.game_object = ids.Take(path + "#GameObject");
    id.rect_transform = ids.Take(path + "#RectTransform");
    if (n.sprite) id.mono_behaviour = ids.Take(path + "#MonoBehaviour");
    if (out.nodes.count(path)) throw WriterError("two painting nodes at " + path);
    out.nodes[path] = id;

    std::vector<Value> components = {Value::Record({{"component", PtrTo(id.rect_transform)}})};
    if (id.mono_behaviour)
      components.push_back(Value::Record({{"component", PtrTo(id.mono_behaviour)}}));
    objects.push_back(Object(id.game_object, "GameObject",
                             Value::Record({{"m_Component", Value::List(components)},
                                            {"m_Layer", 5},
                                            {"m_Name", n.name},
                                            {"m_Tag", 0},
                                            {"m_IsActive", true}})));
    size_t rt_index = objects.size();
    objects.push_back({});
    if (id.mono_behaviour) {
      int32_t file_id = 0;
      if (!p.dependencies.empty()) {
        if (n.sprite_dependency < 0 ||
            static_cast<size_t>(n.sprite_dependency) >= p.dependencies.size())
          throw WriterError("node " + path + ": no dependency " +
                            std::to_string(n.sprite_dependency));
        file_id = n.sprite_dependency + 1;
      }
      objects.push_back(Object(id.mono_behaviour, "MonoBehaviour",
                               Value::Record({{"m_GameObject", PtrTo(id.game_object)},
                                              {"m_Enabled", 1},
                                              {"m_Color", Value::List({1, 1, 1, 1})},
                                              {"m_RaycastTarget", true},
                                              {"m_Sprite", PtrTo(*n.sprite, file_id)},
                                              {"m_FillCenter", true},
                                              {"m_FillAmount", 1},
                                              {"m_FillClockwise", true},
                                              {"m_FillOrigin", 2},
                                              {"mRawSpriteSize", V2(n.raw_sprite_size)}}),
                               "PaintingLayer"));
    }
    std::vector<Value> children;
    for (const auto& c : n.children)
      children.push_back(PtrTo(Add(c, path + "/" + c.name, id.rect_transform)));
    objects[rt_index] =
        Object(id.rect_transform, "RectTransform",
               Value::Record({{"m_GameObject", PtrTo(id.game_object)},
                              {"m_LocalRotation", Value::List({0, 0, 0, 1})},
                              {"m_LocalPosition", Value::List({0, 0, 0})},
                              {"m_LocalScale", Value::List({n.scale.x, n.scale.y, n.scale.z})},
                              {"m_Children", Value::List(children)},
                              {"m_Father", PtrTo(father)},
                              {"m_AnchorMin", V2(n.anchor_min)},
                              {"m_AnchorMax", V2(n.anchor_max)},
                              {"m_AnchoredPosition", V2(n.anchored_position)},
                              {"m_SizeDelta", V2(n.size_delta)},
                              {"m_Pivot", V2(n.pivot)}}));
    return id.rect_transform;
  }
};

Value AssetBundleFields(const std::string& name, const std::vector<int64_t>& preload,
                        Value container, const std::vector<std::string>& deps) {
  std::vector<Value> table, dep_values;
  for (int64_t id : preload) table.push_back(PtrTo(id));
  for (const auto& d : deps) dep_values.push_back(d);
  return Value::Record({{"m_Name", name},
                        {"m_PreloadTable", Value::List(table)},
                        {"m_Container", std::move(container)},
                        {"m_MainAsset", AssetInfo(0, 0, 0)},
                        {"m_RuntimeCompatibility", 1},
                        {"m_AssetBundleName", name},
                        {"m_Dependencies", Value::List(dep_values)}});
}

std::string BaseName(const std::string& s) {
  size_t p = s.rfind('/');
  return p == std::string::npos ? s : s.substr(p + 1);
}

}  // namespace

int64_t PathIdFor(const std::string& key) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  // splitmix64 finaliser, so that near keys give unrelated IDs
  h += 0x9e3779b97f4a7c15ull;
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
  h ^= h >> 31;
  int64_t id = static_cast<int64_t>(h);
  return (id == 0 || id == 1) ? 2 : id;
}

BuiltPainting DescribePainting(const PaintingBundle& p) {
  if (p.root.name.empty()) throw WriterError("the painting's root node needs a name");
  PaintingBuilder b{p, IdSource(p.name), {}, {}};
  b.out.desc = Skeleton(p.name, p.options);
  b.Add(p.root, p.root.name, 0);
  for (const auto& dep : p.dependencies) {
    std::string cab = CabNameFor(dep);
    b.out.desc.file.externals.push_back({ArchivePath(cab, cab), {}, 0});
  }
  std::vector<int64_t> preload;
  for (const auto& o : b.objects) preload.push_back(o.path_id);
  Value container = Value::List({Value::List(
      {"assets/" + p.name + ".prefab", AssetInfo(0, static_cast<int32_t>(preload.size()),
                                                 b.out.nodes.at(p.root.name).game_object)})});
  auto& objs = b.out.desc.file.objects;
  objs.push_back(Object(1, "AssetBundle",
                        AssetBundleFields(p.name, preload, std::move(container), p.dependencies)));
  for (auto& o : b.objects) objs.push_back(std::move(o));
  return std::move(b.out);
}

BuiltTextures DescribeTextureBundle(const TextureBundle& t) {
  BuiltTextures out;
  out.desc = Skeleton(t.name, t.options);
  const std::string cab = CabName(out.desc);
  const std::string ress = cab + ".resS";
  IdSource ids(t.name);
  for (const auto& s : t.sprites) {
    if (s.texture >= t.textures.size())
      throw WriterError("sprite '" + s.name + "' names texture " + std::to_string(s.texture) +
                        " of " + std::to_string(t.textures.size()));
    if (s.path_id)
      out.sprite_ids.push_back(ids.Take("sprite " + s.name, s.path_id));
    else
      out.sprite_ids.push_back(0);
  }
  for (size_t i = 0; i < t.textures.size(); ++i)
    out.texture_ids.push_back(ids.Take("texture " + std::to_string(i), t.textures[i].path_id));
  for (size_t i = 0; i < t.sprites.size(); ++i)
    if (!out.sprite_ids[i]) out.sprite_ids[i] = ids.Take("sprite " + std::to_string(i));

  auto res = std::make_shared<std::vector<uint8_t>>();
  std::vector<ObjectDesc> objects;
  std::vector<int64_t> preload;
  std::vector<Value> container;
  for (size_t ti = 0; ti < t.textures.size(); ++ti) {
    const TextureSpec& tx = t.textures[ti];
    static const std::vector<uint8_t> kNoBytes;
    const std::vector<uint8_t>& bytes = tx.bytes ? *tx.bytes : kNoBytes;
    Value image = Value::Bytes(std::vector<uint8_t>{});
    Value stream = Value::Record({{"offset", 0}, {"size", 0}, {"path", ""}});
    if (tx.streamed) {
      while (res->size() % 16) res->push_back(0);
      stream = Value::Record({{"offset", static_cast<unsigned long long>(res->size())},
                              {"size", static_cast<unsigned long long>(bytes.size())},
                              {"path", ArchivePath(cab, ress)}});
      res->insert(res->end(), bytes.begin(), bytes.end());
    } else if (tx.bytes) {
      image = Value::Bytes(tx.bytes);
    }
    objects.push_back(Object(
        out.texture_ids[ti], "Texture2D",
        Value::Record({{"m_Name", tx.name},
                       {"m_Width", tx.width},
                       {"m_Height", tx.height},
                       {"m_CompleteImageSize", static_cast<unsigned long long>(bytes.size())},
                       {"m_TextureFormat", static_cast<int32_t>(tx.format)},
                       {"m_MipCount", tx.mip_count},
                       {"m_ImageCount", 1},
                       {"m_TextureDimension", 2},
                       {"m_TextureSettings", Value::Record({{"m_FilterMode", 1},
                                                            {"m_Aniso", 1},
                                                            {"m_WrapU", 1},
                                                            {"m_WrapV", 1},
                                                            {"m_WrapW", 1}})},
                       {"m_ColorSpace", 1},
                       {"image data", std::move(image)},
                       {"m_StreamData", std::move(stream)}})));
    // One preload group per texture: the texture, then its sprites.
    int32_t group_start = static_cast<int32_t>(preload.size());
    preload.push_back(out.texture_ids[ti]);
    std::vector<size_t> group;
    for (size_t si = 0; si < t.sprites.size(); ++si)
      if (t.sprites[si].texture == ti) {
        group.push_back(si);
        preload.push_back(out.sprite_ids[si]);
      }
    int32_t group_size = static_cast<int32_t>(preload.size()) - group_start;
    std::string asset = "assets/" + t.name + "/" + tx.name + ".png";
    for (size_t si : group)
      container.push_back(
          Value::List({asset, AssetInfo(group_start, group_size, out.sprite_ids[si])}));
    container.push_back(
        Value::List({asset, AssetInfo(group_start, group_size, out.texture_ids[ti])}));
  }
  for (size_t si = 0; si < t.sprites.size(); ++si) {
    const SpriteSpec& s = t.sprites[si];
    const TextureSpec& tx = t.textures[s.texture];
    float u = tx.width ? 1.0f / static_cast<float>(tx.width) : 0;
    float v = tx.height ? 1.0f / static_cast<float>(tx.height) : 0;
    objects.push_back(Object(
        out.sprite_ids[si], "Sprite",
        Value::Record(
            {{"m_Name", s.name},
             {"m_Rect", RectValue(s.rect)},
             {"m_PixelsToUnits", s.pixels_to_units},
             {"m_Pivot", V2(s.pivot)},
             {"m_Extrude", 1},
             {"m_RenderDataKey", Value::Record({{"first", Value::List({0x1234u, 0x5678u, 0x9abcu,
                                                                       static_cast<unsigned>(si)})},
                                                {"second", 21300000}})},
             {"m_RD", Value::Record({{"texture", PtrTo(out.texture_ids[s.texture])},
                                     {"textureRect", RectValue(s.texture_rect)},
                                     {"settingsRaw", 64},
                                     {"uvTransform",
                                      Value::List({s.pixels_to_units, u, s.pixels_to_units, v})},
                                     {"downscaleMultiplier", 1}})}})));
  }
  out.desc.file.objects.push_back(Object(
      1, "AssetBundle", AssetBundleFields(t.name, preload, Value::List(std::move(container)), {})));
  for (auto& o : objects) out.desc.file.objects.push_back(std::move(o));
  if (!res->empty() || std::any_of(t.textures.begin(), t.textures.end(),
                                   [](const TextureSpec& x) { return x.streamed; }))
    out.desc.extra_files.push_back({ress, std::move(res)});
  return out;
}

TextureBundle SingleSpriteBundle(const std::string& bundle_name, int64_t sprite_path_id,
                                 int32_t width, int32_t height, std::vector<uint8_t> rgba) {
  if (width < 0 || height < 0) throw WriterError("negative texture size");
  if (rgba.empty()) {
    rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
      rgba[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(i / 4);
  }
  TextureBundle t;
  t.name = bundle_name;
  std::string base = BaseName(bundle_name);
  t.textures.push_back({base, width, height, TextureFormat::kRGBA32,
                        std::make_shared<const std::vector<uint8_t>>(std::move(rgba))});
  Rect full{0, 0, static_cast<float>(width), static_cast<float>(height)};
  t.sprites.push_back({base, full, full, 0, sprite_path_id});
  return t;
}

}  // namespace unity::writer
