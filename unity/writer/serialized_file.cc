/*
 * Turns a description of objects into the bytes of one SerializedFile. Each object's Value is
 * walked side by side with its class's type tree: the tree decides order, width and padding, while
 * the Value only supplies the data. SerializeValue picks the writer for a node, and the array and
 * struct writers call back into it for their children, extending the `where` path that errors
 * report. BuildSerializedFile first serializes every object into a buffer of its own, then lays
 * out metadata, object table and data, and last copies the header over the space kept for it.
 */
#include "unity/writer/serialized_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "unity/writer/byte_writer.h"

namespace unity::writer {
namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw WriterError(where + ": " + what);
}

// Reads the whole text as a T, so "12x" and "1.5" are refused, as is a minus sign for an unsigned
// T. T sets the range: "300" fails for uint8_t but not for int16_t. "true" and "false" count as 1
// and 0 for every integer type.
template <typename T>
T ParseInt(const std::string& text, const std::string& where) {
  std::string_view s = text;
  if (s == "true") return 1;
  if (s == "false") return 0;
  // std::from_chars takes no leading plus sign, so it is dropped first.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  T v{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range)
    Fail(where, "'" + text + "' is out of range for the field's type");
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty())
    Fail(where, "'" + text + "' is not a whole number");
  return v;
}

template <typename T>
T ParseFloat(const std::string& text, const std::string& where) {
  std::string_view s = text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  T v{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty())
    Fail(where, "'" + text + "' is not a number");
  return v;
}

bool IsByteType(const std::string& t) {
  return t == "UInt8" || t == "SInt8" || t == "char" || t == "bool";
}

// Writes one leaf value by its type name. A value of kind kNone is replaced by the text "0", which
// every type here accepts, so absent fields pass through the same parsing as given ones. Alignment
// is left to SerializeValue.
void WriteBasic(const TypeNode& n, const Value& v, ByteWriter& out, const std::string& where) {
  static const std::string kZero = "0";
  const std::string* text = &kZero;
  if (v.kind() == Value::Kind::kScalar)
    text = &v.text();
  else if (v.kind() != Value::Kind::kNone)
    Fail(where, "expects a single " + n.type);
  const std::string& t = n.type;
  if (t == "bool") {
    if (*text == "true" || *text == "1")
      out.U8(1);
    else if (*text == "false" || *text == "0")
      out.U8(0);
    else
      Fail(where, "'" + *text + "' is not a boolean");
  } else if (t == "SInt8") {
    // Parsed as signed to get the range -128 to 127, then stored as the same bit pattern: "-1"
    // becomes 0xFF.
    out.U8(static_cast<uint8_t>(ParseInt<int8_t>(*text, where)));
  } else if (t == "UInt8" || t == "char") {
    out.U8(ParseInt<uint8_t>(*text, where));
  } else if (t == "short" || t == "SInt16") {
    out.I16(ParseInt<int16_t>(*text, where));
  } else if (t == "UInt16" || t == "unsigned short") {
    out.U16(ParseInt<uint16_t>(*text, where));
  } else if (t == "int" || t == "SInt32" || t == "Type*") {
    out.I32(ParseInt<int32_t>(*text, where));
  } else if (t == "UInt32" || t == "unsigned int") {
    out.U32(ParseInt<uint32_t>(*text, where));
  } else if (t == "SInt64" || t == "long long") {
    out.I64(ParseInt<int64_t>(*text, where));
  } else if (t == "UInt64" || t == "unsigned long long" || t == "FileSize") {
    out.U64(ParseInt<uint64_t>(*text, where));
  } else if (t == "float") {
    float f = ParseFloat<float>(*text, where);
    // std::from_chars also accepts "inf" and "nan", so parsing alone does not keep them out of a
    // float field.
    if (!std::isfinite(f)) Fail(where, "'" + *text + "' is not a finite float");
    out.F32(f);
  } else if (t == "double") {
    out.F64(ParseFloat<double>(*text, where));
  } else {
    Fail(where, "unknown basic type " + t);
  }
}

// Element counts are stored as signed 32-bit numbers; a larger size would wrap to a wrong or
// negative count.
int32_t CheckedCount(size_t n, const std::string& where) {
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    Fail(where, "too many elements");
  return static_cast<int32_t>(n);
}

