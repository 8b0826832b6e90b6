// Unity's common string table for type trees, and a table of well-known class IDs.
#include <algorithm>
#include <string_view>
#include <utility>

#include "unity/serialized_file.h"

namespace unity {

// Holds many strings in one block, parted by NULs, because type trees refer to them by byte
// offset: "AABB" is at 0, "AnimationClip" at 5 and "AnimationCurve" at 19. Changing, removing or
// inserting a string shifts the offsets after it and makes existing files read wrong names, so
// additions belong at the end. TreeString looks up offsets here.
std::string_view CommonStrings() {
  static constexpr char kTable[] =
      "AABB\0AnimationClip\0AnimationCurve\0AnimationState\0Array\0Base\0BitField\0bitset\0"
      "bool\0char\0ColorRGBA\0Component\0data\0deque\0double\0dynamic_array\0"
      "FastPropertyName\0first\0float\0Font\0GameObject\0Generic Mono\0GradientNEW\0GUID\0"
      "GUIStyle\0int\0list\0long long\0map\0Matrix4x4f\0MdFour\0MonoBehaviour\0MonoScript\0"
      "m_ByteSize\0m_Curve\0m_EditorClassIdentifier\0m_EditorHideFlags\0m_Enabled\0"
      "m_ExtensionPtr\0m_GameObject\0m_Index\0m_IsArray\0m_IsStatic\0m_MetaFlag\0m_Name\0"
      "m_ObjectHideFlags\0m_PrefabInternal\0m_PrefabParentObject\0m_Script\0"
      "m_StaticEditorFlags\0m_Type\0m_Version\0Object\0pair\0PPtr<Component>\0"
      "PPtr<GameObject>\0PPtr<Material>\0PPtr<MonoBehaviour>\0PPtr<MonoScript>\0"
      "PPtr<Object>\0PPtr<Prefab>\0PPtr<Sprite>\0PPtr<TextAsset>\0PPtr<Texture>\0"
      "PPtr<Texture2D>\0PPtr<Transform>\0Prefab\0Quaternionf\0Rectf\0RectInt\0RectOffset\0"
      "second\0set\0short\0size\0SInt16\0SInt32\0SInt64\0SInt8\0staticvector\0string\0"
      "TextAsset\0TextMesh\0Texture\0Texture2D\0Transform\0TypelessData\0UInt16\0UInt32\0"
      "UInt64\0UInt8\0unsigned int\0unsigned long long\0unsigned short\0vector\0Vector2f\0"
      "Vector3f\0Vector4f\0m_ScriptingClassIdentifier\0Gradient\0Type*\0int2_storage\0"
      "int3_storage\0BoundsInt\0m_CorrespondingSourceObject\0m_PrefabInstance\0"
      "m_PrefabAsset\0FileSize\0Hash128\0RenderingLayerMask\0";
  // Drops just the NUL that the language adds. The one written after the last string stays, since
  // TreeString searches for a NUL to find where a string ends.
  return std::string_view(kTable, sizeof(kTable) - 1);
}

// Gives an empty view for an ID that is not in the table; SerializedFile::ClassName tests for that
// and falls back to "Object". The views point at string literals, so they stay valid for the whole
// run.
std::string_view ClassIdName(int32_t class_id) {
  static constexpr std::pair<int32_t, std::string_view> kNames[] = {
      {1, "GameObject"},      {2, "Component"},           {4, "Transform"},
      {8, "Behaviour"},       {18, "EditorExtension"},    {20, "Camera"},
      {21, "Material"},       {23, "MeshRenderer"},       {25, "Renderer"},
      {28, "Texture2D"},      {33, "MeshFilter"},         {43, "Mesh"},
      {48, "Shader"},         {49, "TextAsset"},          {54, "Rigidbody"},
      {64, "MeshCollider"},   {65, "BoxCollider"},        {74, "AnimationClip"},
      {83, "AudioClip"},      {91, "AnimatorController"}, {95, "Animator"},
      {108, "Light"},         {114, "MonoBehaviour"},     {115, "MonoScript"},
      {128, "Font"},          {135, "SphereCollider"},    {137, "SkinnedMeshRenderer"},
      {142, "AssetBundle"},   {150, "PreloadData"},       {212, "SpriteRenderer"},
      {213, "Sprite"},        {222, "CanvasRenderer"},    {223, "Canvas"},
      {224, "RectTransform"}, {225, "CanvasGroup"},       {687078895, "SpriteAtlas"},
  };
  // A linear search, so the rows need not stay sorted.
  auto it = std::find_if(std::begin(kNames), std::end(kNames),
                         [&](const auto& p) { return p.first == class_id; });
  return it == std::end(kNames) ? std::string_view() : it->second;
}

}  // namespace unity
