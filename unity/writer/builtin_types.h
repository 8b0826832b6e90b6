// The classes the writer knows, with the type trees Unity writes for them.
//
// Two layouts: SerializedFile version 17 (Unity 2017.4) and version 22 (Unity
// 2022). GameObject, Transform, MonoBehaviour, Texture2D, Mesh and AssetBundle
// follow trees read from real bundles (Mesh of version 17 from the public
// description of the 2017.4 layout); RectTransform is Transform followed by its
// five Vector2f fields; Sprite of version 17 follows a real 2017.4 tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unity/writer/type_tree.h"

namespace unity::writer {

struct ClassType {
  int32_t class_id = 0;
  std::string script;  // MonoBehaviour only: the script's name, "" for none
  TypeNode tree;
};

// Class IDs of the known classes.
inline constexpr int32_t kGameObject = 1;
inline constexpr int32_t kTransform = 4;
inline constexpr int32_t kTexture2D = 28;
inline constexpr int32_t kMesh = 43;
inline constexpr int32_t kMonoBehaviour = 114;
inline constexpr int32_t kAssetBundle = 142;
inline constexpr int32_t kSprite = 213;
inline constexpr int32_t kRectTransform = 224;

// Whether the writer can produce SerializedFile version v (17 or 22).
bool SupportedFileVersion(uint32_t v);

// The known class named so ("GameObject", "RectTransform", "Sprite", ...) for
// file version v. For "MonoBehaviour", script selects the fields after the
// standard ones: "" (none) or "PaintingLayer" (an image component with
// m_Sprite and mRawSpriteSize). Throws WriterError for anything else.
ClassType BuiltinClass(uint32_t file_version, const std::string& class_name,
                       const std::string& script = "");

// A MonoBehaviour whose script has the given fields after the standard ones.
ClassType ScriptClass(uint32_t file_version, const std::string& script,
                      std::vector<TypeNode> script_fields);

std::vector<std::string> BuiltinClassNames();

}  // namespace unity::writer