// An Array or TypelessData node: size, then the elements.
void WriteArray(const TypeNode& n, const Value& v, ByteWriter& out, const std::string& where) {
  // The second child describes every element. The first, the size node, is not serialized through
  // the tree: each case writes the count itself. Padding after the elements is up to the caller.
  if (n.children.size() != 2) Fail(where, "array node without size and data");
  const TypeNode& elem = n.children[1];
  switch (v.kind()) {
    case Value::Kind::kNone:
      out.I32(0);
      break;
    case Value::Kind::kBytes:
      // The byte count doubles as the element count, which holds only for one-byte elements.
      if (!IsByteType(elem.type)) Fail(where, "bytes given for an array of " + elem.type);
      out.I32(CheckedCount(v.bytes().size(), where));
      out.Append(v.bytes());
      break;
    case Value::Kind::kList: {
      out.I32(CheckedCount(v.items().size(), where));
      size_t i = 0;
      for (const Value& item : v.items())
        SerializeValue(elem, item, out, where + "[" + std::to_string(i++) + "]");
      break;
    }
    case Value::Kind::kRecord: {
      // A map given as a record: each field is one pair, key first.
      if (elem.type != "pair") Fail(where, "expects a list");
      out.I32(CheckedCount(v.fields().size(), where));
      // The two-item list reaches WriteStruct's list case, which matches by position: the key goes
      // to "first", the value to "second". The key is text until the type of "first" parses it, so
      // "5" can serve as an int key.
      for (const auto& [key, val] : v.fields())
        SerializeValue(elem, Value::List({Value(key), val}), out, where + "[" + key + "]");
      break;
    }
    case Value::Kind::kScalar:
      Fail(where, "expects a list, not '" + v.text() + "'");
  }
}

// Writes the children in tree order whatever form the value has: nothing (all zero), a record
// matched by name, a list matched by position, or a bare PathID for a reference.
void WriteStruct(const TypeNode& n, const Value& v, ByteWriter& out, const std::string& where) {
  switch (v.kind()) {
    case Value::Kind::kNone:
      // Recursing with empty values, instead of writing a run of zeros, keeps array counts and
      // padding as the tree demands.
      for (const auto& c : n.children) SerializeValue(c, Value(), out, where + "." + c.name);
      return;
    case Value::Kind::kRecord: {
      // Unknown names are refused before anything is written; otherwise a misspelt field would
      // silently come out as zero.
      for (const auto& [key, _] : v.fields()) {
        bool known = false;
        for (const auto& c : n.children) known |= c.name == key;
        if (!known) Fail(where, "has no field '" + key + "' (type " + n.type + ")");
      }
      // The order of the record's own fields does not matter, and a field it lacks is serialized
      // as an empty value.
      for (const auto& c : n.children) {
        const Value* f = v.Find(c.name);
        SerializeValue(c, f ? *f : Value(), out, where + "." + c.name);
      }
      return;
    }
    case Value::Kind::kList: {
      // A list has no names to show which value is absent, so it must cover every child.
      if (v.items().size() != n.children.size())
        Fail(where, n.type + " takes " + std::to_string(n.children.size()) + " values, " +
                        std::to_string(v.items().size()) + " given");
      for (size_t i = 0; i < n.children.size(); ++i)
        SerializeValue(n.children[i], v.items()[i], out, where + "." + n.children[i].name);
      return;
    }
    case Value::Kind::kScalar:
      // A reference given as its PathID alone.
      if (n.children.size() == 2 && n.children[0].name == "m_FileID" &&
          n.children[1].name == "m_PathID") {
        // File 0 means this same file: the scalar 42 becomes m_FileID 0, m_PathID 42. A reference
        // into another file needs the record or list form.
        out.I32(0);
        SerializeValue(n.children[1], v, out, where + ".m_PathID");
        return;
      }
      Fail(where, n.type + " expects fields, not '" + v.text() + "'");
    case Value::Kind::kBytes:
      Fail(where, n.type + " expects fields, not bytes");
  }
}

// Fills 16 bytes at `out` with two 64-bit halves, each a pass over the same data from a different
// start value, stored low byte first. Each step is reversible for a given byte, so different
// starts cannot end in equal halves. Equal data gives equal hashes.
void Hash128(const std::vector<uint8_t>& data, uint8_t* out) {
  for (int half = 0; half < 2; ++half) {
    uint64_t h = 1469598103934665603ull ^ (half ? 0x9e3779b97f4a7c15ull : 0);
    for (uint8_t b : data) h = (h ^ b) * 1099511628211ull;
    for (int i = 0; i < 8; ++i) out[half * 8 + i] = static_cast<uint8_t>(h >> (8 * i));
  }
}

}  // namespace

