/*
 * Assembles by hand the type trees that describe how built-in Unity classes are laid out in
 * SerializedFile versions 17 and 22. BuiltinClass is the way in: it checks the version, picks a
 * builder by class name and returns the tree with its class id. Builders work from the inside out,
 * making element and member nodes first and wrapping them in vectors, structs and finally Root.
 * The order of fields is the order of the bytes in the data, so moving, adding or dropping one
 * changes how everything after it is read. The functions share no mutable state, and the builders
 * rely on the entry points for the version check.
 */
#include "unity/writer/builtin_types.h"

#include "unity/writer/errors.h"

namespace unity::writer {
namespace {

// Short names for the tables below. In a run of one-byte fields the last one carries kA, which
// pads the data to 4 bytes; a struct or vector with such a node below it is given kC by hand, so a
// new aligned member may require kC on its parents.
constexpr uint32_t kA = kAlignBytes;
constexpr uint32_t kC = kAnyChildAligns;

TypeNode Root(const std::string& type, std::vector<TypeNode> fields, uint16_t version) {
  TypeNode n = Struct(type, "Base", std::move(fields), kC, version);
  // A root counts as variable in size, whatever Struct worked out from the members.
  n.byte_size = -1;
  return n;
}

// m_Name as most named objects write it.
TypeNode ObjectName() { return String("m_Name", 0x88001, 0x84001, 0x80001); }

// Takes no version: both supported versions get the same tree.
TypeNode GameObject() {
  TypeNode pair = Struct("ComponentPair", "data",
                         {PPtr("Component", "component", 0x10000041, 0x10000041)}, 0x10000041);
  return Root(
      "GameObject",
      {Vector("m_Component", pair, 0x10008041, 0x10004041), Basic("unsigned int", "m_Layer"),
       String("m_Name", kC, 0x4001, 1), Basic("UInt16", "m_Tag"), Basic("bool", "m_IsActive")},
      6);
}

// The leading fields of both Transform and RectTransform. The versions differ only in a flag of
// m_LocalScale; fields and order are the same.
std::vector<TypeNode> TransformFields(uint32_t v) {
  return {PPtr("GameObject", "m_GameObject", 0x41, 0x41),
          Quaternionf("m_LocalRotation", 0x200000),
          Vector3f("m_LocalPosition", 0x200000),
          Vector3f("m_LocalScale", v >= 22 ? 0x204000 : 0x200000),
          Vector("m_Children", PPtr("Transform", "data", 0x41, 0x41), 0x8041, 0x4041),
          PPtr("Transform", "m_Father", 1, 1)};
}

TypeNode Transform(uint32_t v) { return Root("Transform", TransformFields(v), 1); }

TypeNode RectTransform(uint32_t v) {
  auto f = TransformFields(v);
  // Appended after m_Father, so a RectTransform begins with exactly the layout of a Transform.
  for (const char* name :
       {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
    f.push_back(Vector2f(name));
  return Root("RectTransform", std::move(f), 1);
}

// The fields that come before a script's own in any MonoBehaviour; ScriptClass puts them in front.
std::vector<TypeNode> MonoBehaviourFields() {
  return {PPtr("GameObject", "m_GameObject", 0x41, 0x41), Basic("UInt8", "m_Enabled", 0x4101),
          PPtr("MonoScript", "m_Script", 0, 0x800001), ObjectName()};
}

// The image component of a painting layer: the fields of a UI image, then the
// raw size of its sprite.
std::vector<TypeNode> PaintingLayerFields(uint32_t v) {
  // Built from the inside out: the arguments go into a call, the calls into a vector, that into a
  // group and the group into the event. Only the finished event appears in the returned list.
  std::vector<TypeNode> args = {PPtr("Object", "m_ObjectArgument")};
  args.push_back(String("m_ObjectArgumentAssemblyTypeName"));
  args.push_back(Basic("int", "m_IntArgument"));
  args.push_back(Basic("float", "m_FloatArgument"));
  args.push_back(String("m_StringArgument"));
  args.push_back(Basic("bool", "m_BoolArgument", kA));
  std::vector<TypeNode> call = {PPtr("Object", "m_Target")};
  // The only version difference in this component: a call has six members in version 22 and five
  // in version 17. Data written for one version therefore cannot be read with the other's tree
  // once a call is present.
  if (v >= 22) call.push_back(String("m_TargetAssemblyTypeName"));
  call.push_back(String("m_MethodName"));
  call.push_back(Basic("int", "m_Mode"));
  call.push_back(Struct("ArgumentCache", "m_Arguments", std::move(args), kC));
  call.push_back(Basic("int", "m_CallState"));
  TypeNode calls = Vector("m_Calls", Struct("PersistentCall", "data", std::move(call), kC), kC, 0);
  TypeNode group = Struct("PersistentCallGroup", "m_PersistentCalls", {std::move(calls)}, kC);
  TypeNode event = Struct("CullStateChangedEvent", "m_OnCullStateChanged", {std::move(group)}, kC);
  // m_PreserveAspect has no kA because m_FillCenter follows it directly: the two bools take two
  // bytes, then two bytes of padding. The other bools stand alone and take one byte plus three of
  // padding.
  return {PPtr("Material", "m_Material"),       ColorRGBA("m_Color"),
          Basic("bool", "m_RaycastTarget", kA), std::move(event),
          PPtr("Sprite", "m_Sprite"),           Basic("int", "m_Type"),
          Basic("bool", "m_PreserveAspect"),    Basic("bool", "m_FillCenter", kA),
          Basic("int", "m_FillMethod"),         Basic("float", "m_FillAmount"),
          Basic("bool", "m_FillClockwise", kA), Basic("int", "m_FillOrigin"),
          Basic("bool", "m_UseSpriteMesh", kA), Vector2f("mRawSpriteSize")};
}

// The members of VertexData (a sprite's or a mesh's vertices): version 17 has
// m_CurrentChannels, a bit mask of the channels present.
std::vector<TypeNode> VertexDataFields(uint32_t v, uint32_t channels_array_flags) {
  // Four one-byte members make a channel exactly 4 bytes, so the elements need no alignment of
  // their own.
  TypeNode channel = Struct("ChannelInfo", "data",
                            {Basic("UInt8", "stream"), Basic("UInt8", "offset"),
                             Basic("UInt8", "format"), Basic("UInt8", "dimension")});
  std::vector<TypeNode> vd;
  if (v < 22) vd.push_back(Basic("int", "m_CurrentChannels"));
  vd.push_back(Basic("unsigned int", "m_VertexCount"));
  // The array flags are a parameter because the callers differ: Sprite passes 0, Mesh passes kA.
  vd.push_back(Vector("m_Channels", channel, kC, channels_array_flags));
  // Despite its name this node holds the vertex bytes themselves, a length followed by raw data.
  vd.push_back(TypelessData("m_DataSize"));
  return vd;
}

// Sixteen floats, 64 bytes, named by row and then column: e00, e01, e02, e03, e10 and so on to
// e33. The second index runs fastest.
TypeNode Matrix4x4f(const std::string& name) {
  std::vector<TypeNode> m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      m.push_back(Basic("float", "e" + std::to_string(r) + std::to_string(c)));
  return Struct("Matrix4x4f", name, std::move(m));
}

// Version 22 adds secondaryTextures, m_Bindpose and m_Bones to the version 17 layout, each at a
// fixed place among the other fields; the vertex data differs too. The render data is collected in
// rd first and becomes the single field m_RD further down.
TypeNode Sprite(uint32_t v) {
  // Named "first" because it is the key half of the m_RenderDataKey pair: 16 bytes of GUID, then
  // an 8-byte integer.
  TypeNode guid = Struct("GUID", "first",
                         {Basic("unsigned int", "data[0]"), Basic("unsigned int", "data[1]"),
                          Basic("unsigned int", "data[2]"), Basic("unsigned int", "data[3]")});
  TypeNode aabb = Struct("AABB", "localAABB", {Vector3f("m_Center"), Vector3f("m_Extent")});
  TypeNode submesh =
      Struct("SubMesh", "data",
             {Basic("unsigned int", "firstByte"), Basic("unsigned int", "indexCount"),
              Basic("int", "topology"), Basic("unsigned int", "baseVertex"),
              Basic("unsigned int", "firstVertex"), Basic("unsigned int", "vertexCount"), aabb});
  std::vector<TypeNode> vd = VertexDataFields(v, 0);
  std::vector<TypeNode> rd = {PPtr("Texture2D", "texture"), PPtr("Texture2D", "alphaTexture")};
  if (v >= 22) {
    TypeNode secondary = Struct("SecondarySpriteTexture", "data",
                                {PPtr("Texture2D", "texture"), String("name")}, kC);
    rd.push_back(Vector("secondaryTextures", secondary, kC, 0));
  }
  rd.push_back(Vector("m_SubMeshes", submesh, kC, 0));
  // One byte per element, so the array can end at any offset; kA on the array pads it before
  // m_VertexData starts.
  rd.push_back(Vector("m_IndexBuffer", Basic("UInt8", "data", 1), kC, kA | 1));
  rd.push_back(Struct("VertexData", "m_VertexData", std::move(vd), kC));
  if (v >= 22) {
    rd.push_back(Vector("m_Bindpose", Matrix4x4f("data"), kC, 0));
  }
  rd.push_back(Rectf("textureRect"));
  rd.push_back(Vector2f("textureRectOffset"));
  rd.push_back(Vector2f("atlasRectOffset"));
  rd.push_back(Basic("unsigned int", "settingsRaw"));
  rd.push_back(Vector4f("uvTransform"));
  rd.push_back(Basic("float", "downscaleMultiplier"));

  // m_PhysicsShape at the end is a vector of vectors: each outer element is one list of 2D points
  // with its own count.
  std::vector<TypeNode> f = {
      ObjectName(),
      Rectf("m_Rect"),
      Vector2f("m_Offset"),
      Vector4f("m_Border"),
      Basic("float", "m_PixelsToUnits"),
      Vector2f("m_Pivot"),
      Basic("unsigned int", "m_Extrude"),
      Basic("bool", "m_IsPolygon", kA),
      Struct("pair", "m_RenderDataKey", {guid, Basic("SInt64", "second")}),
      Vector("m_AtlasTags", String("data"), kC, kC),
      PPtr("SpriteAtlas", "m_SpriteAtlas"),
      Struct("SpriteRenderData", "m_RD", std::move(rd), kC),
      Vector("m_PhysicsShape", Vector("data", Vector2f("data"), kC, 0), kC, kC)};
  if (v >= 22) {
    TypeNode bone =
        Struct("SpriteBone", "data",
               {String("name"), String("guid"), Vector3f("position"), Quaternionf("rotation"),
                Basic("float", "length"), Basic("int", "parentId"), ColorRGBA("color")},
               kC);
    f.push_back(Vector("m_Bones", bone, kC, 0));
  }
  return Root("Sprite", std::move(f), 1);
}

TypeNode Texture2D(uint32_t v) {
  std::vector<TypeNode> f = {ObjectName(), Basic("int", "m_ForcedFallbackFormat")};
  // Version 22 packs two bools and pads after the second, version 17 pads after the first. Both
  // take 4 bytes, but the second byte has a meaning only in version 22.
  if (v >= 22) {
    f.push_back(Basic("bool", "m_DownscaleFallback"));
    f.push_back(Basic("bool", "m_IsAlphaChannelOptional", kA));
  } else {
    f.push_back(Basic("bool", "m_DownscaleFallback", kA));
  }
  f.push_back(Basic("int", "m_Width", 0x10));
  f.push_back(Basic("int", "m_Height", 0x10));
  // Four bytes in both versions; only the type, and so the reading of values from 2^31 up,
  // differs.
  f.push_back(Basic(v >= 22 ? "unsigned int" : "int", "m_CompleteImageSize", 0x10));
  if (v >= 22) f.push_back(Basic("int", "m_MipsStripped", 0x10));
  f.push_back(Basic("int", "m_TextureFormat", 1));
  f.push_back(Basic("int", "m_MipCount", 0x10));
  if (v >= 22) {
    // Four bools in a row fill 4 bytes exactly, so the kA on the last one adds no padding here.
    // Inserting a fifth bool before it would make the run take 8 bytes.
    f.push_back(Basic("bool", "m_IsReadable"));
    f.push_back(Basic("bool", "m_IsPreProcessed", 1));
    f.push_back(Basic("bool", "m_IgnoreMasterTextureLimit"));
    f.push_back(Basic("bool", "m_StreamingMipmaps", kA));
    f.push_back(Basic("int", "m_StreamingMipmapsPriority", kA));
  } else {
    f.push_back(Basic("bool", "m_IsReadable", kA));
  }
  f.push_back(Basic("int", "m_ImageCount", 0x10));
  f.push_back(Basic("int", "m_TextureDimension", 1));
  f.push_back(
      Struct("GLTextureSettings", "m_TextureSettings",
             {Basic("int", "m_FilterMode"), Basic("int", "m_Aniso"), Basic("float", "m_MipBias"),
              Basic("int", "m_WrapU"), Basic("int", "m_WrapV"), Basic("int", "m_WrapW")},
             0, 2));
  f.push_back(Basic("int", "m_LightmapFormat"));
  f.push_back(Basic("int", "m_ColorSpace"));
  if (v >= 22) f.push_back(Vector("m_PlatformBlob", Basic("UInt8", "data"), kC, kA));
  f.push_back(TypelessData("image data"));
  // The offset grows from 4 to 8 bytes in version 22, so path starts 12 bytes into the struct
  // instead of 8. The struct's version number goes up with it.
  TypeNode stream = Struct("StreamingInfo", "m_StreamData",
                           {Basic(v >= 22 ? "UInt64" : "unsigned int", "offset"),
                            Basic("unsigned int", "size"), String("path")},
                           kC, v >= 22 ? 2 : 1);
  f.push_back(std::move(stream));
  return Root("Texture2D", std::move(f), 2);
}

// Sets `bits` on a node and on everything below it (real Mesh trees mark almost
// every node with 0x1).
TypeNode WithFlags(TypeNode n, uint32_t bits) {
  // Bits are added to those already there: 0x200000 with bit 1 becomes 0x200001. Children attached
  // after the call do not get the bits, so the node has to be complete first.
  n.meta_flags |= bits;
  for (auto& c : n.children) c = WithFlags(std::move(c), bits);
  return n;
}

// Same members as the box built inside Sprite, but with flag 0x200000 on both vectors, which is
// why Sprite does not use this helper.
TypeNode Aabb(const std::string& name) {
  return Struct("AABB", name, {Vector3f("m_Center", 0x200000), Vector3f("m_Extent", 0x200000)});
}

// With floats set, m_Range and m_Start come between the count and the data. m_BitSize follows
// m_Data, so a reader has the packed bytes before it knows the width of an item.
TypeNode PackedBitVector(const std::string& name, bool floats) {
  std::vector<TypeNode> f = {Basic("unsigned int", "m_NumItems")};
  if (floats) {
    f.push_back(Basic("float", "m_Range"));
    f.push_back(Basic("float", "m_Start"));
  }
  f.push_back(Vector("m_Data", Basic("UInt8", "data")));
  f.push_back(Basic("UInt8", "m_BitSize", kA));
  return Struct("PackedBitVector", name, std::move(f), kC);
}

// Mesh: version 22 as a real Unity 2022 bundle writes it (14 vertex channels, no
// m_CurrentChannels, vertex data possibly streamed); version 17 as Unity 2017.4
// lays it out (8 channels and m_CurrentChannels, m_Skin, no metrics or stream).
TypeNode Mesh(uint32_t v) {
  TypeNode submesh =
      Struct("SubMesh", "data",
             {Basic("unsigned int", "firstByte"), Basic("unsigned int", "indexCount"),
              Basic("int", "topology"), Basic("unsigned int", "baseVertex"),
              Basic("unsigned int", "firstVertex"), Basic("unsigned int", "vertexCount"),
              Aabb("localAABB")},
             0, 2);
  TypeNode shape_vertex = Struct("BlendShapeVertex", "data",
                                 {Vector3f("vertex", 0x200000), Vector3f("normal", 0x200000),
                                  Vector3f("tangent", 0x200000), Basic("unsigned int", "index")});
  TypeNode shape =
      Struct("MeshBlendShape", "data",
             {Basic("unsigned int", "firstVertex"), Basic("unsigned int", "vertexCount"),
              Basic("bool", "hasNormals"), Basic("bool", "hasTangents", kA)},
             kC);
  // The sum of the members, 4 + 4 + 1 + 1. The two padding bytes after hasTangents, which bring an
  // element to 12 bytes in the data, are not counted.
  shape.byte_size = 10;
  TypeNode shape_channel = Struct("MeshBlendShapeChannel", "data",
                                  {String("name", kC, kA | 1, 1), Basic("unsigned int", "nameHash"),
                                   Basic("int", "frameIndex"), Basic("int", "frameCount")},
                                  kC);
  // The arrays of shapes and channels carry kC because their elements align inside; vertices and
  // fullWeights consist of 4-byte values and do without.
  TypeNode shapes = Struct("BlendShapeData", "m_Shapes",
                           {Vector("vertices", shape_vertex), Vector("shapes", shape, kC, kA | kC),
                            Vector("channels", shape_channel, kC, kA | kC),
                            Vector("fullWeights", Basic("float", "data"))},
                           kC);
  std::vector<TypeNode> vd = VertexDataFields(v, kA);

  std::vector<TypeNode> f = {ObjectName(),
                             Vector("m_SubMeshes", submesh),
                             shapes,
                             Vector("m_BindPose", Matrix4x4f("data")),
                             Vector("m_BoneNameHashes", Basic("unsigned int", "data")),
                             Basic("unsigned int", "m_RootBoneNameHash")};
  // These two fields sit between m_RootBoneNameHash and m_MeshCompression, so they must be added
  // at this point and not with the other version 22 fields at the end.
  if (v >= 22) {
    TypeNode minmax =
        Struct("MinMaxAABB", "data", {Vector3f("m_Min", 0x200000), Vector3f("m_Max", 0x200000)});
    f.push_back(Vector("m_BonesAABB", minmax));
    f.push_back(Struct("VariableBoneCountWeights", "m_VariableBoneCountWeights",
                       {Vector("m_Data", Basic("unsigned int", "data"))}, kC));
  }
  // Four one-byte fields in a row, 4 bytes together, with kA on the last.
  f.push_back(Basic("UInt8", "m_MeshCompression"));
  f.push_back(Basic("bool", "m_IsReadable"));
  f.push_back(Basic("bool", "m_KeepVertices"));
  f.push_back(Basic("bool", "m_KeepIndices", kA));
  f.push_back(Basic("int", "m_IndexFormat"));
  f.push_back(Vector("m_IndexBuffer", Basic("UInt8", "data")));
  // One element per vertex: four float weights, then four int bone indices, 32 bytes. The brackets
  // are part of each field's name; these are eight single fields, not two arrays.
  if (v < 22) {
    std::vector<TypeNode> w;
    for (int i = 0; i < 4; ++i) w.push_back(Basic("float", "weight[" + std::to_string(i) + "]"));
    for (int i = 0; i < 4; ++i) w.push_back(Basic("int", "boneIndex[" + std::to_string(i) + "]"));
    f.push_back(Vector("m_Skin", Struct("BoneWeights4", "data", std::move(w))));
  }
  f.push_back(Struct("VertexData", "m_VertexData", std::move(vd), kA | kC, v >= 22 ? 3 : 1));
  // The flag says whether a vector has m_Range and m_Start. m_Weights is false like the signs,
  // indices and triangles, so its items are stored without a range.
  f.push_back(
      Struct("CompressedMesh", "m_CompressedMesh",
             {PackedBitVector("m_Vertices", true), PackedBitVector("m_UV", true),
              PackedBitVector("m_Normals", true), PackedBitVector("m_Tangents", true),
              PackedBitVector("m_Weights", false), PackedBitVector("m_NormalSigns", false),
              PackedBitVector("m_TangentSigns", false), PackedBitVector("m_FloatColors", true),
              PackedBitVector("m_BoneIndices", false), PackedBitVector("m_Triangles", false),
              Basic("unsigned int", "m_UVInfo")},
             kC));
  f.push_back(Aabb("m_LocalAABB"));
  f.push_back(Basic("int", "m_MeshUsageFlags"));
  // Marks everything added so far, so the place of a new field before or after this loop decides
  // whether it gets bit 1. m_CookingOptions, the metrics and m_StreamData come later and stay
  // outside it; the two collision meshes also come later and are marked one by one.
  for (auto& n : f) n = WithFlags(std::move(n), 1);
  if (v >= 22) f.push_back(Basic("int", "m_CookingOptions"));
  f.push_back(WithFlags(Vector("m_BakedConvexCollisionMesh", Basic("UInt8", "data")), 1));
  f.push_back(WithFlags(Vector("m_BakedTriangleCollisionMesh", Basic("UInt8", "data")), 1));
  if (v >= 22) {
    // Two separate floats whose names contain an index, not an array, so no count precedes them in
    // the data.
    f.push_back(Basic("float", "m_MeshMetrics[0]"));
    f.push_back(Basic("float", "m_MeshMetrics[1]", kA));
    f.push_back(Struct(
        "StreamingInfo", "m_StreamData",
        {Basic("UInt64", "offset"), Basic("unsigned int", "size"), String("path", kC, kA | 1, 1)},
        kC, 2));
  }
  return Root("Mesh", std::move(f), v >= 22 ? 11 : 9);
}

// One tree for both versions. In m_Container each asset path maps to an AssetInfo, whose
// preloadIndex and preloadSize select a run of m_PreloadTable: 3 and 2 mean its entries 3 and 4.
TypeNode AssetBundle() {
  TypeNode info = Struct("AssetInfo", "second",
                         {Basic("int", "preloadIndex"), Basic("int", "preloadSize"),
                          PPtr("Object", "asset", 0, 0x800001)});
  // A copy, so that renaming it leaves the "second" that the m_Container map needs unchanged.
  TypeNode main = info;
  main.name = "m_MainAsset";
  return Root(
      "AssetBundle",
      {ObjectName(), Vector("m_PreloadTable", PPtr("Object", "data", 0, 0x800001), kC, kA),
       Map("m_Container", String("first"), info), main,
       Basic("unsigned int", "m_RuntimeCompatibility"), String("m_AssetBundleName"),
       Vector("m_Dependencies", String("data"), kC, kA | kC),
       Basic("bool", "m_IsStreamedSceneAssetBundle", kA), Basic("int", "m_ExplicitDataLayout"),
       Basic("int", "m_PathFlags"), Map("m_SceneHashes", String("first"), String("second"))},
      3);
}

}  // namespace

// Because nothing else gets past this test, "v >= 22" in the builders means 22 and its opposite
// means 17. Accepting another number here would silently give it one of those two layouts, so each
// such test has to be looked at first.
bool SupportedFileVersion(uint32_t v) { return v == 17 || v == 22; }

// Puts the caller's fields after the common MonoBehaviour ones. The script name is stored without
// being compared to a list, so any script can be described; an empty field list gives just the
// common part.
ClassType ScriptClass(uint32_t v, const std::string& script, std::vector<TypeNode> fields) {
  if (!SupportedFileVersion(v))
    throw WriterError("unsupported SerializedFile version " + std::to_string(v));
  auto all = MonoBehaviourFields();
  for (auto& f : fields) all.push_back(std::move(f));
  return ClassType{kMonoBehaviour, script, Root("MonoBehaviour", std::move(all), 1)};
}

// The version is checked before any builder runs, since the builders do not check it. Only
// MonoBehaviour accepts a script: without one it gets the common fields alone, with
// "PaintingLayer" it gets that layout, and other names throw.
ClassType BuiltinClass(uint32_t v, const std::string& name, const std::string& script) {
  if (!SupportedFileVersion(v))
    throw WriterError("unsupported SerializedFile version " + std::to_string(v) + " (17 or 22)");
  if (name == "MonoBehaviour") {
    if (script.empty()) return ScriptClass(v, "", {});
    if (script == "PaintingLayer") return ScriptClass(v, script, PaintingLayerFields(v));
    throw WriterError("unknown script '" + script + "' (known: PaintingLayer)");
  }
  // Comes before the name lookup, so an unknown class given with a script is reported for the
  // script and not as unknown.
  if (!script.empty()) throw WriterError("a script is given for class " + name);
  if (name == "GameObject") return {kGameObject, "", GameObject()};
  if (name == "Transform") return {kTransform, "", Transform(v)};
  if (name == "RectTransform") return {kRectTransform, "", RectTransform(v)};
  if (name == "Sprite") return {kSprite, "", Sprite(v)};
  if (name == "Texture2D") return {kTexture2D, "", Texture2D(v)};
  if (name == "Mesh") return {kMesh, "", Mesh(v)};
  if (name == "AssetBundle") return {kAssetBundle, "", AssetBundle()};
  throw WriterError("unknown class '" + name + "'");
}

// Kept by hand in step with the names BuiltinClass accepts; a new class has to be added in both
// places.
std::vector<std::string> BuiltinClassNames() {
  return {"AssetBundle",   "GameObject", "Mesh",      "MonoBehaviour",
          "RectTransform", "Sprite",     "Texture2D", "Transform"};
}

}  // namespace unity::writer
