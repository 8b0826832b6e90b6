// Builds painting and texture bundles as text dumps in the layout `binary2text`
// writes, and stand-in tools that "unpack" such a file: `WebExtract` copies it into
// a folder as the serialized file and `binary2text` copies that to its text dump.
// The analysis then runs its real unpacker, splitting and lookups on them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace painting_test {

struct NodeSpec {
  std::string name;
  long long go = 0;      // GameObject PathID
  long long rect = 0;    // RectTransform PathID
  long long father = 0;  // father's RectTransform PathID, 0 for none
  std::vector<long long> children;
  std::string anchor_min = "0.5 0.5", anchor_max = "0.5 0.5", pivot = "0.5 0.5";
  std::string position = "0 0", size_delta = "100 100", scale = "1 1 1";
  long long sprite = 0;  // 0: no image component
  std::string raw_size;  // "w h" of the sprite, with the sprite
};

class DumpBuilder {
 public:
  DumpBuilder() { text_ = "External References\npath(1): \"archive:/CAB-x/CAB-x\"\n\n"; }

  void Object(long long id, int class_id, const std::string& cls, const std::string& body) {
    text_ += "ID: " + std::to_string(id) + " (ClassID: " + std::to_string(class_id) + ") " + cls +
             "\n" + body + "\n";
  }

  static std::string Ref(const std::string& field, const std::string& type, long long id,
                         const std::string& indent = "\t") {
    return indent + field + "  (PPtr<" + type + ">)\n" + indent + "\tm_FileID 0 (int)\n" + indent +
           "\tm_PathID " + std::to_string(id) + " (SInt64)\n";
  }

  static std::string Elements(const std::string& field, const std::string& type,
                              const std::vector<long long>& ids) {
    std::string s =
        "\t" + field + "  (vector)\n\t\tsize " + std::to_string(ids.size()) + " (int)\n";
    for (long long id : ids) {
      s += "\t\tdata  (PPtr<" + type + ">)\n\t\t\tm_FileID 0 (int)\n\t\t\tm_PathID " +
           std::to_string(id) + " (SInt64)\n";
    }
    return s + "\n";
  }

  // The bundle info object: preload list, container naming the main object, and
  // dependencies ("folder/name").
  void Info(const std::vector<long long>& preload, long long main_object,
            const std::vector<std::string>& dependencies) {
    std::string s =
        "\tm_Name \"bundle\" (string)\n" + Elements("m_PreloadTable", "Object", preload);
    if (main_object != 0) {
      s +=
          "\tm_Container  (map)\n\t\tsize 1 (int)\n\t\tdata  (pair)\n"
          "\t\t\tfirst \"assets/painting/main.prefab\" (string)\n"
          "\t\t\tsecond  (AssetInfo)\n\t\t\t\tpreloadIndex 0 (int)\n\t\t\t\tpreloadSize 1 (int)\n" +
          Ref("asset", "Object", main_object, "\t\t\t\t");
    }
    s += "\tm_Dependencies  (vector)\n\t\tsize " + std::to_string(dependencies.size()) + " (int)\n";
    for (const std::string& d : dependencies) s += "\t\tdata \"" + d + "\" (string)\n";
    Object(1, 142, "AssetBundle", s);
  }

  void Node(const NodeSpec& n) {
    std::vector<long long> components{n.rect};
    const long long image_id = n.sprite != 0 ? n.rect + 1 : 0;
    if (image_id != 0) components.push_back(image_id);
    std::string go =
        "\tm_Component  (vector)\n\t\tsize " + std::to_string(components.size()) + " (int)\n";
    for (long long c : components) {
      go += "\t\tdata  (ComponentPair)\n" + Ref("component", "Component", c, "\t\t\t");
    }
    go += "\n\tm_Layer 5 (unsigned int)\n\tm_Name \"" + n.name + "\" (string)\n";
    Object(n.go, 1, "GameObject", go);
    std::string rt = Ref("m_GameObject", "GameObject", n.go) +
                     "\tm_LocalRotation (0 0 0 1) (Quaternionf)\n"
                     "\tm_LocalPosition (0 0 0) (Vector3f)\n"
                     "\tm_LocalScale (" +
                     n.scale + ") (Vector3f)\n" + Elements("m_Children", "Transform", n.children) +
                     Ref("m_Father", "Transform", n.father) + "\tm_AnchorMin (" + n.anchor_min +
                     ") (Vector2f)\n"
                     "\tm_AnchorMax (" +
                     n.anchor_max +
                     ") (Vector2f)\n"
                     "\tm_AnchoredPosition (" +
                     n.position +
                     ") (Vector2f)\n"
                     "\tm_SizeDelta (" +
                     n.size_delta +
                     ") (Vector2f)\n"
                     "\tm_Pivot (" +
                     n.pivot + ") (Vector2f)\n";
    Object(n.rect, 224, "RectTransform", rt);
    if (image_id != 0) {
      std::string mb = Ref("m_GameObject", "GameObject", n.go) + "\tm_Enabled 1 (UInt8)\n" +
                       Ref("m_Sprite", "Sprite", n.sprite) + "\tmRawSpriteSize (" + n.raw_size +
                       ") (Vector2f)\n";
      Object(image_id, 114, "MonoBehaviour", mb);
    }
  }

  void Write(const std::filesystem::path& file) const {
    std::ofstream(file, std::ios::binary) << text_;
  }

 private:
  std::string text_;
};

// A texture bundle whose preload list names a Texture2D, then `sprites` in order.
inline void WriteTextureBundle(const std::filesystem::path& file,
                               const std::vector<long long>& sprites) {
  DumpBuilder b;
  std::vector<long long> preload{7000};
  preload.insert(preload.end(), sprites.begin(), sprites.end());
  b.Info(preload, 0, {});
  b.Object(7000, 28, "Texture2D", "\tm_Name \"tex\" (string)\n\tm_Width 4 (int)\n");
  for (long long s : sprites) b.Object(s, 213, "Sprite", "\tm_Name \"sprite\" (string)\n");
  b.Write(file);
}

// Writes the stand-in `WebExtract` and `binary2text` into `folder`. WebExtract
// accepts only files that begin as a text dump does.
inline void WriteStandInTools(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const auto write = [&](const char* name, const char* script) {
    std::ofstream(folder / name) << script;
    fs::permissions(folder / name, fs::perms::owner_all);
  };
  write("WebExtract",
        "#!/bin/sh\n"
        "head -n 1 \"$1\" 2>/dev/null | grep -q '^External References' || exit 1\n"
        "d=\"$1_data\"\nmkdir \"$d\" && cp \"$1\" \"$d/CAB-0123\"\n"
        "echo \"Extracting file '$1'...\"\necho \"  creating folder '$d'\"\necho 'All ok!'\n");
  write("binary2text", "#!/bin/sh\ncp \"$1\" \"$1.txt\"\n");
}

}  // namespace painting_test