void SerializeValue(const TypeNode& n, const Value& v, ByteWriter& out, const std::string& where) {
  // Tested before the single-array case below, because a string node also wraps one Array and its
  // text would otherwise be refused as not being a list.
  if (n.type == "string") {
    if (v.kind() == Value::Kind::kScalar) {
      out.I32(CheckedCount(v.text().size(), where));
      out.Append(v.text());
    } else if (v.kind() == Value::Kind::kNone) {
      out.I32(0);
    } else {
      Fail(where, "expects a string");
    }
    if (!n.children.empty() && n.children[0].aligned()) out.Align(4);
  } else if (n.is_array()) {
    WriteArray(n, v, out, where);
  } else if (n.children.size() == 1 && n.children[0].is_array()) {
    // vector, map, staticvector...: the value belongs to the inner array.
    WriteArray(n.children[0], v, out, where);
    // The inner array and the outer node may each ask for padding. Doing both adds nothing extra,
    // since the second Align finds the position already a multiple of 4.
    if (n.children[0].aligned()) out.Align(4);
  } else if (n.children.empty()) {
    WriteBasic(n, v, out, where);
  } else {
    WriteStruct(n, v, out, where);
  }
  if (n.aligned()) out.Align(4);
}

std::string DefaultUnityVersion(uint32_t v) { return v >= 22 ? "2022.1.20f1" : "2017.4.37f1"; }

std::vector<uint8_t> BuildSerializedFile(const SerializedFileDesc& desc) {
  const uint32_t ver = desc.version;
  if (!SupportedFileVersion(ver))
    throw WriterError("unsupported SerializedFile version " + std::to_string(ver) + " (17 or 22)");

  // Types, one per class (and script), in order of first use.
  std::vector<ClassType> types;
  // The script is part of the key because MonoBehaviours share one class id, yet differ in their
  // fields by script. The mapped number is the position in `types`, which the object table stores
  // for each object.
  std::map<std::pair<int32_t, std::string>, int32_t> type_index;
  std::vector<int32_t> object_type;
  std::vector<std::vector<uint8_t>> object_data;
  std::set<int64_t> ids;
  for (const auto& o : desc.objects) {
    std::string where = o.class_name + " " + std::to_string(o.path_id);
    // A reference with PathID 0 is Unity's null, so an object with that id could never be referred
    // to.
    if (o.path_id == 0) throw WriterError(where + ": PathID 0 names no object");
    if (!ids.insert(o.path_id).second) throw WriterError(where + ": duplicate PathID");
    ClassType t = o.type ? *o.type : BuiltinClass(ver, o.class_name, o.script);
    auto key = std::make_pair(t.class_id, t.script);
    auto it = type_index.find(key);
    if (it == type_index.end()) {
      it = type_index.emplace(key, static_cast<int32_t>(types.size())).first;
      types.push_back(t);
    }
    object_type.push_back(it->second);
    if (o.fields.kind() != Value::Kind::kRecord && o.fields.kind() != Value::Kind::kNone)
      throw WriterError(where + ": fields must be a record");
    // Padding inside an object is counted from the start of its own buffer. That agrees with the
    // file because each object is later placed at a multiple of 8.
    ByteWriter data(false);
    // Uses the tree kept in `types`, the one written to the file for this type index, so that data
    // and stored tree agree.
    SerializeValue(types[it->second].tree, o.fields, data, where);
    object_data.push_back(data.take());
  }

  // Must equal the length of the header built at the end: six 32-bit and three 64-bit fields make
  // 48 bytes, five 32-bit fields make 20. Reserving it in this buffer also makes every Align count
  // from the start of the file.
  const size_t header_size = ver >= 22 ? 48 : 20;
  ByteWriter meta(false);
  meta.Zeros(header_size);  // the header is written last, once sizes are known
  meta.CString(desc.unity_version.empty() ? DefaultUnityVersion(ver) : desc.unity_version);
  meta.I32(desc.target_platform);
  meta.U8(1);  // type trees present
  meta.I32(static_cast<int32_t>(types.size()));
  for (const auto& t : types) {
    std::vector<uint8_t> blob = EncodeTypeTreeBlob(t.tree, ver);
    meta.I32(t.class_id);
    meta.U8(0);  // not stripped
    meta.I16(t.class_id == kMonoBehaviour ? 0 : -1);
    uint8_t hash[16];
    Hash128(blob, hash);
    // Only MonoBehaviour entries carry this additional hash, ahead of the type hash; readers
    // decide by class id whether to expect it.
    if (t.class_id == kMonoBehaviour) {
      std::vector<uint8_t> name(t.script.begin(), t.script.end());
      uint8_t script_hash[16];
      Hash128(name, script_hash);
      meta.Append(std::span<const uint8_t>(script_hash, 16));
    }
    meta.Append(std::span<const uint8_t>(hash, 16));
    meta.Append(blob);
    if (ver >= 21) meta.I32(0);  // no type dependencies
  }

  // Readers look objects up by PathID in a table sorted by it; the data follows in
  // the same order.
  std::vector<size_t> order(desc.objects.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The comparison is signed, so negative PathIDs come first: -5, 1, 7.
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return desc.objects[a].path_id < desc.objects[b].path_id; });
  meta.I32(static_cast<int32_t>(desc.objects.size()));
  // Indexed like desc.objects although filled in sorted order. Offsets count from the start of the
  // data section, whose own position is not known yet.
  std::vector<uint64_t> starts(desc.objects.size());
  uint64_t cursor = 0;
  for (size_t i : order) {
    // Rounds up to a multiple of 8: after a first object of 13 bytes, the next starts at (13 + 7)
    // / 8 * 8 = 16.
    cursor = (cursor + 7) / 8 * 8;
    starts[i] = cursor;
    cursor += object_data[i].size();
    // Strings and type blobs can leave the position uneven. Entries are 20 or 24 bytes long, so in
    // effect only the first one gets padding.
    meta.Align(4);
    meta.I64(desc.objects[i].path_id);
    if (ver >= 22)
      meta.U64(starts[i]);
    else {
      if (starts[i] > std::numeric_limits<uint32_t>::max())
        throw WriterError("objects too large for SerializedFile version " + std::to_string(ver));
      meta.U32(static_cast<uint32_t>(starts[i]));
    }
    // The size field stays 32-bit in both versions, even where the start is 64-bit.
    if (object_data[i].size() > std::numeric_limits<uint32_t>::max())
      throw WriterError("object " + std::to_string(desc.objects[i].path_id) + " too large");
    meta.U32(static_cast<uint32_t>(object_data[i].size()));
    meta.I32(object_type[i]);
  }
  meta.I32(0);  // script types
  meta.I32(static_cast<int32_t>(desc.externals.size()));
  // The order matters: m_FileID 1 in an object's reference means the first entry here, 2 the
  // second.
  for (const auto& e : desc.externals) {
    meta.CString("");
    meta.Append(std::span<const uint8_t>(e.guid.data(), 16));
    meta.I32(e.type);
    meta.CString(e.path);
  }
  if (ver >= 20) meta.I32(0);  // referenced managed types
  meta.CString("");            // user information

  // Taken before the padding, which belongs to neither part. With a 20-byte header and metadata
  // ending at 1003, the size is 983 and the data starts at 1008.
  const uint64_t metadata_size = meta.size() - header_size;
  meta.Align(16);
  const uint64_t data_offset = meta.size();
  for (size_t i : order) {
    // Fills the gap up to this object's start. The loop must use the same order as the one that
    // set `starts`, or the unsigned difference would wrap.
    meta.Zeros(data_offset + starts[i] - meta.size());
    meta.Append(object_data[i]);
  }
  const uint64_t file_size = meta.size();

  // The header is big-endian, unlike the metadata and objects after it.
  ByteWriter head(true);
  if (ver >= 22) {
    // Zeros stand where the older layout has its 32-bit sizes, which keeps the version at byte 8
    // in both layouts, so a reader can find it before knowing which one it has.
    head.U32(0);
    head.U32(0);
    head.U32(ver);
    head.U32(0);
    head.U32(0);  // little-endian, reserved
    head.U32(static_cast<uint32_t>(metadata_size));
    head.U64(file_size);
    head.U64(data_offset);
    head.U64(0);
  } else {
    // Metadata size and data offset are both smaller than the file size, so this one check covers
    // all three casts.
    if (file_size > std::numeric_limits<uint32_t>::max())
      throw WriterError("SerializedFile too large for version " + std::to_string(ver));
    head.U32(static_cast<uint32_t>(metadata_size));
    head.U32(static_cast<uint32_t>(file_size));
    head.U32(ver);
    head.U32(static_cast<uint32_t>(data_offset));
    head.U32(0);
  }
  std::vector<uint8_t> out = meta.take();
  std::copy(head.data().begin(), head.data().end(), out.begin());
  return out;
}

}  // namespace unity::writer
